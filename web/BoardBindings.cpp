// What the page's board section calls of the core: the same pieces vardel-eep write and read
// use (avrdude's arguments, what its messages say, the check of what the board holds), so that a
// write from the page is the command line's write.
#include "ShownImage.h"
#include "board/AvrdudeCommand.h"
#include "board/AvrdudeOutput.h"
#include "board/BoardError.h"
#include "board/ReadBack.h"
#include "config/HexReader.h"
#include "platform/ApplicationText.h"

#include <emscripten/bind.h>
#include <optional>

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

// avrdude's arguments for a write of the file's image, or a read: {ok: true, arguments, bars}, or
// {ok: false, message} for a choice avrdude cannot be given.
val BoardArguments(const val& choice, const std::string& file) {
    try {
        const TBoardConnection connection = Connection(choice);
        CheckConnection(connection);
        val outcome = Outcome(true, "file", file);
        if (file.empty()) {
            outcome.set("arguments", Strings(AvrdudeReadArguments(connection)));
            outcome.set("bars", kReadProgressBars);
        } else {
            outcome.set("arguments",
                        Strings(AvrdudeWriteArguments(connection, ReadConfigImage(file))));
            outcome.set("bars", kWriteProgressBars);
        }
        return outcome;
    } catch (const Exception& error) {
        return Outcome(false, "message", error.Message());
    }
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
        const bool overdue = exitCode.isNull() || exitCode.isUndefined();
        const std::optional<int> code = overdue ? std::nullopt : std::optional(exitCode.as<int>());
        return ShownErrorText(output_.FailureMessage(connection_, code));
    }

private:
    static std::chrono::milliseconds Milliseconds(double value) {
        return std::chrono::milliseconds(static_cast<std::int64_t>(value));
    }

    TBoardConnection connection_;
    TAvrdudeOutput output_;
};

// What the board holds, from avrdude's read-back, checked against the file written (none for a
// read): the image as the file viewer shows one, or {ok: false, message}.
val BoardHolds(const std::string& readBack, const std::string& written) {
    try {
        const TConfigImage held = BoardImage(readBack);
        if (!written.empty()) {
            CheckReadBack(ReadConfigImage(written), held);
        }
        return ShownImage(held);
    } catch (const Exception& error) {
        return Outcome(false, "message", ShownErrorText(error.Message()));
    }
}

} // namespace

EMSCRIPTEN_BINDINGS(vardel_board) {
    emscripten::function("boardArguments", &BoardArguments);
    emscripten::function("boardHolds", &BoardHolds);
    emscripten::class_<TAvrdudeRun>("AvrdudeRun")
        .constructor<val, int>()
        .function("add", &TAvrdudeRun::Add)
        .function("progress", &TAvrdudeRun::Progress)
        .function("answered", &TAvrdudeRun::Answered)
        .function("overdue", &TAvrdudeRun::Overdue)
        .function("failureMessage", &TAvrdudeRun::FailureMessage);
    emscripten::constant("answerTimeout",
                         static_cast<double>(std::chrono::milliseconds(kAnswerTimeout).count()));
}

} // namespace vardel::web
