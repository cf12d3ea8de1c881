#include "PortsCommand.h"

#include <cctype>
#include <nlohmann/json.hpp>
#include <string>

namespace vardel::cli {

void ShowSerialPorts(const std::vector<TSerialPort>& ports, TPortsFormat format, std::ostream& out,
                     std::ostream& notes) {
    if (ports.empty()) {
        std::string advice = NoSerialPortAdvice();
        // A sentence of its own elsewhere, it follows the tool's name here.
        advice.front() =
            static_cast<char>(std::tolower(static_cast<unsigned char>(advice.front())));
        notes << "vardel-eep: " << advice << '\n';
    }
    if (format == TPortsFormat::Json) {
        nlohmann::ordered_json json = nlohmann::ordered_json::array();
        for (const TSerialPort& port : ports) {
            json.push_back({{"name", port.Name}, {"description", port.Description}});
        }
        out << json.dump() << '\n';
        return;
    }
    for (const TSerialPort& port : ports) {
        out << port.Name << (port.Description.empty() ? "" : "\t" + port.Description) << '\n';
    }
}

} // namespace vardel::cli
