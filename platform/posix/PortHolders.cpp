/*
 * Finds the other processes that have a port open by walking /proc: the port is resolved to its
 * device file, and the links in each process's fd folder are compared with that path. Processes
 * whose descriptors cannot be read are left out, so an empty result does not prove that the port
 * is free.
 */
#include "platform/PortHolders.h"

#include <filesystem>
#include <fstream>
#include <system_error>
#include <unistd.h>

namespace vardel {

namespace fs = std::filesystem;

std::vector<std::string> ProgramsHoldingPort(const std::string& port) {
    std::vector<std::string> holders;
    std::error_code ec;
    const fs::path device = fs::canonical(port, ec);
    if (ec) {
        return holders;
    }
    const std::string self = std::to_string(::getpid());
    for (const auto& process : fs::directory_iterator("/proc", ec)) {
        const std::string pid = process.path().filename().string();
        if (pid.find_first_not_of("0123456789") != std::string::npos || pid == self) {
            continue;
        }
        std::error_code denied; // another user's process: not to be seen
        for (const auto& fd : fs::directory_iterator(process.path() / "fd", denied)) {
            std::error_code gone;
            // A descriptor closed meanwhile yields an empty path, which cannot equal the resolved
            // device.
            if (fs::read_symlink(fd.path(), gone) == device) {
                std::ifstream comm(process.path() / "comm");
                std::string name;
                std::getline(comm, name);
                holders.push_back((name.empty() ? "a program" : name) + " (process " + pid + ")");
                // One match is enough: a process with several descriptors on the port is listed
                // once.
                break;
            }
        }
    }
    return holders;
}

} // namespace vardel
