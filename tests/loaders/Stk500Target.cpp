#include "Stk500Target.h"

#include <algorithm>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace vardel::test {
namespace {

constexpr std::uint8_t kInSync = 0x14;
constexpr std::uint8_t kOk = 0x10;
constexpr std::uint8_t kEop = 0x20;                                 // end of every command
constexpr std::array<std::uint8_t, 3> kSignature{0x1E, 0x95, 0x0F}; // ATmega328P
constexpr std::size_t kMisreadAtHundred = 100;
// STP/DIR, X axis first, 12800 steps: what ReadsBackAnotherConfiguration answers at 0 to 7.
constexpr std::array<std::uint8_t, 8> kOtherConfiguration{0x01, 0x32, 0x00, 0x01,
                                                          0x90, 0x9B, 0x9B, 0x86};
constexpr int kIdleMilliseconds = 20000;

// Reads exactly n bytes, or fails when the peer goes away or stays silent too long.
bool ReadBytes(int fd, std::uint8_t* out, std::size_t n) {
    while (n > 0) {
        pollfd ready{fd, POLLIN, 0};
        if (::poll(&ready, 1, kIdleMilliseconds) <= 0) {
            return false;
        }
        const ssize_t got = ::read(fd, out, n);
        if (got <= 0) {
            return false;
        }
        out += got; // NOLINT(cppcoreguidelines-pro-bounds-pointer-arithmetic)
        n -= static_cast<std::size_t>(got);
    }
    return true;
}

std::vector<std::uint8_t> ReadBytes(int fd, std::size_t n, bool& ok) {
    std::vector<std::uint8_t> bytes(n);
    ok = ok && ReadBytes(fd, bytes.data(), n);
    return bytes;
}

void Reply(int fd, std::vector<std::uint8_t> body) {
    body.insert(body.begin(), kInSync);
    body.push_back(kOk);
    [[maybe_unused]] const ssize_t sent = ::write(fd, body.data(), body.size());
}

} // namespace

Stk500Target::Stk500Target(TFault fault, TIdentity identity)
    : fault_(fault)
    , identity_(identity) {
    eeprom_.fill(0xFF);
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // NOLINTBEGIN(cppcoreguidelines-pro-type-reinterpret-cast)
    if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        ::listen(listener_, 1) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        throw std::runtime_error("cannot listen on the loopback interface");
    }
    // NOLINTEND(cppcoreguidelines-pro-type-reinterpret-cast)
    port_ = ntohs(address.sin_port);
    server_ = std::thread([this] { Serve(); });
}

Stk500Target::~Stk500Target() {
    if (server_.joinable()) {
        ::shutdown(listener_, SHUT_RDWR);
        server_.join();
    }
    ::close(listener_);
}

void Stk500Target::Finish() {
    if (server_.joinable()) {
        ::shutdown(listener_, SHUT_RDWR); // ends the wait for the next connection
        server_.join();
    }
}

void Stk500Target::Serve() {
    for (;;) {
        pollfd ready{listener_, POLLIN, 0};
        if (::poll(&ready, 1, kIdleMilliseconds) <= 0) {
            break;
        }
        const int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0) {
            break; // shut down
        }
        ++sessions_;
        Session(connection);
        ::close(connection);
    }
    if (sessions_ == 0) {
        problems_.emplace_back("no programmer connected");
    }
}

std::array<std::uint8_t, 3> Stk500Target::Signature() const {
    if (fault_ == TFault::SignatureAllOnes || fault_ == TFault::SignatureAllZeros) {
        std::array<std::uint8_t, 3> lines{};
        lines.fill(fault_ == TFault::SignatureAllOnes ? 0xFF : 0x00);
        return lines;
    }
    return kSignature;
}

std::uint8_t Stk500Target::ReadBack(std::size_t address) const {
    if (!written_ || readsSinceWrite_ < 2) {
        return eeprom_.at(address);
    }
    if (fault_ == TFault::ReadsBackAnotherConfiguration && address < kOtherConfiguration.size()) {
        return kOtherConfiguration.at(address);
    }
    const bool misread =
        (fault_ == TFault::ReadsBackAnotherByteAtZero && address == 0) ||
        (fault_ == TFault::ReadsBackAnotherByteAtHundred && address == kMisreadAtHundred);
    return misread ? static_cast<std::uint8_t>(eeprom_.at(address) ^ 0x5A) : eeprom_.at(address);
}

