#include "PortsCommand.h"

#include <cctype>
#include <nlohmann/json.hpp>
#include <string>

namespace vardel::cli {

void ShowSerialPorts(const std::vector<TSerialPort>& ports, TPortsFormat format, std::ostream& out,
                     std::ostream& notes,
                     const std::function<std::string(const std::string&)>& linkOf) {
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
            json.push_back({{"name", port.Name},
                            {"description", port.Description},
                            {"link", linkOf(port.Name)}});
        }
        out << json.dump() << '\n';
        return;
    }
    for (const TSerialPort& port : ports) {
        const std::string link = linkOf(port.Name);
        out << port.Name
            << (port.Description.empty() && link.empty() ? "" : "\t" + port.Description)
            << (link.empty() ? "" : "\t" + link) << '\n';
    }
}

} // namespace vardel::cli
