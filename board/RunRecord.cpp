/*
 * Fills a board's record from a finished or failed session and puts it into words. RecordWritten
 * and RecordFailed are the two ways a record gets its result, and ResultName and BoardLine read it
 * afterwards. The time text and the checksum are computed here from plain arithmetic.
 */
#include "RunRecord.h"

#include "ProgrammerAnswer.h"
#include "config/ImageText.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace vardel {
namespace {

// Days since 1970-01-01 of a civil date (proleptic Gregorian).
long DaysFromCivil(int year, int month, int day) {
    // Years are counted from March, which puts the leap day last. For 1970-01-01 the year becomes
    // 1969, with era 4, year 369 of it and day 306, and the sum less 719468 is 0.
    year -= month <= 2 ? 1 : 0;
    // Division truncates toward zero, so a negative year is shifted first: -1 gives era -1 and
    // year 399 of it.
    const int era = (year >= 0 ? year : year - 399) / 400;
    const int yearOfEra = year - era * 400;
    const int dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return static_cast<long>(era) * 146097 + dayOfEra - 719468;
}

long SecondsOf(const std::tm& time) {
    return DaysFromCivil(time.tm_year + 1900, time.tm_mon + 1, time.tm_mday) * 86400 +
           time.tm_hour * 3600L + time.tm_min * 60L + time.tm_sec;
}

// Needs at least as many bytes as the image has, since the copy does not check.
TConfigImage FirstBytes(const TEepromBytes& eeprom) {
    TConfigImage bytes{};
    std::copy_n(eeprom.begin(), bytes.size(), bytes.begin());
    return bytes;
}

} // namespace

void RecordWritten(TRunRecord& record, const TBoardOutcome& outcome) {
    record.Result = TBoardResult::Written;
    record.BootLoader = AnswerText(outcome.Answer);
    record.Before = FirstBytes(outcome.Before);
    record.EepromCrc32 = Crc32(outcome.After);
}

// A stop asked by the operator outranks a refusal. The message is set first because a plain
// EBoardError has nothing more to give.
void RecordFailed(TRunRecord& record, const EBoardError& failure, bool stopped) {
    record.Message = failure.Message();
    const auto* session = dynamic_cast<const EBoardFailure*>(&failure);
    if (session == nullptr) {
        record.Result = stopped ? TBoardResult::Stopped : TBoardResult::Failed;
        return;
    }
    const TFailureFacts& facts = session->Facts();
    record.Result = stopped         ? TBoardResult::Stopped
                    : facts.Refused ? TBoardResult::Refused
                                    : TBoardResult::Failed;
    record.Backup = session->Backup();
    record.BootLoader = facts.Answer ? AnswerText(*facts.Answer) : "";
    // Fewer bytes mean the EEPROM was not read, and Before then stays as it was.
    if (facts.Before.size() >= record.Image.size()) {
        record.Before = FirstBytes(facts.Before);
    }
}

std::string_view ResultName(TBoardResult result) {
    switch (result) {
    case TBoardResult::Written:
        return "written";
    case TBoardResult::Refused:
        return "refused";
    case TBoardResult::Stopped:
        return "stopped";
    case TBoardResult::Failed:
        break;
    }
    return "failed";
}

std::string BoardLine(const TRunRecord& record) {
    const std::string board = "board " + std::to_string(record.Sequence);
    if (record.Result != TBoardResult::Written) {
        return board + " " + std::string(ResultName(record.Result)) + ": " + record.Message;
    }
    std::array<char, 32> seconds{};
    (void)std::snprintf(seconds.data(), seconds.size(), "%.1f", record.Seconds);
    return board + ": written " + ConfigImageBytes(record.Image) + " in " + seconds.data() +
           " s, backup " + record.Backup;
}

std::string IsoTimeText(const std::tm& local, const std::tm& utc) {
    // Whole dates are compared, so midnight does no harm: 01:00 local against 23:00 UTC the day
    // before gives 120 minutes, written +02:00.
    const long offset = (SecondsOf(local) - SecondsOf(utc)) / 60;
    // The sign is printed separately, so -210 minutes becomes 210 here and then -03:30.
    const int minutes = static_cast<int>(std::labs(offset) % (24L * 60));
    std::array<char, 96> text{};
    (void)std::snprintf(text.data(), text.size(), "%04d-%02d-%02dT%02d:%02d:%02d%c%02d:%02d",
                        local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                        local.tm_min, local.tm_sec, offset < 0 ? '-' : '+', minutes / 60,
                        minutes % 60);
    return text.data();
}

std::uint32_t Crc32(std::span<const std::uint8_t> bytes) {
    std::uint32_t crc = 0xFFFFFFFFU;
    for (const std::uint8_t byte : bytes) {
        crc ^= byte;
        for (int bit = 0; bit < 8; ++bit) {
            // Subtracting the low bit from 0 gives a mask of all ones or all zeros, so the
            // polynomial is applied only when that bit is set, without a branch.
            crc = (crc >> 1U) ^ (0xEDB88320U & (0U - (crc & 1U)));
        }
    }
    // With no bytes the start value is inverted straight away, which gives 0.
    return ~crc;
}

} // namespace vardel
