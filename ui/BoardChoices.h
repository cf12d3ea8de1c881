#pragma once

#include <QString>

namespace vardel {

// What the user last chose in the Board dialog: the user's own settings, kept between runs and
// apart from the form's. What the boot loader does is asked afresh each time it matters, never
// kept.
struct TBoardChoices {
    QString Programmer; // avrdude's id
    QString Port;
    QString Part; // avrdude's id; empty until one is chosen
    QString Baud; // as typed; empty for the programmer's own
};

// The choices kept in QSettings("Vardel", "Vardel Configurator"), group "Board"; empty ones where
// none are kept.
TBoardChoices LoadBoardChoices();
void SaveBoardChoices(const TBoardChoices& choices);

// Whether avrdude's messages were last shown, in the same group.
bool LoadMessagesShown();
void SaveMessagesShown(bool shown);

} // namespace vardel
