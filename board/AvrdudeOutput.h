#pragma once

#include "AvrdudeResolution.h"
#include "Host.h"

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace vardel {

// What avrdude's messages (its standard error) tell while it runs and after it ended: whether the
// board has answered, how far its progress bars are, and why it failed.
class TAvrdudeOutput {
public:
    // `bars` is how many progress bars the whole run draws; `host` where avrdude runs.
    explicit TAvrdudeOutput(int bars, THost host = kThisHost)
        : bars_(bars)
        , host_(host) {}

    // Adds what avrdude wrote since, `elapsed` after its start.
    void Add(std::string_view piece, std::chrono::milliseconds elapsed);

    [[nodiscard]] const std::string& Text() const { return text_; }

    // True once the board has answered: avrdude has reached the chip, drawn progress, or the
    // programmer has named its version. Each avrdude version words these its own way.
    [[nodiscard]] bool BoardAnswered() const;

    // The part of the run done, 0 to 1, from the progress bars drawn so far.
    [[nodiscard]] double Progress() const;
    // The marks of the progress bars drawn so far.
    [[nodiscard]] int Marks() const { return marks_; }

    // Whether avrdude is to be ended at `elapsed`: the board has not answered within
    // kAnswerTimeout, or the run has not moved on (no mark of a progress bar) for kStallTimeout
    // since it did.
    [[nodiscard]] bool Overdue(std::chrono::milliseconds elapsed) const;

    // Why a run that ended with `exitCode`, or (for nullopt) that was ended as overdue, failed;
    // what that means for the board is the caller's to say.
    [[nodiscard]] std::string FailureMessage(const TResolvedConnection& connection,
                                             std::optional<int> exitCode) const;

    // avrdude's last error line of its own ("avrdude error: ..."), else the system's, or "".
    [[nodiscard]] std::string LastError() const;

private:
    [[nodiscard]] std::string LineWith(std::string_view words) const;
    [[nodiscard]] std::string PermissionMessage(const std::string& port) const;

    int bars_;
    THost host_;
    std::string text_;
    std::size_t scanned_ = 0; // how far the text has been looked through for progress marks
    bool inBar_ = false;      // whether it ended inside a bar
    int marks_ = 0;
    std::chrono::milliseconds lastProgress_{0};
};

} // namespace vardel
