#include "BoardJob.h"

#include "AvrdudeCommand.h"
#include "BoardError.h"

#include <utility>

namespace vardel {

TBoardJob::TBoardJob(TBoardConnection connection, std::optional<TConfigImage> image,
                     TBoardTrust trust)
    : connection_(std::move(connection))
    , image_(image)
    , trust_(std::move(trust))
    , stage_(MayBeBootLoader(connection_) ? TStage::Identify : TStage::Access) {
    CheckConnection(connection_);
}

std::optional<TAvrdudeStep> TBoardJob::Next() const {
    switch (stage_) {
    case TStage::Identify:
        return TAvrdudeStep{AvrdudeIdentifyArguments(connection_), kIdentifyProgressBars, false};
    case TStage::Access:
        if (image_) {
            return TAvrdudeStep{AvrdudeWriteArguments(connection_, *image_), kWriteProgressBars,
                                true};
        }
        return TAvrdudeStep{AvrdudeReadArguments(connection_), kReadProgressBars, false};
    case TStage::Done:
        break;
    }
    return std::nullopt;
}

void TBoardJob::Finished(const TAvrdudeOutput& messages, std::optional<int> exitCode,
                         std::string_view output) {
    const TStage stage = stage_;
    stage_ = TStage::Done;
    TEepromReads reads;
    if (stage == TStage::Access && image_) {
        reads = SplitEepromReads(output);
        before_ = reads.Before;
    }
    if (exitCode != 0) {
        throw EBoardError(messages.FailureMessage(connection_, exitCode));
    }
    switch (stage) {
    case TStage::Identify:
        CheckBootLoader(messages.Text(), connection_,
                        image_ ? TBoardAccess::Write : TBoardAccess::Read,
                        trust_.BootLoaderWritesEeprom, trust_.HowToSay);
        stage_ = TStage::Access;
        break;
    case TStage::Access:
        held_ = image_ ? CheckWrittenEeprom(reads, *image_) : BoardImage(output);
        break;
    case TStage::Done:
        throw EBoardError("the job is already done");
    }
}

} // namespace vardel
