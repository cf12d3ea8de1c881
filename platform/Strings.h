#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace vardel {

// A list of text lines, as kept by a multi-line text box or held in memory.
class TStrings {
public:
    virtual ~TStrings() = default;

    virtual void Clear() = 0;
    virtual void Add(std::string_view line) = 0;
    [[nodiscard]] virtual std::vector<std::string> Lines() const = 0;

    // Every line followed by CR LF, as bytes: no byte-order mark, no newline translation.
    [[nodiscard]] std::string Text() const;

    // Writes Text() to the file, creating it or replacing it whole. On any failure an existing
    // file is left as it was. Throws EFCreateError or EWriteError.
    void SaveToFile(const std::filesystem::path& fileName) const;

protected:
    TStrings() = default;
    TStrings(const TStrings&) = default;
    TStrings& operator=(const TStrings&) = default;
    TStrings(TStrings&&) = default;
    TStrings& operator=(TStrings&&) = default;
};

// The in-memory line list.
class TStringList final : public TStrings {
public:
    void Clear() override { lines_.clear(); }
    void Add(std::string_view line) override { lines_.emplace_back(line); }
    [[nodiscard]] std::vector<std::string> Lines() const override { return lines_; }

private:
    std::vector<std::string> lines_;
};

} // namespace vardel
