// What the page's board section calls of the core: the same pieces vardel-eep write and read
// use (the job's avrdude runs, what their messages say, the check of what the board holds), so
// that a write from the page is the command line's write.
#include "ShownImage.h"
#include "board/AvrdudeCommand.h"
#include "board/AvrdudeOutput.h"
#include "board/BoardError.h"
#include "board/BoardJob.h"
#include "config/HexReader.h"
#include "platform/ApplicationText.h"

#include <emscripten/bind.h>
#include <optional>
#include <utility>

namespace vardel::web {
namespace {

using emscripten::val;

// The port as messages name it: the page does not know the name of the port the user chose.
constexpr auto kChosenPort = "the chosen port";

TBoardConnection Connection(const val& choice) {
    TBoardConnection connection{choice["programmer"].as<std::string>(), kChosenPort,
                                choice["part"].as<std::string>(), std::nullopt};
    if (const val baud = choice["baud"]; !baud.isNull() && !baud.isUndefined()) {
        connection.Baud = baud.as<std::int32_t>();
    }
    return connection;
}

val Strings(const std::vector<std::string>& words) {
    val array = val::array();
    for (const auto& word : words) {
        array.call<void>("push", word);
    }
    return array;
}

// What avrdude's messages tell while it runs, for one run.
class TAvrdudeRun {
public:
    TAvrdudeRun(const val& choice, int bars)
        : connection_(Connection(choice))
        , output_(bars) {}

    void Add(const std::string& piece, double elapsedMilliseconds) {
        output_.Add(piece, Milliseconds(elapsedMilliseconds));
    }
    [[nodiscard]] double Progress() const { return output_.Progress(); }
    [[nodiscard]] bool Answered() const { return output_.BoardAnswered(); }
    [[nodiscard]] bool Overdue(double elapsedMilliseconds) const {
        return output_.Overdue(Milliseconds(elapsedMilliseconds));
    }
    // The message for a run that ended with the exit code, or (for null) was ended as overdue.
    [[nodiscard]] std::string FailureMessage(const val& exitCode) const {
        return ShownErrorText(output_.FailureMessage(connection_, ExitCode(exitCode)));
    }
    [[nodiscard]] const TAvrdudeOutput& Output() const { return output_; }

    // An exit code from the page, or none (null) for a run ended as overdue.
    static std::optional<int> ExitCode(const val& exitCode) {
        const bool overdue = exitCode.isNull() || exitCode.isUndefined();
        return overdue ? std::nullopt : std::optional(exitCode.as<int>());
    }

private:
    static std::chrono::milliseconds Milliseconds(double value) {
        return std::chrono::milliseconds(static_cast<std::int64_t>(value));
    }

    TBoardConnection connection_;
    TAvrdudeOutput output_;
};

// The avrdude runs of a write of the file's image, or (for an empty file) a read, in the order
// every tool runs them: the page starts each run that next() names, watched by an AvrdudeRun, and
// hands its end to finished().
class TPageBoardJob {
public:
    TPageBoardJob(const val& choice, const std::string& file, bool bootLoaderWritesEeprom)
        : job_(Connection(choice),
               file.empty() ? std::nullopt : std::optional(ReadConfigImage(file)),
               TBoardTrust{bootLoaderWritesEeprom,
                           "tick \"The boot loader writes EEPROM\" in this section"}) {}

    // {arguments, bars, writes} of the next run, or null once the job is done.
    [[nodiscard]] val Next() const {
        const auto step = job_.Next();
        if (!step) {
            return val::null();
        }
        val next = val::object();
        next.set("arguments", Strings(step->Arguments));
        next.set("bars", step->Bars);
        next.set("writes", step->Writes);
        return next;
    }

    // The end of the run next() named: {ok: true}, or {ok: false, message}, which ends the job.
    val Finished(const TAvrdudeRun& run, const val& exitCode, const std::string& output) {
        try {
            job_.Finished(run.Output(), TAvrdudeRun::ExitCode(exitCode), output);
            return Outcome(true, "message", "");
        } catch (const Exception& error) {
            return Outcome(false, "message", ShownErrorText(error.Message()));
        }
    }

    // What the EEPROM held before the write (Intel HEX), or "" when it was not read whole.
    [[nodiscard]] std::string Before() const { return job_.Before(); }

    // What the board holds, once the job is done, as the file viewer shows an image.
    [[nodiscard]] val Holds() const { return ShownImage(job_.Held()); }

private:
    TBoardJob job_;
};

// {ok: true, job} for the page (the page deletes the job when done), or {ok: false, message} for
// a choice or file it cannot take.
val BoardJob(const val& choice, const std::string& file, bool bootLoaderWritesEeprom) {
    try {
        TPageBoardJob job(choice, file, bootLoaderWritesEeprom);
        val outcome = Outcome(true, "message", "");
        outcome.set("job", val(std::move(job)));
        return outcome;
    } catch (const Exception& error) {
        return Outcome(false, "message", error.Message());
    }
}

} // namespace

EMSCRIPTEN_BINDINGS(vardel_board) {
    emscripten::class_<TAvrdudeRun>("AvrdudeRun")
        .constructor<val, int>()
        .function("add", &TAvrdudeRun::Add)
        .function("progress", &TAvrdudeRun::Progress)
        .function("answered", &TAvrdudeRun::Answered)
        .function("overdue", &TAvrdudeRun::Overdue)
        .function("failureMessage", &TAvrdudeRun::FailureMessage);
    emscripten::class_<TPageBoardJob>("BoardJob")
        .function("next", &TPageBoardJob::Next)
        .function("finished", &TPageBoardJob::Finished)
        .function("before", &TPageBoardJob::Before)
        .function("holds", &TPageBoardJob::Holds);
    emscripten::function("boardJob", &BoardJob);
    emscripten::constant("answerTimeout",
                         static_cast<double>(std::chrono::milliseconds(kAnswerTimeout).count()));
}

} // namespace vardel::web
