#include "platform/SerialPortList.h"

#include <algorithm>
#include <utility>

namespace vardel {
namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// The run of digits at the start of `text`, taken off it.
std::string_view TakeDigits(std::string_view& text) {
    const std::size_t length = std::min(text.find_first_not_of("0123456789"), text.size());
    const std::string_view digits = text.substr(0, length);
    text.remove_prefix(length);
    return digits;
}

// Below, equal to or above zero as the number written in `a` is below, equal to or above the
// one in `b`, whatever their length.
int CompareNumbers(std::string_view a, std::string_view b) {
    const auto significant = [](std::string_view digits) {
        return digits.substr(std::min(digits.find_first_not_of('0'), digits.size()));
    };
    a = significant(a);
    b = significant(b);
    if (a.size() != b.size()) {
        return a.size() < b.size() ? -1 : 1;
    }
    return a.compare(b);
}

} // namespace

bool PortNameBefore(std::string_view a, std::string_view b) {
    const std::string_view wholeA = a;
    const std::string_view wholeB = b;
    while (!a.empty() && !b.empty()) {
        if (IsDigit(a.front()) && IsDigit(b.front())) {
            const int order = CompareNumbers(TakeDigits(a), TakeDigits(b));
            if (order != 0) {
                return order < 0;
            }
        } else if (a.front() != b.front()) {
            return a.front() < b.front();
        } else {
            a.remove_prefix(1);
            b.remove_prefix(1);
        }
    }
    if (a.empty() != b.empty()) {
        return a.empty();
    }
    // Equal but for leading zeros ("COM01", "COM1"): the plain order keeps the sort strict.
    return wholeA < wholeB;
}

std::vector<TSerialPort> SortedPorts(std::vector<TSerialPort> ports) {
    std::stable_sort(ports.begin(), ports.end(), [](const TSerialPort& a, const TSerialPort& b) {
        return PortNameBefore(a.Name, b.Name);
    });
    const auto sameName = [](const TSerialPort& a, const TSerialPort& b) {
        return a.Name == b.Name;
    };
    ports.erase(std::unique(ports.begin(), ports.end(), sameName), ports.end());
    return ports;
}

std::vector<TSerialPort> NamedComPorts(const std::vector<std::string>& names,
                                       const std::map<std::string, std::string>& friendlyNames) {
    std::vector<TSerialPort> ports;
    ports.reserve(names.size());
    for (const std::string& name : names) {
        const auto named = friendlyNames.find(name);
        ports.push_back({name, named != friendlyNames.end() ? named->second : std::string()});
    }
    return SortedPorts(std::move(ports));
}

} // namespace vardel
