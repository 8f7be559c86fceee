#pragma once

#include "data/DataDocument.h"
#include "data/DownloadArchive.h"
#include "data/FileSystemAccess.h"
#include "link/DeviceContext.h"
#include "link/Exchange.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "data/PartialDataFile.h"
#include "logger/LoggerStatus.h"

#include <optional>

class ReadDataView;

// Downloads a logger's whole used memory over the cable into a data file in
// "ReadData", and hands the data to the document.
class ReadDataProcedure {
public:
    static constexpr std::size_t ReadChunk = 2000;
    static constexpr std::uint16_t IdleTicks = 20; // of 100 ms: 2 s without a byte
    static constexpr std::uint32_t TickMs = 100;
    // Bytes that never arrived are written as erased flash reads.
    static constexpr std::uint8_t MissingByte = 0xFF;
    static constexpr auto FolderName = "ReadData";
    // How often what has arrived is put on the disk while the dump runs.
    static constexpr std::int64_t CheckpointMs = 3000;

    // A data file takes whole blocks of its file system.
    static constexpr qint64 BlockSize = 4096;

    struct Hooks {
        // Asks to save unsaved data first; false when the user cancels.
        std::function<bool()> saveModified = [] { return true; };
        // Installs the downloaded data into the document, with the data file
        // that holds them; empty when none could be written (the data are
        // then unsaved).
        std::function<void(DataDocument, const QString& file)> installData = [](DataDocument,
                                                                                const QString&) {};
        // A file of the caller's choice instead of "ReadData/ImpID..LogID.._
        // <time>.bin". It is checked before anything is read, and when it
        // still cannot be written at the end the data go to ReadData. A
        // download that is not complete never replaces a file there: it is
        // kept beside it.
        QString targetPath;
        // The file system: free space, names, renames.
        std::shared_ptr<FileSystemAccess> files = std::make_shared<FileSystemAccess>();
        // Where a complete download goes once its file is written (the herd
        // store); none: nowhere.
        std::shared_ptr<DownloadArchive> archive;
    };

    ReadDataProcedure(DeviceContext context, ReadDataView& view, Hooks hooks);

    // The "Read data" button. True when a file was written (whole or not:
    // lastComplete() tells).
    bool readData();
    // The "Abort" button, pressed while the dump runs; pressed again while
    // the procedure waits for the rest of the dump, it stops the wait.
    void abort();

    [[nodiscard]] QString lastFilePath() const { return m_lastFile; }
    // Where the data go while the dump runs (renamed to the data file at the
    // end; kept under this name when that cannot be done).
    [[nodiscard]] QString lastPartialPath() const { return m_lastPartial; }
    // Every announced byte arrived (the last one may stay out: it is never
    // decoded), without an abort or a lost link.
    [[nodiscard]] bool lastComplete() const { return m_complete; }
    [[nodiscard]] std::uint32_t lastMissingBytes() const { return m_missing; }
    [[nodiscard]] std::uint64_t lastBytesRead() const { return m_bytesRead; }
    // What the logger was still to send when the last read ended: after an
    // Abort it sends the rest of its memory all the same, and the procedure
    // waits for it. 0 once it has finished.
    [[nodiscard]] std::uint64_t lastRestOfDump() const { return m_restOfDump; }
    // Whether the last download went into the archive; empty when it was
    // not handed to one.
    [[nodiscard]] std::optional<bool> lastStored() const { return m_stored; }

    // From this long on, the wait for the rest of a dump says that switching
    // the logger off and on ends it.
    static constexpr double LongRestSeconds = 180;
    // How often the wait looks whether the logger has finished: as a drain
    // does, a wait without a byte means it has.
    static constexpr std::uint32_t RestWaitMs = 100;
    // The texts of that wait: while it lasts, and when it was left with the
    // logger still sending.
    static QString restOfDumpText(std::uint64_t bytes);
    static QString stillSendingText(std::uint64_t bytes);

