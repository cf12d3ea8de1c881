#pragma once

#include "AvrdudeOutput.h"
#include "BoardConnection.h"
#include "BootLoader.h"
#include "ReadBack.h"
#include "config/ConfigImage.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vardel {

// One avrdude run of a job: its arguments, how many progress bars it draws, and whether it
// changes the board (what the board held must be kept first).
struct TAvrdudeStep {
    std::vector<std::string> Arguments;
    int Bars = 0;
    bool Writes = false;
};

// What the user has said of the board beyond the connection.
struct TBoardTrust {
    bool BootLoaderWritesEeprom = false; // the boot loader is known to the user to reach EEPROM
    std::string HowToSay;                // how the user says so, for messages
};

// The avrdude runs that write a configuration into the board or read it, in order, and what each
// run's end means: every tool that reaches the board runs these and no others. A boot loader that
// may not reach the EEPROM is asked which it is first; a write's run reads the whole EEPROM
// before and after, and only the image's addresses may change.
class TBoardJob {
public:
    // A write of `image`, or (for none) a read.
    TBoardJob(TBoardConnection connection, std::optional<TConfigImage> image, TBoardTrust trust);

    [[nodiscard]] const TBoardConnection& Connection() const { return connection_; }
    [[nodiscard]] bool Writes() const { return image_.has_value(); }

    // The next run, or none once the job is done.
    [[nodiscard]] std::optional<TAvrdudeStep> Next() const;

    // Takes the end of the run Next() named: its exit code (none: it was ended as overdue), its
    // messages and its standard output. Throws EBoardError for a failure, which ends the job.
    void Finished(const TAvrdudeOutput& messages, std::optional<int> exitCode,
                  std::string_view output);

    // What the EEPROM held before the write, as avrdude read it (Intel HEX), once the write's run
    // has read it whole, also when the run then failed; else empty.
    [[nodiscard]] const std::string& Before() const { return before_; }

    // What the board holds, once the job is done.
    [[nodiscard]] const TConfigImage& Held() const { return held_; }

private:
    enum class TStage { Identify, Access, Done };

    TBoardConnection connection_;
    std::optional<TConfigImage> image_;
    TBoardTrust trust_;
    TStage stage_;
    std::string before_;
    TConfigImage held_{};
};

} // namespace vardel
