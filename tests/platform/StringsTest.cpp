#include "platform/Strings.h"

#include "platform/Exceptions.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <sys/stat.h>

namespace vardel {
namespace {

namespace fs = std::filesystem;

constexpr auto kLines = ":0800000001019001909B9B801F\r\n:00000001FF\r\n";

TStringList TwoLines() {
    TStringList lines;
    lines.Add(":0800000001019001909B9B801F");
    lines.Add(":00000001FF");
    return lines;
}

mode_t ModeOf(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0);
    return info.st_mode & 07777U;
}

std::string CreateErrorSaving(const fs::path& path) {
    try {
        TwoLines().SaveToFile(path);
    } catch (const EFCreateError& error) {
        return error.Message();
    }
    return "no error";
}

TEST(TStrings, TextEndsEveryLineWithCrLf) {
    TStringList lines;
    EXPECT_EQ(lines.Text(), "");
    lines.Add("");
    EXPECT_EQ(lines.Text(), "\r\n");
    EXPECT_EQ(TwoLines().Text(), kLines);
}

TEST(TStrings, ClearEmptiesTheList) {
    auto lines = TwoLines();
    lines.Clear();
    EXPECT_TRUE(lines.Lines().empty());
}

class SaveToFile : public testing::Test {
protected:
    test::TempDir dir;
    fs::path target = dir.Path() / "config.eep";
};

TEST_F(SaveToFile, WritesExactlyTheBytesWithoutByteOrderMark) {
    TwoLines().SaveToFile(target);
    EXPECT_EQ(test::ReadFile(target), kLines);
    EXPECT_EQ(test::ListDirectory(dir.Path()), "config.eep");
}

TEST_F(SaveToFile, ReplacesALongerFileWhole) {
    test::WriteFile(target, std::string(1000, 'x'));
    TwoLines().SaveToFile(target);
    EXPECT_EQ(test::ReadFile(target), kLines);
}

TEST_F(SaveToFile, RelativeNameLandsInTheWorkingDirectory) {
    const test::WorkingDirectory cwd(dir.Path());
    TwoLines().SaveToFile("config.eep");
    EXPECT_EQ(test::ReadFile(target), kLines);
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
    EXPECT_EQ(CreateErrorSaving(target), "Datei \"" + target.string() +
                                             "\" kann nicht erstellt werden. Too many levels of "
                                             "symbolic links");
}

TEST_F(SaveToFile, DirectoryInTheWayCannotBeCreated) {
    create_directory(target);
    EXPECT_EQ(CreateErrorSaving(target),
              "Datei \"" + target.string() + "\" kann nicht erstellt werden. Is a directory");
    EXPECT_TRUE(is_empty(target));
    EXPECT_EQ(test::ListDirectory(dir.Path()), "config.eep");
}

TEST_F(SaveToFile, MissingDirectoryCannotBeCreated) {
    const fs::path missing = dir.Path() / "missing" / "config.eep";
    EXPECT_EQ(CreateErrorSaving(missing), "Datei \"" + missing.string() +
                                              "\" kann nicht erstellt werden. No such file or "
                                              "directory");
}

TEST_F(SaveToFile, MessageShowsTheFullNormalisedPath) {
    create_directory(dir.Path() / "sub");
    create_directory(dir.Path() / "sub" / "config.eep");
    const test::WorkingDirectory cwd(dir.Path());
    EXPECT_EQ(CreateErrorSaving("./sub/config.eep"),
              "Datei \"" + (dir.Path() / "sub" / "config.eep").string() +
                  "\" kann nicht erstellt werden. Is a directory");
}

} // namespace
} // namespace vardel
