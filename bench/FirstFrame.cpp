// Measures how long a program takes from exec to the first pixels it draws in a window of its
// own, on the X display in $DISPLAY, and its memory at that moment.
//
// It watches the root window for new top-level windows (SubstructureNotify) and puts a DAMAGE
// object on each as it is created, before it can be mapped, so the first DamageNotify marks the
// first drawing. Windows must not have a background the server paints on map (Qt's do not; the
// Xlib baseline in this folder uses background None), or that painting would count.
//
// Usage: first-frame PROGRAM [ARGUMENTS...]
// Prints: first_frame_ms=… peak_rss_kb=… private_kb=…
#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// A field of /proc/PID/status or /proc/PID/smaps_rollup, in kB.
long ProcField(pid_t pid, const char* file, const std::string& field) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/" + file);
    std::string key;
    long value = 0;
    while (in >> key) {
        if (key == field + ":") {
            in >> value;
            return value;
        }
        in.ignore(1 << 12, '\n');
    }
    return -1;
}

// Windows that vanish before the damage object reaches them, or that cannot be drawn into (Wine
// makes input-only top-level windows), are no concern here.
int IgnoreError(Display* /*display*/, XErrorEvent* /*error*/) {
    return 0;
}

// Small helper windows some toolkits make (Wine's clipboard and IME windows) are not the window.
constexpr int kSmallestWindow = 100;

} // namespace

int main(int argc, char* argv[]) {
    if (argc < 2) {
        std::cerr << "usage: first-frame PROGRAM [ARGUMENTS...]\n";
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    int damageEvent = 0;
    int damageError = 0;
    if (display == nullptr || XDamageQueryExtension(display, &damageEvent, &damageError) == 0) {
        std::cerr << "first-frame: needs an X display with the DAMAGE extension\n";
        return 1;
    }
    XSetErrorHandler(IgnoreError);
    const Window root = DefaultRootWindow(display);
    XSelectInput(display, root, SubstructureNotifyMask);
    XSync(display, False);

    const auto start = Clock::now();
    const pid_t child = fork();
    if (child == 0) {
        execvp(argv[1], argv + 1);
        _exit(127);
    }

    const int fd = ConnectionNumber(display);
    bool drawn = false;
    while (!drawn && Clock::now() - start < std::chrono::seconds(20)) {
        if (XPending(display) == 0) {
            pollfd ready{fd, POLLIN, 0};
            poll(&ready, 1, 100);
            continue;
        }
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == CreateNotify && event.xcreatewindow.parent == root) {
            XDamageCreate(display, event.xcreatewindow.window, XDamageReportNonEmpty);
            XFlush(display);
        } else if (event.type == damageEvent + XDamageNotify) {
            const auto& damage = reinterpret_cast<const XDamageNotifyEvent&>(event); // NOLINT
            drawn = damage.geometry.width >= kSmallestWindow &&
                    damage.geometry.height >= kSmallestWindow;
        }
    }
    const double elapsed = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    // Let start-up settle before reading the memory, as a user would see it a moment later.
    usleep(300000);
    const long peak = ProcField(child, "status", "VmHWM");
    const long privateMemory = ProcField(child, "smaps_rollup", "Private_Clean") +
                               ProcField(child, "smaps_rollup", "Private_Dirty");
    kill(child, SIGTERM);
    waitpid(child, nullptr, 0);
    XCloseDisplay(display);
    if (!drawn) {
        std::cerr << "first-frame: no window was drawn\n";
        return 1;
    }
    std::printf("first_frame_ms=%.2f peak_rss_kb=%ld private_kb=%ld\n", elapsed, peak,
                privateMemory);
    return 0;
}
