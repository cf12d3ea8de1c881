#include "FrontEnd.h"

namespace vardel {

std::string HowToVouch(TFrontEnd frontEnd) {
    switch (frontEnd) {
    case TFrontEnd::CommandLine:
        return "say so with --boot-loader-writes-eeprom";
    case TFrontEnd::Window:
        // The dialog asks right after the refused session, for the run that follows only.
        return "say so in the question that follows";
    case TFrontEnd::Page:
        break;
    }
    // The section's Write asks after the refused session, for the write that follows only.
    return "say so in the question that Write to board then asks";
}

std::string IspProgrammers(TFrontEnd frontEnd) {
    return frontEnd == TFrontEnd::CommandLine
               ? "(--programmer usbasp, or a second Arduino as ISP with --programmer stk500v1 "
                 "--baud 19200)"
               : "(Programmer: usbasp, or a second Arduino as ISP with Programmer: stk500v1 and "
                 "Baud rate: 19200)";
}

std::string HowToNameAvrdude(TFrontEnd frontEnd) {
    return frontEnd == TFrontEnd::CommandLine
               ? "name it with --avrdude PATH"
               : "name it in VARDEL_AVRDUDE when you start the window";
}

std::string HowToNameBackup(TFrontEnd frontEnd) {
    return frontEnd == TFrontEnd::CommandLine ? "name another file with --backup FILE"
                                              : "make room in the backups' folder";
}

std::string HowToRestoreWhole(TFrontEnd frontEnd, std::string_view backup) {
    switch (frontEnd) {
    case TFrontEnd::CommandLine:
        return "vardel-eep restore " + std::string(backup) + " --whole puts them back";
    case TFrontEnd::Window:
        return "Board \u2192 Restore a backup\u2026 puts them back from " + std::string(backup) +
               " with Restore every address\u2026";
    case TFrontEnd::Page:
        break;
    }
    return "Restore a backup, below, puts them back from " + std::string(backup) +
           " with Restore every address\u2026";
}

} // namespace vardel
