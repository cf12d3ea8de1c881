// StrToInt against an independent oracle: the same verdict, the same value, and on rejection the
// message with the untrimmed text.
#include "StrToIntOracle.h"
#include "platform/Exceptions.h"
#include "platform/IntConversion.h"

#include <cstdlib>
#include <optional>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast)
    const std::string text(reinterpret_cast<const char*>(data), size);
    const auto expected = vardel::fuzz::OracleStrToInt(text);
    std::optional<std::int32_t> actual;
    try {
        actual = vardel::StrToInt(text);
    } catch (const vardel::EConvertError& error) {
        if (error.Message() != "'" + text + "' ist kein gültiger Integerwert") {
            std::abort();
        }
    }
    if (actual != expected) {
        std::abort();
    }
    return 0;
}
