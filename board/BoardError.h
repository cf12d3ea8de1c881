#pragma once

#include "ProgrammerAnswer.h"
#include "platform/Exceptions.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vardel {

// A write or read of the board that failed, or a board whose EEPROM holds no configuration.
class EBoardError : public Exception {
public:
    using Exception::Exception;
};

// What a failed write leaves on the board.
enum class TBoardLeft {
    Untouched,   // nothing was written
    MayHoldPart, // the write had begun: what it held before is in the backup
};

// What a failed session had learnt of the board by then: whether it refused the boot loader that
// answered, that answer once the programmer had answered, and the whole EEPROM once it was read.
struct TFailureFacts {
    bool Refused = false;
    std::optional<TProgrammerAnswer> Answer;
    std::vector<std::uint8_t> Before;
};

// A session with the board that failed: its message, what the board holds now, where its backup
// is, and, for a boot loader refused only because its answer is not known, that answer: the user
// may say that it reads and writes EEPROM (TBoardTrust::VouchedAnswer).
class EBoardFailure : public EBoardError {
public:
    EBoardFailure(const std::string& message, TBoardLeft left, std::string backup = {},
                  std::optional<TProgrammerAnswer> unknownAnswer = std::nullopt)
        : EBoardError(message)
        , left_(left)
        , backup_(std::move(backup))
        , unknownAnswer_(std::move(unknownAnswer)) {}
    [[nodiscard]] TBoardLeft Left() const { return left_; }
    [[nodiscard]] const std::string& Backup() const { return backup_; }
    [[nodiscard]] const std::optional<TProgrammerAnswer>& UnknownAnswer() const {
        return unknownAnswer_;
    }
    [[nodiscard]] const TFailureFacts& Facts() const { return facts_; }
    EBoardFailure& WithFacts(TFailureFacts facts) {
        facts_ = std::move(facts);
        return *this;
    }

private:
    TBoardLeft left_;
    std::string backup_;
    std::optional<TProgrammerAnswer> unknownAnswer_;
    TFailureFacts facts_;
};

// A programmer, port, part or baud rate that cannot be handed to avrdude.
class EBoardSettingError : public Exception {
public:
    using Exception::Exception;
};

} // namespace vardel
