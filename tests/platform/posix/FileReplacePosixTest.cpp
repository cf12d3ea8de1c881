// What saving means where files have permission bits and symbolic links.
#include "platform/Exceptions.h"
#include "support/SaveErrors.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <sys/stat.h>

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

} // namespace
} // namespace vardel