void Stk500Target::Session(int fd) {
    std::size_t address = 0; // EEPROM byte address of the next page command
    bool silent = false;
    for (;;) {
        std::uint8_t command = 0;
        if (!ReadBytes(fd, &command, 1)) {
            return; // the programmer has closed the connection
        }
        bool ok = true;
        std::vector<std::uint8_t> reply;
        switch (command) {
        case 0x30: // get sync
        case 0x50: // enter programming mode
        case 0x51: // leave programming mode
        case 0x52: // chip erase
            break;
        case 0x41: { // get parameter: the versions, anything else 0
            const auto param = ReadBytes(fd, 1, ok);
            reply.push_back(param[0] == 0x80   ? identity_.Hardware
                            : param[0] == 0x81 ? identity_.FirmwareMajor
                            : param[0] == 0x82 ? identity_.FirmwareMinor
                                               : 0);
            break;
        }
        case 0x42: // set device: 20 parameters
            ReadBytes(fd, 20, ok);
            break;
        case 0x45: { // set extended device parameters: the size byte counts itself
            const auto size = ReadBytes(fd, 1, ok);
            ReadBytes(fd, size[0] > 0 ? size[0] - 1U : 0U, ok);
            break;
        }
        case 0x55: { // load address: low byte first; a word address for EEPROM too from a boot
                     // loader, as ATmegaBOOT and Optiboot take it
            const auto bytes = ReadBytes(fd, 2, ok);
            address =
                (identity_.EepromInWords ? 2U : 1U) * (bytes[0] | (std::size_t{bytes[1]} << 8U));
            break;
        }
        case 0x56: { // universal SPI command: a signature byte for "read signature", else 0
            const auto spi = ReadBytes(fd, 4, ok);
            reply.push_back(spi[0] == 0x30 ? Signature().at(spi[2] % 3) : 0x00);
            break;
        }
        case 0x64:   // program page
        case 0x74: { // read page
            const auto header = ReadBytes(fd, 3, ok);
            ++pageCommands_;
            const std::size_t length = (std::size_t{header[0]} << 8U) | header[1];
            const bool eeprom = header[2] == 'E';
            if (!eeprom) {
                problems_.emplace_back("page command for memory '" +
                                       std::string(1, static_cast<char>(header[2])) + "'");
            }
            if (eeprom && address + length > kEepromSize) {
                problems_.emplace_back("page beyond the end of the EEPROM");
                return;
            }
            if (command == 0x64) {
                const auto data = ReadBytes(fd, length, ok);
                if (ok && eeprom && fault_ != TFault::IgnoresEepromWrites) {
                    std::copy(data.begin(), data.end(),
                              eeprom_.begin() + static_cast<std::ptrdiff_t>(address));
                }
                written_ = written_ || eeprom;
                readsSinceWrite_ = 0;
            } else {
                reply.assign(length, 0xFF);
                if (eeprom) {
                    readsSinceWrite_ += address == 0 ? 1 : 0;
                    for (std::size_t i = 0; i < length; ++i) {
                        reply[i] = ReadBack(address + i);
                    }
                }
            }
            break;
        }
        case 0x75: { // read signature
            const auto signature = Signature();
            reply.assign(signature.begin(), signature.end());
            break;
        }
        default:
            problems_.emplace_back("unknown command " + std::to_string(command));
            return;
        }
        std::uint8_t end = 0;
        if (!ok || !ReadBytes(fd, &end, 1)) {
            return;
        }
        if (end != kEop) {
            problems_.emplace_back("command " + std::to_string(command) + " not ended by EOP");
            return;
        }
        if (!silent) {
            Reply(fd, reply);
        }
        silent = silent || (command == 0x75 && fault_ == TFault::StopsAnsweringAfterSignature);
    }
}

} // namespace vardel::test
