#include "AvrdudeOutput.h"

#include "AvrdudeCommand.h"
#include "UsbProgrammer.h"

#include <algorithm>

namespace vardel {
namespace {

// avrdude draws each bar as 50 marks.
constexpr int kBarMarks = 50;

std::string Trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(" \t\r\n");
    return std::string(text.substr(first, last - first + 1));
}

bool Contains(std::string_view text, std::string_view words) {
    return text.find(words) != std::string_view::npos;
}

// Arduino boards answer at one of two rates, by their boot loader: the other one is worth a try.
std::string BaudHint(const TResolvedConnection& resolved) {
    const TBoardConnection& connection = resolved.Connection;
    if (resolved.Programmer.Type != "arduino") {
        return {};
    }
    if (connection.Baud == 57600) {
        return " (boards with Optiboot, the Uno's boot loader, answer at 115200 baud)";
    }
    if (connection.Baud == 115200) {
        return " (older boot loaders answer at 57600 baud)";
    }
    return " (an Arduino's boot loader answers at 57600 baud, or at 115200 for Optiboot)";
}

} // namespace

void TAvrdudeOutput::Add(std::string_view piece, std::chrono::milliseconds elapsed) {
    const bool answered = BoardAnswered();
    const int marks = marks_;
    text_ += piece;
    // Each bar begins with "| " after its title ("Writing", "Reading") and ends with " | 100%".
    for (;;) {
        if (inBar_) {
            const auto end = text_.find_first_not_of('#', scanned_);
            marks_ += static_cast<int>((end == std::string::npos ? text_.size() : end) - scanned_);
            scanned_ = end == std::string::npos ? text_.size() : end;
            inBar_ = end == std::string::npos;
            if (inBar_) {
                break;
            }
        }
        const auto bar = text_.find("ing | ", scanned_);
        if (bar == std::string::npos) {
            // A title may be cut by the piece's end: look at its last few characters again.
            scanned_ = text_.size() < 5 ? 0 : std::max(scanned_, text_.size() - 5);
            break;
        }
        scanned_ = bar + 6;
        inBar_ = true;
    }
    // Only the board's answer and the progress bars' marks tell that the run moves on: avrdude
    // repeats its complaints about a silent board for a minute.
    if (marks_ > marks || BoardAnswered() != answered) {
        lastProgress_ = elapsed;
    }
}

bool TAvrdudeOutput::BoardAnswered() const {
    // 7.1 and 8 report the chip ready; 6.3 and 7.1 print its signature ("Device signature" in 6.3,
    // none in 8 when it matches); every version draws a bar once it reads, and a programmer of the
    // STK500 family names its version when asked with -v.
    return marks_ > 0 || Contains(text_, "initialized and ready to accept instructions") ||
           Contains(text_, "evice signature =") || Contains(text_, "Firmware Version:");
}

double TAvrdudeOutput::Progress() const {
    return std::min(1.0, static_cast<double>(marks_) / (kBarMarks * bars_));
}

bool TAvrdudeOutput::Overdue(std::chrono::milliseconds elapsed) const {
    if (!BoardAnswered()) {
        return elapsed >= kAnswerTimeout;
    }
    return elapsed - lastProgress_ >= kStallTimeout;
}

std::string TAvrdudeOutput::LineWith(std::string_view words) const {
    const auto at = text_.rfind(words);
    if (at == std::string::npos) {
        return {};
    }
    const auto start = text_.rfind('\n', at);
    const auto begin = start == std::string::npos ? 0 : start + 1;
    return Trimmed(std::string_view(text_).substr(begin, text_.find('\n', at) - begin));
}

// avrdude's last error line of its own ("avrdude error: ...", with -v "avrdude func() error:
// ..."), else the system's: a failed ioctl is only a warning on a pty.
std::string TAvrdudeOutput::LastError() const {
    std::string system;
    std::size_t end = text_.size();
    while (end > 0) {
        const auto start = text_.rfind('\n', end - 1);
        const auto begin = start == std::string::npos ? 0 : start + 1;
        std::string line = Trimmed(std::string_view(text_).substr(begin, end - begin));
        end = start == std::string::npos ? 0 : start;
        if (!line.starts_with("avrdude") || !Contains(line, "error")) {
            continue;
        }
        if (!Contains(line, "OS error")) {
            return line;
        }
        if (system.empty()) {
            system = line;
        }
    }
    return system;
}

