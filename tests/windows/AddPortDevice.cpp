// Makes a device of the Ports class, as a serial adapter's driver installs one: its friendly name
// and, in its device key, the port name it serves. Wine's own ports have neither.
//   add-port-device PORT "FRIENDLY NAME"
#include "platform/windows/SystemErrorText.h"

#include <windows.h>

#include <devguid.h>
#include <iostream>
#include <setupapi.h>
#include <string>

namespace {

// The size in bytes of a registry string with its terminating zero.
DWORD StringBytes(const std::wstring& text) {
    return static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t));
}

// Registers the device and writes its names; the text of the step that failed, if one did.
std::string AddPortDevice(HDEVINFO devices, const std::wstring& port, const std::wstring& name) {
    SP_DEVINFO_DATA device{};
    device.cbSize = sizeof(device);
    if (SetupDiCreateDeviceInfoW(devices, L"PORTS", &GUID_DEVCLASS_PORTS, nullptr, nullptr,
                                 DICD_GENERATE_ID, &device) == FALSE) {
        return "cannot create the device";
    }
    if (SetupDiSetDeviceRegistryPropertyW(devices, &device, SPDRP_FRIENDLYNAME,
                                          reinterpret_cast<const BYTE*>(name.c_str()),
                                          StringBytes(name)) == FALSE ||
        SetupDiRegisterDeviceInfo(devices, &device, 0, nullptr, nullptr, nullptr) == FALSE) {
        return "cannot register the device";
    }
    HKEY key =
        SetupDiCreateDevRegKeyW(devices, &device, DICS_FLAG_GLOBAL, 0, DIREG_DEV, nullptr, nullptr);
    if (key == INVALID_HANDLE_VALUE) {
        return "cannot make the device's key";
    }
    const LSTATUS written =
        RegSetValueExW(key, L"PortName", 0, REG_SZ, reinterpret_cast<const BYTE*>(port.c_str()),
                       StringBytes(port));
    RegCloseKey(key);
    return written == ERROR_SUCCESS ? "" : "cannot write the port name";
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 3) {
        std::cerr << "usage: add-port-device PORT \"FRIENDLY NAME\"\n";
        return 2;
    }
    const HDEVINFO devices = SetupDiCreateDeviceInfoList(&GUID_DEVCLASS_PORTS, nullptr);
    if (devices == INVALID_HANDLE_VALUE) {
        std::cerr << "add-port-device: " << vardel::SystemErrorText(GetLastError()) << '\n';
        return 1;
    }
    const std::string failed = AddPortDevice(devices, argv[1], argv[2]);
    const DWORD error = GetLastError();
    SetupDiDestroyDeviceInfoList(devices);
    if (!failed.empty()) {
        std::cerr << "add-port-device: " << failed << ": " << vardel::SystemErrorText(error)
                  << '\n';
        return 1;
    }
    return 0;
}