    // "ImpID12LogID7_2021-03-03_14h05m09s.bin"; with a number above 1
    // "ImpID12LogID7_2021-03-03_14h05m09s_2.bin", for when that is taken.
    static QString fileName(int implantId, int loggerId, const QDateTime& time, int number = 1);
    // "Cow12.bin" -> "Cow12-incomplete.bin" (or "Cow12-incomplete_2.bin"...):
    // where an incomplete download goes when Cow12.bin holds a file.
    static QString incompletePath(const QString& target, int number = 1);
    static QString summary(int loggerId, int implantId, float usedPercent);

private:
    // One download, from the status block to the file.
    struct Download {
        explicit Download(const LoggerStatus& loggerStatus);
        LoggerStatus status;
        std::uint32_t dataBytes; // N, as the status reports it
        QByteArray buffer;       // header, then N data bytes, 0xFF until they come
        std::size_t received;    // of the buffer, the header included
        PartialDataFile partial; // where they go while they come
        bool lost = false;
        bool aborted = false;
    };
    // Where the data file went, or why it did not.
    struct Placed {
        bool completed = false; // the partial file holds the whole download
        QString note;           // where an incomplete download went instead
        QString error;
        QString fallbackNote; // the chosen place failed; the data went to ReadData
    };

    // The phases of readData, in order.
    // The folder the data file goes to; empty (with the message shown) when
    // it cannot be written.
    QString targetFolder();
    // Identifies the logger and reads its status, shown in the dialog.
    std::optional<LoggerStatus> readStatus();
    // Refuses a logger that logs, a damaged size, a disk without room.
    bool mayDownload(const LoggerStatus& status, const QString& folder);
    // The dump, until every byte came, the logger fell silent, the user
    // aborted or the port went away.
    void dump(Download& download);
    // The file, the document and what the user is told.
    bool finish(Download& download);
    Placed placeFile(Download& download, const DataDocument& data);
    [[nodiscard]] QString notWrittenMessage(const Download& download, const Placed& placed) const;
    void reportShortfall(const Download& download, const QString& note);

    bool giveUp();
    // A path as messages show it.
    [[nodiscard]] QString shown(const QString& path) const;
    [[nodiscard]] QString cannotWrite(const QString& path) const;
    // The ReadData folder, made when missing; empty (with the message shown)
    // when no data file can be written into it.
    QString dataFolder();
    QString defaultFilePath(const LoggerStatus& status, int number = 1) const;
    // Creates the file the data go into while they come, under a name that
    // nothing holds.
    bool beginPartial(PartialDataFile& partial, const LoggerStatus& status,
                      const QByteArray& header, QString* error);
    // Renames the completed partial file to its data file name. Empty (with
    // the reason) when it cannot; `note` says where an incomplete download
    // went instead of the file asked for.
    QString place(const QString& partialPath, const LoggerStatus& status, QString* note,
                  QString* error);
    // Renames `from` to the first of name(1), name(2)... that nothing holds.
    // Empty (with the reason) when a rename fails.
    QString moveToFreeName(const QString& from, const std::function<QString(int)>& name,
                           QString* error);
    // Writes the data anew where downloads go, under a free name.
    QString saveToDataFolder(const LoggerStatus& status, const DataDocument& data);
    void waitForTheRestOfTheDump();
    // Hands the written download to the archive and says what came of it.
    void archive(const DataDocument& data, std::optional<std::int64_t> statusPcUtc);

    DeviceContext m_context;
    ReadDataView& m_view;
    Hooks m_hooks;
    Exchange m_exchange;
    QString m_lastFile;
    std::optional<std::int64_t> m_statusPcUtc;
    QString m_lastPartial;
    std::uint32_t m_missing = 0;
    std::uint64_t m_bytesRead = 0;
    bool m_abort = false;
    bool m_waitingForRest = false;
    bool m_stopWaiting = false;
    std::uint64_t m_restOfDump = 0;
    std::int64_t m_restSinceUs = 0; // when the dump stopped being read
    bool m_complete = false;
    std::optional<bool> m_stored;
};
