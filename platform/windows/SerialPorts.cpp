#include "platform/SerialPorts.h"

#include "platform/SerialPortList.h"
#include "platform/windows/WideText.h"

#include <windows.h>

#include <algorithm>
#include <devguid.h>
#include <map>
#include <optional>
#include <setupapi.h>
#include <string>
#include <utility>
#include <vector>

namespace vardel {
namespace {

// Closes a registry key on leaving the scope.
class TKey {
public:
    explicit TKey(HKEY key)
        : Key(key) {}
    TKey(const TKey&) = delete;
    TKey& operator=(const TKey&) = delete;
    ~TKey() { RegCloseKey(Key); }
    [[nodiscard]] HKEY Get() const { return Key; }

private:
    HKEY Key;
};

// A registry string's text: the data may or may not end with its terminating zero.
std::string RegistryText(const std::wstring& data, DWORD bytes) {
    std::wstring text = data.substr(0, bytes / sizeof(wchar_t));
    text.erase(std::min(text.find(L'\0'), text.size()));
    return Utf8FromWide(text);
}

// The string value `name` of `key`, if it has one.
std::optional<std::string> StringValue(HKEY key, const wchar_t* name) {
    DWORD type = 0;
    DWORD bytes = 0;
    if (RegQueryValueExW(key, name, nullptr, &type, nullptr, &bytes) != ERROR_SUCCESS ||
        type != REG_SZ) {
        return std::nullopt;
    }
    std::wstring data(bytes / sizeof(wchar_t) + 1, L'\0');
    bytes = static_cast<DWORD>(data.size() * sizeof(wchar_t));
    if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &bytes) !=
            ERROR_SUCCESS ||
        type != REG_SZ) {
        return std::nullopt;
    }
    return RegistryText(data, bytes);
}

// The COM ports the system's serial drivers have made: the data of each value under
// HARDWARE\DEVICEMAP\SERIALCOMM ("COM5"; the value names are the drivers' device names).
std::vector<std::string> ListedComPorts() {
    HKEY opened = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"HARDWARE\\DEVICEMAP\\SERIALCOMM", 0, KEY_READ,
                      &opened) != ERROR_SUCCESS) {
        return {};
    }
    const TKey key(opened);
    DWORD longestName = 0;
    DWORD largestData = 0;
    if (RegQueryInfoKeyW(key.Get(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                         &longestName, &largestData, nullptr, nullptr) != ERROR_SUCCESS) {
        return {};
    }
    std::vector<std::string> ports;
    std::wstring name(longestName + 1, L'\0');
    std::wstring data(largestData / sizeof(wchar_t) + 1, L'\0');
    for (DWORD index = 0;; ++index) {
        auto nameLength = static_cast<DWORD>(name.size());
        auto bytes = static_cast<DWORD>(data.size() * sizeof(wchar_t));
        DWORD type = 0;
        const LSTATUS status = RegEnumValueW(key.Get(), index, name.data(), &nameLength, nullptr,
                                             &type, reinterpret_cast<BYTE*>(data.data()), &bytes);
        // A value that grew since the sizes were asked for (an adapter plugged in meanwhile) is
        // left out of this list, not the values after it.
        if (status == ERROR_MORE_DATA) {
            continue;
        }
        if (status != ERROR_SUCCESS) {
            break;
        }
        if (type == REG_SZ) {
            std::string port = RegistryText(data, bytes);
            if (!port.empty()) {
                ports.push_back(std::move(port));
            }
        }
    }
    return ports;
}

// The port name a device's own registry key holds ("COM5"), if it has one.
std::optional<std::string> DevicePortName(HDEVINFO devices, SP_DEVINFO_DATA& device) {
    HKEY opened = SetupDiOpenDevRegKey(devices, &device, DICS_FLAG_GLOBAL, 0, DIREG_DEV, KEY_READ);
    if (opened == INVALID_HANDLE_VALUE) {
        return std::nullopt;
    }
    const TKey key(opened);
    return StringValue(key.Get(), L"PortName");
}

// The name the system shows for a device ("USB-SERIAL CH340 (COM5)"), if it has one.
std::optional<std::string> DeviceFriendlyName(HDEVINFO devices, SP_DEVINFO_DATA& device) {
    DWORD type = 0;
    DWORD bytes = 0;
    SetupDiGetDeviceRegistryPropertyW(devices, &device, SPDRP_FRIENDLYNAME, &type, nullptr, 0,
                                      &bytes);
    if (bytes == 0) {
        return std::nullopt;
    }
    std::wstring name(bytes / sizeof(wchar_t) + 1, L'\0');
    if (SetupDiGetDeviceRegistryPropertyW(
            devices, &device, SPDRP_FRIENDLYNAME, &type, reinterpret_cast<BYTE*>(name.data()),
            static_cast<DWORD>(name.size() * sizeof(wchar_t)), &bytes) == FALSE ||
        type != REG_SZ) {
        return std::nullopt;
    }
    return RegistryText(name, bytes);
}

// The friendly name of each present device of the Ports class, by its port name:
// "COM5" -> "USB-SERIAL CH340 (COM5)".
std::map<std::string, std::string> FriendlyNames() {
    std::map<std::string, std::string> names;
    const HDEVINFO devices =
        SetupDiGetClassDevsW(&GUID_DEVCLASS_PORTS, nullptr, nullptr, DIGCF_PRESENT);
    if (devices == INVALID_HANDLE_VALUE) {
        return names;
    }
    SP_DEVINFO_DATA device{};
    device.cbSize = sizeof(device);
    for (DWORD index = 0; SetupDiEnumDeviceInfo(devices, index, &device) != FALSE; ++index) {
        const std::optional<std::string> port = DevicePortName(devices, device);
        const std::optional<std::string> friendly = DeviceFriendlyName(devices, device);
        if (port && friendly) {
            names.emplace(*port, *friendly);
        }
    }
    SetupDiDestroyDeviceInfoList(devices);
    return names;
}

} // namespace

std::vector<TSerialPort> SerialPorts() {
    return NamedComPorts(ListedComPorts(), FriendlyNames());
}

std::string SerialPortPathLink(const std::string& /*port*/) {
    return {};
}

std::string NoSerialPortAdvice() {
    return "No COM port found. Check the cable and the adapter's driver (Device Manager, Ports).";
}

} // namespace vardel
