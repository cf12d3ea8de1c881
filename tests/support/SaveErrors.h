#pragma once

#include "TempDir.h"
#include "platform/Exceptions.h"
#include "platform/Strings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace vardel::test {

// The two lines of the initial file and the bytes they are saved as.
inline constexpr auto kLines = ":0800000001019001909B9B801F\r\n:00000001FF\r\n";

inline TStringList TwoLines() {
    TStringList lines;
    lines.Add(":0800000001019001909B9B801F");
    lines.Add(":00000001FF");
    return lines;
}

// The message of the creation error that saving the two lines raises, or "no error".
inline std::string CreateErrorSaving(const std::filesystem::path& path) {
    try {
        TwoLines().SaveToFile(path);
    } catch (const EFCreateError& error) {
        return error.Message();
    }
    return "no error";
}

// Saves into a fresh directory.
class SaveToFileTest : public testing::Test {
protected:
    TempDir dir;
    std::filesystem::path target = dir.Path() / "config.eep";
};

} // namespace vardel::test
