// The whole Generate command over arbitrary list indexes and entry texts. Every run must end in
// one of two ways: a config.eep that an independent Intel HEX reader decodes to the image the
// settings stand for, or one of the known error messages with the previous file left untouched.
// Anything else, a crash or a sanitizer report included, is a finding.
#include "StrToIntOracle.h"
#include "config/GenerateCommand.h"
#include "platform/Exceptions.h"
#include "support/FakeControls.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <stdlib.h> // NOLINT(modernize-deprecated-headers): mkdtemp is POSIX
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using vardel::TColor;
using vardel::fuzz::OracleStrToInt;
using vardel::test::FakeEntry;
using vardel::test::FakeWindow;

constexpr auto kPrevious = "previous contents\r\n";

[[noreturn]] void Finding(const char* what) {
    std::fprintf(stderr, "finding: %s\n", what); // NOLINT(cppcoreguidelines-pro-type-vararg)
    std::abort();
}

std::string ReadFile(const char* path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFile(const char* path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

std::int32_t CodeOf(std::int32_t index, const std::vector<std::int32_t>& codes,
                    std::int32_t other) {
    return index >= 0 && index < static_cast<std::int32_t>(codes.size())
               ? codes[static_cast<std::size_t>(index)]
               : other;
}

// The image an independent Intel HEX reader finds in the file, or nothing if it is malformed.
std::optional<std::array<std::uint8_t, 8>> DecodeHexFile(const std::string& file) {
    const std::string end = ":00000001FF\r\n";
    if (file.size() != 29 + end.size() || file.compare(29, std::string::npos, end) != 0 ||
        file[0] != ':' || file.compare(27, 2, "\r\n") != 0) {
        return std::nullopt;
    }
    std::array<std::uint8_t, 13> record{};
    for (std::size_t i = 0; i < record.size(); ++i) {
        unsigned byte = 0;
        const std::string digits = file.substr(1 + 2 * i, 2);
        if (digits.find_first_not_of("0123456789ABCDEF") != std::string::npos ||
            std::sscanf(digits.c_str(), "%2X", &byte) != 1) { // NOLINT
            return std::nullopt;
        }
        record[i] = static_cast<std::uint8_t>(byte);
    }
    unsigned sum = 0;
    for (const auto byte : record) {
        sum += byte;
    }
    if (record[0] != 8 || record[1] != 0 || record[2] != 0 || record[3] != 0 || sum % 256 != 0) {
        return std::nullopt;
    }
    std::array<std::uint8_t, 8> image{};
    std::copy(record.begin() + 4, record.begin() + 12, image.begin());
    return image;
}

struct Expectation {
    std::string error; // empty: success
    std::array<std::uint8_t, 8> image{};
    std::array<std::string, 4> checkedTexts; // X angle, X acc., Y angle, Y acc. after the run
    std::array<std::optional<TColor>, 4> colors;
};

Expectation Expect(const std::array<std::int32_t, 7>& indexes,
                   const std::array<std::string, 6>& texts) {
    Expectation expected;
    // Check phase: X angle, X acceleration, Y angle, Y acceleration.
    const std::array<std::size_t, 4> checked{1, 2, 4, 5};
    const std::array<std::int32_t, 4> limits{360, 220, 360, 220};
    std::array<std::int64_t, 6> values{};
    for (std::size_t i = 0; i < 4; ++i) {
        expected.checkedTexts[i] = texts[checked[i]];
    }
    for (std::size_t i = 0; i < 4; ++i) {
        const auto value = OracleStrToInt(texts[checked[i]]);
        if (!value) {
            expected.error = "'" + texts[checked[i]] + "' ist kein gültiger Integerwert";
            return expected;
        }
        values[checked[i]] = std::min<std::int64_t>(*value, limits[i]);
        if (*value > limits[i]) {
            expected.checkedTexts[i] = std::to_string(limits[i]);
        }
        expected.colors[i] = *value > limits[i] ? TColor::clRed : TColor::clWindow;
    }
    for (const std::size_t revolutions : {0U, 3U}) {
        const auto value = OracleStrToInt(texts[revolutions]);
        if (!value) {
            expected.error = "'" + texts[revolutions] + "' ist kein gültiger Integerwert";
            return expected;
        }
        values[revolutions] = *value;
    }
    std::array<std::int64_t, 2> steps{};
    for (std::size_t axis = 0; axis < 2; ++axis) {
        const std::int64_t tenths = CodeOf(indexes[3 + 2 * axis], {180, 75, 18}, 18);
        const std::int64_t perStep = CodeOf(indexes[4 + 2 * axis], {1, 2, 4, 8, 16}, 16);
        const std::int64_t travel = values[3 * axis] * 360 + values[3 * axis + 1];
        steps[axis] = travel * perStep * 10 / tenths;
    }
    for (std::size_t axis = 0; axis < 2; ++axis) {
        const std::string name = axis == 0 ? "X-Axis" : "Y-Axis";
        const std::int64_t acceleration = values[3 * axis + 2];
        if (steps[axis] < 0 || steps[axis] > 65535) {
            expected.error = name + ": the step count " + std::to_string(steps[axis]) +
                             " is outside the allowed range 0 to 65535";
            return expected;
        }
        if (acceleration < 0) {
            expected.error = name + ": the acceleration " + std::to_string(acceleration) +
                             " is outside the allowed range 0 to 220";
            return expected;
        }
    }
    const std::int32_t flags = CodeOf(indexes[0], {0, 1, 2, 3}, 3) +
                               4 * CodeOf(indexes[1], {0, 1, 2}, 3) +
                               128 * CodeOf(indexes[2], {0, 1}, 1);
    expected.image = {1,
                      static_cast<std::uint8_t>(steps[0] >> 8),
                      static_cast<std::uint8_t>(steps[0]),
                      static_cast<std::uint8_t>(steps[1] >> 8),
                      static_cast<std::uint8_t>(steps[1]),
                      static_cast<std::uint8_t>(255 - values[2]),
                      static_cast<std::uint8_t>(255 - values[5]),
                      static_cast<std::uint8_t>(flags)};
    return expected;
}

std::string& WorkingDirectory() {
    static std::string dir = "/tmp/vardel-fuzz-XXXXXX";
    return dir;
}

void RemoveWorkingDirectory() {
    std::remove((WorkingDirectory() + "/config.eep").c_str());
    ::rmdir(WorkingDirectory().c_str());
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
    // The runs write config.eep into a directory of their own, removed at exit.
    if (::mkdtemp(WorkingDirectory().data()) == nullptr ||
        ::chdir(WorkingDirectory().c_str()) != 0) {
        Finding("no working directory");
    }
    std::atexit(RemoveWorkingDirectory);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Seven bytes of list indexes (-2 to 5), then the six entry texts separated by newlines.
    std::array<std::int32_t, 7> indexes{};
    std::size_t pos = 0;
    for (auto& index : indexes) {
        index = pos < size ? static_cast<std::int32_t>(data[pos] % 8) - 2 : 0;
        ++pos;
    }
    std::array<std::string, 6> texts{"0", "360", "100", "0", "360", "100"};
    for (std::size_t field = 0; field < texts.size() && pos < size; ++field) {
        std::string text;
        while (pos < size && data[pos] != '\n') {
            text += static_cast<char>(data[pos++]);
        }
        ++pos;
        texts[field] = text;
    }

    FakeWindow window;
    std::array<vardel::test::FakeList*, 7> lists{
        &window.driver,    &window.homing,    &window.resolution, &window.xFullStep,
        &window.xStepMode, &window.yFullStep, &window.yStepMode};
    for (std::size_t i = 0; i < lists.size(); ++i) {
        lists[i]->index = indexes[i];
    }
    std::array<FakeEntry*, 6> entries{&window.xRevolutions, &window.xAngle, &window.xAcceleration,
                                      &window.yRevolutions, &window.yAngle, &window.yAcceleration};
    for (std::size_t i = 0; i < entries.size(); ++i) {
        entries[i]->text = texts[i];
    }
    WriteFile("config.eep", kPrevious);

    const Expectation expected = Expect(indexes, texts);
    std::string error;
    try {
        RunGenerateCommand(window.Controls());
    } catch (const vardel::Exception& raised) {
        error = raised.Message();
    }
    if (error != expected.error) {
        Finding("the command's outcome differs from the expected one");
    }
    const std::array<FakeEntry*, 4> checked{&window.xAngle, &window.xAcceleration, &window.yAngle,
                                            &window.yAcceleration};
    for (std::size_t i = 0; i < checked.size(); ++i) {
        if (checked[i]->text != expected.checkedTexts[i] ||
            checked[i]->color != expected.colors[i]) {
            Finding("a checked entry shows the wrong text or colour");
        }
    }
    const std::string file = ReadFile("config.eep");
    if (!error.empty()) {
        if (file != kPrevious) {
            Finding("a failed run changed config.eep");
        }
        return 0;
    }
    if (DecodeHexFile(file) != expected.image) {
        Finding("config.eep does not decode to the expected image");
    }
    return 0;
}
