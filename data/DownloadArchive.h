#pragma once

#include <QString>

#include <cstdint>
#include <optional>

class DataDocument;

// Where every download the program makes is kept besides its data file
// (the herd store). The download procedures call it once the data file is
// written; a failure there never touches the file.
class DownloadArchive {
public:
    enum class Source { Cable, BaseStation };

    struct Download {
        const DataDocument& data; // as written to `path`
        QString path;             // the data file
        Source source = Source::Cable;
        // The PC's UTC time (seconds since 1970) when the logger's status
        // that went with the download was read.
        std::optional<std::int64_t> statusPcUtc;
    };

    struct Outcome {
        bool stored = false;
        // What the user is told: what was stored, or what went wrong and
        // that the data file is safe.
        QString message;
    };

    virtual ~DownloadArchive() = default;
    virtual Outcome archive(const Download& download) = 0;

protected:
    DownloadArchive() = default;
    DownloadArchive(const DownloadArchive&) = default;
    DownloadArchive& operator=(const DownloadArchive&) = default;
};
