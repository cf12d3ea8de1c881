// The programs that hold a serial port open, as the system shows them: a pseudo-terminal held by
// a program of the test's own is named with its process, this program itself is not.
#include "platform/PortHolders.h"

#include <gtest/gtest.h>

#include <csignal>
#include <pty.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace vardel {
namespace {

TEST(PortHolders, NamesTheOtherProgramsThatHoldThePort) {
    int controller = -1;
    int device = -1;
    ASSERT_EQ(::openpty(&controller, &device, nullptr, nullptr, nullptr), 0);
    const std::string port = ::ttyname(device); // NOLINT(concurrency-mt-unsafe): one thread
    EXPECT_TRUE(ProgramsHoldingPort(port).empty()) << "this program named";
    const pid_t holder = ::fork();
    if (holder == 0) {
        ::dup2(device, 0);
        ::execl("/bin/sleep", "sleep", "30", nullptr); // NOLINT(cppcoreguidelines-pro-type-vararg)
        ::_exit(127);
    }
    ASSERT_GT(holder, 0);
    // The holder is there once it has become sleep.
    std::vector<std::string> holders;
    for (int tries = 0; tries < 100; ++tries) {
        holders = ProgramsHoldingPort(port);
        if (!holders.empty() && holders.front().starts_with("sleep")) {
            break;
        }
        ::usleep(20000);
    }
    EXPECT_EQ(holders, std::vector<std::string>{"sleep (process " + std::to_string(holder) + ")"});
    ::kill(holder, SIGKILL);
    ::waitpid(holder, nullptr, 0);
    ::close(device);
    ::close(controller);
    EXPECT_TRUE(ProgramsHoldingPort("/nonexistent/port").empty());
}

} // namespace
} // namespace vardel
