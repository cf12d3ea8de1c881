// What saving means where files have permission bits and symbolic links.
#include "platform/Exceptions.h"
#include "support/CaseName.h"
#include "support/SaveErrors.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <array>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace vardel {
namespace {

namespace fs = std::filesystem;

using test::kLines;
using test::TwoLines;
using SaveToFile = test::SaveToFileTest;

mode_t ModeOf(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0);
    return info.st_mode & 07777U;
}

TEST_F(SaveToFile, NewFileFollowsTheUmask) {
    const mode_t previous = ::umask(027);
    TwoLines().SaveToFile(target);
    ::umask(previous);
    EXPECT_EQ(ModeOf(target), 0640U);
}

TEST_F(SaveToFile, ExistingFileKeepsItsPermissions) {
    test::WriteFile(target, "old");
    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                fs::perms::others_write);
    TwoLines().SaveToFile(target);
    EXPECT_EQ(ModeOf(target), 0642U);
}

TEST_F(SaveToFile, WritesThroughASymbolicLink) {
    create_directory(dir.Path() / "real");
    test::WriteFile(dir.Path() / "real" / "target.eep", "old");
    create_symlink("real/target.eep", target);
    TwoLines().SaveToFile(target);
    EXPECT_TRUE(is_symlink(symlink_status(target)));
    EXPECT_EQ(test::ReadFile(dir.Path() / "real" / "target.eep"), kLines);
    EXPECT_EQ(test::ListDirectory(dir.Path() / "real"), "target.eep");
}

TEST_F(SaveToFile, DanglingLinkCreatesItsTarget) {
    create_symlink(dir.Path() / "made.eep", target);
    TwoLines().SaveToFile(target);
    EXPECT_EQ(test::ReadFile(dir.Path() / "made.eep"), kLines);
}

TEST_F(SaveToFile, LinkLoopCannotBeCreated) {
    create_symlink("config.eep", target);
    EXPECT_EQ(test::CreateErrorSaving(target),
              "Datei \"" + target.string() +
                  "\" kann nicht erstellt werden. Too many levels of "
                  "symbolic links");
}

// Saving into something that is no regular file. Every target lies in the test's own folder, so
// that a save that wrongly replaced it could harm nothing else: the device nodes are made there
// with the numbers of /dev/null and /dev/full (which needs root).
struct SpecialTarget {
    const char* name;
    std::function<fs::path(const fs::path& dir)> make; // makes the target, returns its name
    const char* outcome;
    bool needsRoot = true;
};

fs::path DeviceNode(const fs::path& path, unsigned minor) {
    if (::mknod(path.c_str(), S_IFCHR | 0600, makedev(1, minor)) != 0) {
        throw std::runtime_error("mknod failed");
    }
    return path;
}

std::string SaveOutcome(const fs::path& path) {
    try {
        TwoLines().SaveToFile(path);
    } catch (const Exception& error) {
        return error.Message();
    }
    return "saved";
}

class SaveToSpecialFile : public testing::TestWithParam<SpecialTarget> {};

TEST_P(SaveToSpecialFile, WritesInPlaceAndLeavesItWhatItWas) {
    if (GetParam().needsRoot && ::geteuid() != 0) {
        GTEST_SKIP() << "making a device node needs root";
    }
    const test::TempDir dir;
    const fs::path path = GetParam().make(dir.Path());
    const std::string before = test::ListDirectory(dir.Path());
    struct stat node {};
    ASSERT_EQ(::stat(path.c_str(), &node), 0);

    EXPECT_EQ(SaveOutcome(path), GetParam().outcome);
    struct stat after {};
    ASSERT_EQ(::stat(path.c_str(), &after), 0);
    EXPECT_EQ(after.st_mode & S_IFMT, node.st_mode & S_IFMT);
    EXPECT_EQ(after.st_ino, node.st_ino);
    EXPECT_EQ(test::ListDirectory(dir.Path()), before); // nothing renamed, nothing left behind
}

INSTANTIATE_TEST_SUITE_P(
    Table, SaveToSpecialFile,
    testing::Values(
        SpecialTarget{"NullDevice",
                      [](const fs::path& dir) { return DeviceNode(dir / "config.eep", 3); },
                      "saved"},
        // A device that takes nothing gives the write error, and the node stays.
        SpecialTarget{"FullDevice",
                      [](const fs::path& dir) { return DeviceNode(dir / "config.eep", 7); },
                      "Stream-Schreibfehler"},
        // A link to a device is followed, and the link stays.
        SpecialTarget{"LinkToFullDevice",
                      [](const fs::path& dir) {
                          DeviceNode(dir / "full", 7);
                          create_symlink("full", dir / "config.eep");
                          return dir / "config.eep";
                      },
                      "Stream-Schreibfehler"}),
    test::CaseName());

// The bytes waiting in a pipe or FIFO, read without blocking.
std::string Pending(int fd) {
    std::string received(256, '\0');
    const ssize_t got = ::read(fd, received.data(), received.size());
    received.resize(static_cast<std::size_t>(std::max<ssize_t>(got, 0)));
    return received;
}

TEST(SaveToFifo, IsWrittenAndStaysAFifo) {
    const test::TempDir dir;
    const fs::path fifo = dir.Path() / "config.eep";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // The reading end is open first, so that the save's open does not wait for a reader.
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC); // NOLINT
    ASSERT_GE(reader, 0);
    TwoLines().SaveToFile(fifo);
    EXPECT_EQ(Pending(reader), kLines);
    ::close(reader);
    EXPECT_TRUE(is_fifo(symlink_status(fifo)));
    EXPECT_EQ(test::ListDirectory(dir.Path()), "config.eep");
}

// /dev/stdout, when standard output is a pipe, is a link to a "pipe:[...]" name that only opening
// it resolves; /proc/self/fd/N is the same kind of link.
TEST(SaveToPipe, BehindAProcLinkIsWritten) {
    std::array<int, 2> ends{-1, -1};
    ASSERT_EQ(::pipe2(ends.data(), O_CLOEXEC), 0);
    TwoLines().SaveToFile("/proc/self/fd/" + std::to_string(ends[1]));
    ::close(ends[1]);
    EXPECT_EQ(Pending(ends[0]), kLines);
    ::close(ends[0]);
}

} // namespace
} // namespace vardel