std::string TAvrdudeOutput::PermissionMessage(const std::string& port) const {
    const bool busy =
        Contains(text_, "Device or resource busy") || Contains(text_, "Lock violation");
    if (host_ == THost::Windows || busy) {
        // Windows lets any user open a COM port: it is refused while another program holds it.
        return "the port " + port +
               " is in use by another program: close the program that holds it (a serial "
               "monitor, another programmer's software or a second vardel-eep) and try again";
    }
    const std::string dialout =
        "add yourself to the dialout group (sudo adduser $USER dialout) and log in again";
    if (port.starts_with("/dev/ttyUSB") || port.starts_with("/dev/ttyACM")) {
        // Debian's avrdude package tags USB serial adapters for the user at the local desktop.
        return "the port " + port +
               " may not be opened (permission denied). At the local desktop, avrdude's udev "
               "rules give you USB serial adapters: if avrdude was installed after the adapter "
               "was plugged in, plug it in again. In a remote session, " +
               dialout;
    }
    return "the port " + port + " may not be opened (permission denied): " + dialout;
}

std::string TAvrdudeOutput::FailureMessage(const TResolvedConnection& connection,
                                           std::optional<int> exitCode) const {
    const TBoardConnection& words = connection.Connection;
    const std::string& port = words.Port;
    std::string silent =
        BoardAnswered()
            ? "the board on " + port + " stopped answering"
            : "the board on " + port + " does not answer (" + ConnectionText(words) +
                  "): check that it is plugged in and powered, and the port, the programmer "
                  "and the baud rate" +
                  BaudHint(connection);
    if (!exitCode) {
        return silent;
    }
    if (auto usb = UsbProgrammerNotFound(words, text_, host_)) {
        return *usb;
    }
    if (Contains(text_, "cannot find programmer id")) {
        return "avrdude knows no programmer \"" + words.Programmer +
               "\" (avrdude -c '?' lists them)";
    }
    if (Contains(text_, "part " + words.Part + " not found")) {
        return "avrdude knows no part \"" + words.Part + "\" (avrdude -p '?' lists them)";
    }
    if (Contains(text_, "Invalid device signature")) {
        // All FF or all 00: no chip answers behind the programmer.
        const std::string found = LineWith("device signature = ");
        return "the chip on the board does not answer (" + ConnectionText(words) +
               "): the programmer reads the signature " + found.substr(found.find(" = ") + 3, 8) +
               ", as with no chip at all. Check the wiring between the programmer and the chip "
               "(MOSI, MISO, SCK, RESET and GND), that the board is powered, and the part";
    }
    if (const std::string expected = LineWith("expected signature for "); !expected.empty()) {
        // "expected signature for ATmega168 is 1E 94 06"
        const std::string name = expected.substr(expected.find(" for ") + 5);
        const std::string found = LineWith("device signature = ");
        return "the chip on the board is not the part asked for (--part " + words.Part + ", an " +
               name.substr(0, name.find(" is ")) + "): it answers with the signature " +
               (found.empty() ? "of another" : found.substr(found.find(" = ") + 3));
    }
    // Windows says "Access is denied." (Wine "Access denied.") for a port another program holds.
    if (Contains(text_, "Permission denied") || Contains(text_, "Access is denied") ||
        Contains(text_, "Access denied") || Contains(text_, "Lock violation") ||
        Contains(text_, "Device or resource busy")) {
        return PermissionMessage(port);
    }
    if (const std::string line = LineWith("cannot open port"); !line.empty()) {
        // "avrdude OS error: cannot open port /dev/ttyUSB0: No such file or directory"
        const auto reason = line.find(port + ": ");
        return "the port " + port + " cannot be opened" +
               (reason == std::string::npos ? std::string()
                                            : " (" + line.substr(reason + port.size() + 2) + ")") +
               "; check that the board is plugged in and that this is its port";
    }
    if (Contains(text_, "not in sync") || Contains(text_, "not responding")) {
        return silent;
    }
    if (Contains(text_, "verification error") || Contains(text_, "verification mismatch")) {
        // "device 0xff != input 0x01 at addr 0x0000 (error)"
        std::string difference = LineWith(" != input ");
        difference = difference.substr(0, difference.find(" ("));
        return "the board does not hold what was written: avrdude's verify found other bytes" +
               (difference.empty() ? std::string() : " (" + difference + ")");
    }
    const std::string last = LastError();
    return "avrdude failed with exit code " + std::to_string(*exitCode) +
           (last.empty() ? std::string() : ": " + last);
}

} // namespace vardel
