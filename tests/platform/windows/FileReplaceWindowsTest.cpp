// What saving means on Windows: read-only files, files another program holds open, and paths
// beyond the ANSI code page.
#include "platform/PathText.h"
#include "support/SaveErrors.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <string>

namespace vardel {
namespace {

namespace fs = std::filesystem;

using SaveToFile = test::SaveToFileTest;

constexpr auto kOld = "old contents\r\n";

std::string CreateMessage(const fs::path& path, const std::string& systemText) {
    return "Datei \"" + PathText(path) + "\" kann nicht erstellt werden. " + systemText;
}

TEST_F(SaveToFile, ReadOnlyFileIsNotReplaced) {
    test::WriteFile(target, kOld);
    ASSERT_NE(SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_READONLY), 0);
    EXPECT_EQ(test::CreateErrorSaving(target), CreateMessage(target, "Access denied"));
    SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(test::ReadFile(target), kOld);
    EXPECT_EQ(test::ListDirectory(dir.Path()), "config.eep");
}

TEST_F(SaveToFile, FileThatAnotherProgramHoldsOpenIsNotReplaced) {
    test::WriteFile(target, kOld);
    HANDLE held = CreateFileW(target.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    EXPECT_EQ(test::CreateErrorSaving(target), CreateMessage(target, "Sharing violation"));
    CloseHandle(held);
    EXPECT_EQ(test::ReadFile(target), kOld);
    EXPECT_EQ(test::ListDirectory(dir.Path()), "config.eep");
}

TEST_F(SaveToFile, ExistingFileIsReplacedWhole) {
    test::WriteFile(target, std::string(5000, 'x'));
    test::TwoLines().SaveToFile(target);
    EXPECT_EQ(test::ReadFile(target), test::kLines);
    EXPECT_EQ(test::ListDirectory(dir.Path()), "config.eep");
}

// A working directory whose name the ANSI code page cannot spell: the file lands there, and the
// message names it in UTF-8.
TEST_F(SaveToFile, NonAsciiWorkingDirectory) {
    const fs::path folder =
        dir.Path() / PathFromUtf8("J\u00FCrgen") / PathFromUtf8("Pr\u00FCfstand");
    create_directories(folder);
    const test::WorkingDirectory cwd(folder);
    test::TwoLines().SaveToFile("config.eep");
    EXPECT_EQ(test::ReadFile(folder / "config.eep"), test::kLines);
    remove(folder / "config.eep");
    create_directory(folder / "config.eep");
    const std::string message = test::CreateErrorSaving("config.eep");
    EXPECT_EQ(message, CreateMessage(folder / "config.eep", "Access denied"));
    EXPECT_NE(message.find("\\J\u00FCrgen\\Pr\u00FCfstand\\config.eep"), std::string::npos)
        << message;
}

TEST_F(SaveToFile, ReplacedFileKeepsItsAttributes) {
    test::WriteFile(target, kOld);
    ASSERT_NE(SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE),
              0);
    test::TwoLines().SaveToFile(target);
    EXPECT_EQ(test::ReadFile(target), test::kLines);
    EXPECT_EQ(GetFileAttributesW(target.c_str()) & FILE_ATTRIBUTE_HIDDEN,
              DWORD{FILE_ATTRIBUTE_HIDDEN});
    EXPECT_EQ(test::ListDirectory(dir.Path()), "config.eep");
}

// The null device, under any folder's name for it, takes the bytes; no file is made.
TEST_F(SaveToFile, NullDeviceIsWrittenNotReplaced) {
    const test::WorkingDirectory cwd(dir.Path());
    test::TwoLines().SaveToFile("NUL");
    test::TwoLines().SaveToFile(dir.Path() / "nul");
    EXPECT_EQ(test::ListDirectory(dir.Path()), "");
}

TEST_F(SaveToFile, WritesThroughASymbolicLink) {
    create_directory(dir.Path() / "real");
    test::WriteFile(dir.Path() / "real" / "target.eep", kOld);
    // Wine 8 answers success without making the link; there tests/windows/file-faults.sh writes
    // through a link Wine sees as a file.
    CreateSymbolicLinkW(target.c_str(), (dir.Path() / "real" / "target.eep").c_str(), 0);
    if (!is_symlink(symlink_status(target))) {
        GTEST_SKIP() << "symbolic links cannot be made here";
    }
    test::TwoLines().SaveToFile(target);
    EXPECT_TRUE(is_symlink(symlink_status(target)));
    EXPECT_EQ(test::ReadFile(dir.Path() / "real" / "target.eep"), test::kLines);
    EXPECT_EQ(test::ListDirectory(dir.Path() / "real"), "target.eep");
}

} // namespace
} // namespace vardel
