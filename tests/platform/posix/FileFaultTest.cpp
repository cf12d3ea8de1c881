// Save failures on real file systems. Each case runs in a child process that mounts a small tmpfs
// of its own or gives up root, and reports what the save said and what it left behind.
#include "platform/Exceptions.h"
#include "platform/Strings.h"
#include "support/CaseName.h"
#include "support/Isolated.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/mount.h>
#include <unistd.h>

namespace vardel {
namespace {

namespace fs = std::filesystem;

constexpr auto kPrevious = ":0800000001000000000000FFF8\r\n:00000001FF\r\n";
constexpr auto kNew = ":0800000001019001909B9B801F\r\n:00000001FF\r\n";

// Saves the two lines of the initial settings and describes the outcome: the error message (or
// "saved"), what config.eep holds (or "absent"), and every other name left in the directory.
std::string SaveAndDescribe(const fs::path& dir) {
    TStringList lines;
    lines.Add(":0800000001019001909B9B801F");
    lines.Add(":00000001FF");
    std::string outcome = "saved";
    try {
        lines.SaveToFile(dir / "config.eep");
    } catch (const Exception& error) {
        outcome = error.Message();
    }
    const fs::path target = dir / "config.eep";
    const std::string contents = is_regular_file(target) ? test::ReadFile(target) : "absent";
    std::string others;
    for (const auto& entry : fs::directory_iterator(dir)) {
        const auto name = entry.path().filename().string();
        if (name != "config.eep" && name != "filler") {
            others += " " + name;
        }
    }
    return outcome + "\n" + contents + "\nothers:" + others;
}

std::string Described(const std::string& outcome, const std::string& contents) {
    return outcome + "\n" + contents + "\nothers:";
}

std::string CreateMessage(const fs::path& dir, const std::string& systemText) {
    return "Datei \"" + (dir / "config.eep").string() + "\" kann nicht erstellt werden. " +
           systemText;
}

void MountTmpfs(const fs::path& dir, const std::string& size) {
    const std::string options = "size=" + size + ",mode=0755";
    if (::mount("tmpfs", dir.c_str(), "tmpfs", 0, options.c_str()) != 0) {
        throw std::runtime_error("mounting a tmpfs failed");
    }
}

void RemountReadOnly(const fs::path& dir) {
    if (::mount(nullptr, dir.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0) {
        throw std::runtime_error("remounting read-only failed");
    }
}

// Fills the file system until no block is left.
void Fill(const fs::path& dir) {
    const int fd = ::open((dir / "filler").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644); // NOLINT
    const std::string block(4096, 'F');
    while (::write(fd, block.data(), block.size()) > 0) {
    }
    ::close(fd);
}

class FileFault : public testing::Test {
protected:
    test::TempDir dir;

    void ExpectIsolated(test::Isolation isolation, const std::function<void()>& setup,
                        const std::string& expected) {
        const fs::path path = dir.Path();
        const auto result = test::RunIsolated(isolation, [&] {
            setup();
            return SaveAndDescribe(path);
        });
        if (result.skipped) {
            GTEST_SKIP() << *result.skipped;
        }
        EXPECT_EQ(result.report, expected);
    }
};

TEST_F(FileFault, ReadOnlyFileSystemKeepsTheExistingFile) {
    ExpectIsolated(
        test::Isolation::OwnMountNamespace,
        [&] {
            MountTmpfs(dir.Path(), "64k");
            test::WriteFile(dir.Path() / "config.eep", kPrevious);
            RemountReadOnly(dir.Path());
        },
        Described(CreateMessage(dir.Path(), "Read-only file system"), kPrevious));
}

TEST_F(FileFault, ReadOnlyFileSystemWithoutFile) {
    ExpectIsolated(
        test::Isolation::OwnMountNamespace,
        [&] {
            MountTmpfs(dir.Path(), "64k");
            RemountReadOnly(dir.Path());
        },
        Described(CreateMessage(dir.Path(), "Read-only file system"), "absent"));
}

TEST_F(FileFault, FullFileSystemIsAWriteErrorAndKeepsTheExistingFile) {
    ExpectIsolated(
        test::Isolation::OwnMountNamespace,
        [&] {
            MountTmpfs(dir.Path(), "16k");
            test::WriteFile(dir.Path() / "config.eep", kPrevious);
            Fill(dir.Path());
        },
        Described("Stream-Schreibfehler", kPrevious));
}

TEST_F(FileFault, FullFileSystemWithoutFileLeavesNothing) {
    ExpectIsolated(
        test::Isolation::OwnMountNamespace,
        [&] {
            MountTmpfs(dir.Path(), "16k");
            Fill(dir.Path());
        },
        Described("Stream-Schreibfehler", "absent"));
}

// Cases for a user who cannot override permission bits. The directory is handed to that user
// first, so that the child can set the modes itself.
struct PermissionCase {
    const char* name;
    bool existing;
    fs::perms fileMode;
    fs::perms dirMode;
    const char* systemText; // of the creation error; nullptr: the save succeeds
};

class FileFaultPermissions : public FileFault,
                             public testing::WithParamInterface<PermissionCase> {};

TEST_P(FileFaultPermissions, ForAnOrdinaryUser) {
    const auto& param = GetParam();
    ASSERT_TRUE(test::HandToUnprivilegedUser(dir.Path()));
    const std::string outcome =
        param.systemText != nullptr ? CreateMessage(dir.Path(), param.systemText) : "saved";
    const std::string contents =
        param.systemText == nullptr ? kNew : (param.existing ? kPrevious : "absent");
    ExpectIsolated(
        test::Isolation::Unprivileged,
        [&] {
            if (param.existing) {
                test::WriteFile(dir.Path() / "config.eep", kPrevious);
                permissions(dir.Path() / "config.eep", param.fileMode);
            }
            permissions(dir.Path(), param.dirMode);
        },
        Described(outcome, contents));
}

constexpr auto kReadOnlyFile = fs::perms::owner_read | fs::perms::group_read;
constexpr auto kWritableFile = fs::perms::owner_read | fs::perms::owner_write;
constexpr auto kOpenDir = fs::perms::owner_all;
constexpr auto kClosedDir = fs::perms::owner_read | fs::perms::owner_exec;

INSTANTIATE_TEST_SUITE_P(
    Table, FileFaultPermissions,
    testing::Values(
        // A rename would replace this file; one the user cannot write must stay as it is.
        PermissionCase{"ReadOnlyFile", true, kReadOnlyFile, kOpenDir, "Permission denied"},
        PermissionCase{"ReadOnlyDirectory", true, kWritableFile, kClosedDir, "Permission denied"},
        PermissionCase{"ReadOnlyDirectoryWithoutFile", false, kWritableFile, kClosedDir,
                       "Permission denied"},
        PermissionCase{"WritableFileAndDirectory", true, kWritableFile, kOpenDir, nullptr}),
    test::CaseName());

} // namespace
} // namespace vardel
