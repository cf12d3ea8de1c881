#include "platform/PortPresence.h"

#include "platform/windows/WideText.h"

#include <windows.h>

#include <array>
#include <cctype>

namespace vardel {
namespace {

// "COM5" of "COM5" or "\\.\COM5"; empty for another name.
std::string ComName(const std::string& port) {
    std::string name = port.starts_with(R"(\\.\)") ? port.substr(4) : port;
    if (name.size() < 4 || _strnicmp(name.c_str(), "COM", 3) != 0) {
        return {};
    }
    for (std::size_t i = 3; i < name.size(); ++i) {
        if (std::isdigit(static_cast<unsigned char>(name[i])) == 0) {
            return {};
        }
    }
    return name;
}

} // namespace

bool PortExists(const std::string& port) {
    const std::string name = ComName(port);
    if (name.empty()) {
        return false;
    }
    std::array<wchar_t, 512> target{};
    return QueryDosDeviceW(WideFromUtf8(name).c_str(), target.data(),
                           static_cast<DWORD>(target.size())) != 0;
}

bool PortComesAndGoes(const std::string& port) {
    return !ComName(port).empty();
}

bool PortRefusedForNow(const std::string& /*port*/) {
    // Opening a COM port raises DTR and resets an auto-reset board: only avrdude opens it.
    return false;
}

std::optional<TUsbIdentity> PortUsbIdentity(const std::string& /*port*/) {
    return std::nullopt;
}

} // namespace vardel
