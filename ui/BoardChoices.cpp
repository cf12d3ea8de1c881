/*
 * Keeps the Board dialog's choices and the messages toggle in the user's settings, each load or
 * save through a short-lived settings object that has already entered its group.
 */
#include "BoardChoices.h"

#include <QSettings>

namespace vardel {
namespace {

constexpr auto kProgrammer = "Programmer";
constexpr auto kPort = "Port";
constexpr auto kPart = "Part";
constexpr auto kBaud = "Baud";
constexpr auto kMessagesShown = "MessagesShown";

// The group the choices are kept in.
class TBoardSettings : public QSettings {
public:
    TBoardSettings()
        : QSettings("Vardel", "Vardel Configurator") {
        beginGroup("Board");
    }
};

} // namespace

TBoardChoices LoadBoardChoices() {
    const TBoardSettings settings;
    // The braces fill TBoardChoices by position, so this order must follow the order of its
    // fields. A key with nothing stored gives an invalid QVariant, which toString turns into an
    // empty string.
    return {settings.value(kProgrammer).toString(), settings.value(kPort).toString(),
            settings.value(kPart).toString(), settings.value(kBaud).toString()};
}

void SaveBoardChoices(const TBoardChoices& choices) {
    TBoardSettings settings;
    settings.setValue(kProgrammer, choices.Programmer);
    settings.setValue(kPort, choices.Port);
    settings.setValue(kPart, choices.Part);
    settings.setValue(kBaud, choices.Baud);
}

bool LoadMessagesShown() {
    return TBoardSettings().value(kMessagesShown, false).toBool();
}

void SaveMessagesShown(bool shown) {
    TBoardSettings().setValue(kMessagesShown, shown);
}

} // namespace vardel
