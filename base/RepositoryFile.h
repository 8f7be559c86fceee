#pragma once

#include "data/DataDocument.h"
#include "logger/LoggerStatus.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <span>

class DataFolders;

// The file a base-station download of one implant and logger pair goes into,
// "Downloads/DldImpID12LogID34.bin": a data file (signature, the 72-byte
// status, the data) whose memory byte k lies at offset 81 + k. The used-memory
// field of its header is the stored count: the bytes held, which the next
// download of the pair resumes from.
//
// The file is kept resumable at every moment. A new file gets its signature
// and header (stored count 0) when it is made, and every stored chunk brings
// the count up to date, so a download cut off by a crash, a power loss or a
// killed program is resumed, never refused as a foreign file. The count
// stays one chunk behind what arrived: the last chunk is asked for again,
// since the logger may have written more into it since.
//
// A file is resumed only by the logging session it holds. Its header tells
// the session: the implant and logger, the logging start, and how much was
// stored. When the logger's status names another session (it was erased and
// logs anew, or the file holds another logger's data), the file is kept
// under a name with its session, "DldImpID12LogID34_2024-03-01_06h00m00s.bin"
// (its logging start), never overwriting anything, and a new file is begun.
class RepositoryFile {
public:
    static constexpr auto FolderName = "Downloads";
    static constexpr std::uint64_t DataOffset = 81;
    static constexpr std::uint64_t CountOffset = 9 + 20;

    enum class Opened {
        Resumed,     // an earlier download's file; the position is its stored count
        Created,     // a new file, position 0
        NewSession,  // the file held another logging session: it is kept as
                     // keptPath(), and a new file was made, position 0
        Unsupported, // a file of that name that is not a data file: left as it is
        NotKept,     // the file of another session could not be kept aside:
                     // left as it is, and no new file made
        Failed       // neither opened nor made
    };

    RepositoryFile(const DataFolders& folders, int implantId, int loggerId);

    // "DldImpID12LogID34.bin"
    static QString fileName(int implantId, int loggerId);
    [[nodiscard]] QString path() const { return m_path; }
    // Where the last open() kept the file of an earlier session.
    [[nodiscard]] QString keptPath() const { return m_keptPath; }

    // Whether a file whose header is `stored`, and which would be resumed
    // from `resumeFrom`, holds the logging session of the logger that sent
    // `status`: the same implant and logger, the same logging start, and at
    // least as much used memory as the file holds.
    static bool sameSession(const LoggerStatus& stored, std::uint32_t resumeFrom,
                            const LoggerStatus& status);
    // "DldImpID12LogID34_2024-03-01_06h00m00s.bin" for the file
    // "DldImpID12LogID34.bin" whose header is `stored`: its logging start, or
    // "_earlier" when the header holds no valid one.
    static QString sessionFileName(const QString& fileName, const LoggerStatus& stored);

    // Opens or makes the file for a download that received `status`, and
    // writes that status as its header with the stored count the download
    // starts from (`*position`).
    Opened open(const LoggerStatus& status, std::uint32_t* position);
    // Stores the chunk asked for at `offset` and sets the stored count to it.
    bool storeChunk(std::uint32_t offset, std::span<const std::uint8_t> chunk);
    // The finish: signature, `status` as header with `storedCount`, and the
    // document of header and stored data read back. Nothing when the file
    // cannot be opened or read.
    std::optional<DataDocument> finish(const LoggerStatus& status, std::uint32_t storedCount);
    // The header and the data the file counts, as they are, without writing:
    // what a download that lost its link kept. Nothing when the file cannot
    // be read.
    [[nodiscard]] std::optional<DataDocument> kept() const;

    // The status block with its used-memory field set to `count`.
    static std::array<std::uint8_t, LoggerStatus::Size> headerWithCount(const LoggerStatus& status,
                                                                        std::uint32_t count);

private:
    // Renames the file to its session's name (with "_2", "_3"... when that
    // is taken); false when it cannot.
    bool keepAside(const LoggerStatus& stored);

    QString m_path;
    QString m_keptPath;
};
