// Baseline: the display's floor, a raw Xlib window of the configurator's size that fills itself
// and draws one string when it is exposed. Its background is None, so that only the client's own
// drawing shows up as damage.
#include <X11/Xlib.h>
#include <string_view>

int main() {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        return 1;
    }
    const int screen = DefaultScreen(display);
    XSetWindowAttributes attributes{};
    attributes.background_pixmap = None;
    attributes.event_mask = ExposureMask;
    const Window window =
        XCreateWindow(display, RootWindow(display, screen), 0, 0, 216, 424, 0, CopyFromParent,
                      InputOutput, CopyFromParent, CWBackPixmap | CWEventMask, &attributes);
    XMapWindow(display, window);
    GC gc = DefaultGC(display, screen);
    constexpr std::string_view text = "Basic Settings:";
    for (;;) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == Expose && event.xexpose.count == 0) {
            XSetForeground(display, gc, 0xF0F0F0);
            XFillRectangle(display, window, gc, 0, 0, 216, 424);
            XSetForeground(display, gc, 0x000000);
            XDrawString(display, window, gc, 16, 28, text.data(), static_cast<int>(text.size()));
            XFlush(display);
        }
    }
}
