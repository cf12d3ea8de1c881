#pragma once

#include <QString>

namespace vardel {

// What the user last chose in the Board dialog: the user's own settings, kept between runs and
// apart from the form's.
struct TBoardChoices {
    QString Programmer; // avrdude's id
    QString Port;
    QString Part; // avrdude's id; empty until one is chosen
    QString Baud; // as typed; empty for the programmer's own
    bool BootLoaderWritesEeprom = false;
};

// The choices kept in QSettings("Vardel", "Vardel Configurator"), group "Board"; empty ones where
// none are kept.
TBoardChoices LoadBoardChoices();
void SaveBoardChoices(const TBoardChoices& choices);

} // namespace vardel
