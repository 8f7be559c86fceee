#pragma once

#include "data/CivilTime.h"

#include <QString>

#include <cstdint>
#include <filesystem>
#include <span>

class DataDocument;
class QIODevice;

// The two comma-separated files written beside a saved data file: one line
// per record ("...BT.csv") and one line per heart-rate group ("...HB.csv").
// Written with a formatter of its own rather than printf, for speed; the
// output is byte for byte what the printf formats give.
class CsvExport {
public:
    static constexpr auto RecordHeader =
        "Id,Date,BodyTemp,CollarTemp,Activity,DurHeadDown,ChangesHeadPos\r\n";
    static constexpr auto GroupHeader = "Id,Date,\r\n";

    // Cow12.bin -> Cow12BT.csv / Cow12HB.csv. Only the file name's own last
    // dot counts (never one in a folder name); a name without an extension
    // gets the suffix appended. `kind` is "BT" or "HB".
    static QString exportPath(const QString& dataPath, const QString& kind);

    // Writes both files as one (FileSetReplacement): the earlier pair is
    // replaced only once both are complete, and a kill at any moment leaves
    // the earlier pair or the new one. False, with the message for the user,
    // when one cannot be written; the earlier pair then stays.
    static bool write(const DataDocument& document, const QString& recordPath,
                      const QString& groupPath, CivilTime pcClock, QString* error = nullptr);
    // The same for names the platform gives as bytes (not always UTF-8).
    static bool write(const DataDocument& document, const std::filesystem::path& recordPath,
                      const std::filesystem::path& groupPath, CivilTime pcClock,
                      QString* error = nullptr);
    // Save: the data file and its two CSV files beside it, replaced as one.
    static bool save(const QString& dataPath, const DataDocument& document, CivilTime pcClock,
                     QString* error = nullptr);

    // The record file's lines for the records dated from `from` to `to`
    // (seconds, both included), with its header and its end: the whole range
    // gives the record file byte for byte.
    static bool writeRecords(const DataDocument& document, const QString& path, CivilTime pcClock,
                             std::int64_t from, std::int64_t to, QString* error = nullptr);
    // The heart-rate file's lines for the groups dated from `from` to `to`,
    // in the same way: the whole range gives the heart-rate file.
    static bool writeGroups(const DataDocument& document, const QString& path, CivilTime pcClock,
                            std::int64_t from, std::int64_t to, QString* error = nullptr);

    // "%3.2f" of raw / 256 as printf writes it; returns the characters written
    // (at most 8).
    static std::size_t formatTemperature(std::int16_t raw, char* out);
    // The same as text: "38.50".
    static QString temperatureText(std::int16_t raw);

    // "Error: Can not write the export file <path>!"
    static QString failureMessage(const QString& path);

private:
    // Both files' lines; -1 when both were written, else which one failed
    // (0 records, 1 groups).
    static int writeContents(const DataDocument& document, QIODevice& records, QIODevice& groups,
                             CivilTime pcClock);
};
