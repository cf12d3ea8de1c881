#include "platform/Strings.h"

#include "platform/Exceptions.h"
#include "platform/PathText.h"
#include "support/SaveErrors.h"
#include "support/SystemTexts.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace vardel {
namespace {

namespace fs = std::filesystem;

using test::kLines;

using test::TwoLines;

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

using SaveToFile = test::SaveToFileTest;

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

TEST_F(SaveToFile, DirectoryInTheWayCannotBeCreated) {
    create_directory(target);
    EXPECT_EQ(test::CreateErrorSaving(target), "Datei \"" + PathText(target) +
                                                   "\" kann nicht erstellt werden. " +
                                                   test::kDirectoryInTheWayText);
    EXPECT_TRUE(is_empty(target));
    EXPECT_EQ(test::ListDirectory(dir.Path()), "config.eep");
}

TEST_F(SaveToFile, MissingDirectoryCannotBeCreated) {
    const fs::path missing = dir.Path() / "missing" / "config.eep";
    EXPECT_EQ(test::CreateErrorSaving(missing), "Datei \"" + PathText(missing) +
                                                    "\" kann nicht erstellt werden. " +
                                                    test::kMissingDirectoryText);
}

TEST_F(SaveToFile, MessageShowsTheFullNormalisedPath) {
    create_directory(dir.Path() / "sub");
    create_directory(dir.Path() / "sub" / "config.eep");
    const test::WorkingDirectory cwd(dir.Path());
    EXPECT_EQ(test::CreateErrorSaving("./sub/config.eep"),
              "Datei \"" + PathText(dir.Path() / "sub" / "config.eep") +
                  "\" kann nicht erstellt werden. " + test::kDirectoryInTheWayText);
}

} // namespace
} // namespace vardel
