#include "data/ReadDataProcedure.h"
#include <QCoreApplication>

#include "data/DataFile.h"
#include "data/PartialDataFile.h"
#include "data/ReadDataView.h"
#include "data/TransferText.h"
#include "link/CommandCode.h"
#include "link/DeviceLink.h"
#include "link/Pump.h"
#include "link/UserPrompts.h"
#include "logger/DataFolders.h"
#include "logger/KnownLoggers.h"
#include "logger/LoggerCommands.h"
#include "logger/LoggerStatus.h"
#include "logger/TextLog.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryFile>

#include <algorithm>
#include <cstring>

ReadDataProcedure::ReadDataProcedure(DeviceContext context, ReadDataView& view, Hooks hooks)
    : m_context(std::move(context)), m_view(view), m_hooks(std::move(hooks)),
      m_exchange(m_context.link, m_context.pump, m_context.prompts)
{}

namespace {

// Names tried before giving up: far more downloads of one logger in one
// second than anyone makes.
constexpr int MaxNameNumber = 9999;

} // namespace

QString ReadDataProcedure::shown(const QString& path) const
{
    return QDir::toNativeSeparators(m_context.folders.shown(path));
}

QString ReadDataProcedure::cannotWrite(const QString& path) const
{
    return QCoreApplication::translate("ReadDataProcedure",
                                       "Error: Can not write the data file %1!")
        .arg(shown(path));
}

QString ReadDataProcedure::fileName(int implantId, int loggerId, const QDateTime& time, int number)
{
    return QStringLiteral("ImpID%1LogID%2_").arg(implantId).arg(loggerId) +
           TextLog::timeStamp(time) + (number > 1 ? QStringLiteral("_%1").arg(number) : QString()) +
           QStringLiteral(".bin");
}

QString ReadDataProcedure::incompletePath(const QString& target, int number)
{
    const QString name = QFileInfo(target).fileName();
    const QString folder = target.left(target.size() - name.size());
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString base = dot > 0 ? name.left(dot) : name;
    const QString extension = dot > 0 ? name.mid(dot) : QString();
    return folder + base + QStringLiteral("-incomplete") +
           (number > 1 ? QStringLiteral("_%1").arg(number) : QString()) + extension;
}

QString ReadDataProcedure::summary(int loggerId, int implantId, float usedPercent)
{
    return QString::asprintf(
        "Logger ID: \t%i\nImplant ID: \t%i\nUsed Memory: \t%f %%\n\nDisplayed data "
        "contains only the first datasets fitting into the window!\r\n",
        loggerId, implantId, static_cast<double>(usedPercent));
}

void ReadDataProcedure::archive(const DataDocument& data, std::optional<std::int64_t> statusPcUtc)
{
    if (!m_hooks.archive)
        return;
    if (!m_complete) {
        // Its missing bytes are written as erased memory, which a later
        // whole download of the session would contradict.
        m_view.showStored(
            QCoreApplication::translate(
                "ReadDataProcedure",
                "The download is not complete: it was not stored in the herd. Its file is kept."),
            false);
        return;
    }
    const DownloadArchive::Outcome outcome =
        m_hooks.archive->archive({data, m_lastFile, DownloadArchive::Source::Cable, statusPcUtc});
    m_view.showStored(outcome.message, outcome.stored);
    m_stored = outcome.stored;
    if (!outcome.stored)
        m_context.prompts.showMessage(outcome.message);
}

void ReadDataProcedure::abort()
{
    if (m_waitingForRest)
        m_stopWaiting = true;
    else
        m_abort = true;
}

namespace {

double lineSeconds(std::uint64_t bytes)
{
    return static_cast<double>(bytes) / DeviceLink::LineBytesPerSecond;
}

} // namespace

QString ReadDataProcedure::restOfDumpText(std::uint64_t bytes)
{
    const double seconds = lineSeconds(bytes);
    QString text = QCoreApplication::translate("ReadDataProcedure",
                                               "After the Abort the logger goes on sending the "
                                               "rest of its memory: %1 bytes, about %2 at 57600 "
                                               "baud.")
                       .arg(bytes)
                       .arg(TransferText::duration(seconds));
    if (seconds >= LongRestSeconds)
        text += QCoreApplication::translate("ReadDataProcedure",
                                            " That is more than a few minutes: switching the "
                                            "logger off and on ends it at once.");
    return text +
           QCoreApplication::translate("ReadDataProcedure", " Waiting until it has finished...");
}

QString ReadDataProcedure::stillSendingText(std::uint64_t bytes)
{
    return QCoreApplication::translate(
               "ReadDataProcedure",
               "The logger is still sending the rest of its memory for about %1 and answers no "
               "command until then. Switching the logger off and on ends it.")
        .arg(TransferText::duration(lineSeconds(bytes)));
}

// After an Abort the logger goes on sending the rest of its memory: no
// command stops it, and it answers none until it is done. The line is read
// away while that lasts, so that the next command finds it quiet; "Abort"
// (Ctrl-C) again stops the wait, and a logger that sends on for much longer
// than its memory can take is not waited for.
void ReadDataProcedure::waitForTheRestOfTheDump()
{
    if (m_restOfDump == 0 || m_exchange.linkLost())
        return;
    // The logger sends at the line rate from where the dump stopped being
    // read; what it still has to send is counted from then, whatever waited
    // in between (a message, the port's buffer).
    const std::int64_t doneUs =
        m_restSinceUs + static_cast<std::int64_t>(lineSeconds(m_restOfDump) * 1e6);
    auto bytesLeft = [this, doneUs] {
        const std::int64_t leftUs = doneUs - m_context.pump.nowUs();
        return leftUs > 0
                   ? static_cast<std::uint64_t>(leftUs) * DeviceLink::LineBytesPerSecond / 1'000'000
                   : 0;
    };
    m_waitingForRest = true;
    m_stopWaiting = false;
    m_view.setBusy(true);
    m_view.setAbortEnabled(true);
    // A logger that sends on much longer than its memory can take is a
    // device that never goes quiet: it is not waited for.
    const std::int64_t giveUpUs =
        doneUs + static_cast<std::int64_t>((lineSeconds(m_restOfDump) * 0.5 + 10) * 1e6);
    std::vector<std::uint8_t> chunk(ReadChunk);
    std::int64_t nextTextUs = m_context.pump.nowUs();
    bool finished = false;
    for (;;) {
        if (m_context.pump.nowUs() >= nextTextUs) {
            m_view.showRestOfDump(restOfDumpText(bytesLeft()), true);
            nextTextUs += 1'000'000;
        }
        m_exchange.pumpWait(RestWaitMs);
        if (m_stopWaiting || m_exchange.linkLost())
            break;
        if (m_context.link.read(chunk) == 0) {
            finished = true; // quiet: it has sent all
            break;
        }
        if (m_context.pump.nowUs() >= giveUpUs)
            break;
    }
    m_waitingForRest = false;
    m_restOfDump = finished || m_exchange.linkLost() ? 0 : std::max<std::uint64_t>(bytesLeft(), 1);
    m_view.showRestOfDump(m_restOfDump > 0 ? stillSendingText(m_restOfDump) : QString(), false);
    m_view.setAbortEnabled(false);
    m_view.setBusy(false);
}

bool ReadDataProcedure::giveUp()
{
    m_view.setAbortEnabled(false);
    m_view.setBusy(false);
    return false;
}

QString ReadDataProcedure::dataFolder()
{
    const QString name = QString::fromLatin1(FolderName);
    const QString folder = m_context.folders.folder(name);
    if (!folder.isEmpty()) {
        // Ask by writing: a folder that is there may still refuse files.
        QTemporaryFile probe(QDir(folder).filePath(QStringLiteral(".harvane-write-test-XXXXXX")));
        if (probe.open())
            return folder;
    }
    m_context.prompts.showMessage(
        QCoreApplication::translate("ReadDataProcedure",
                                    "Error: Can not write data files into the folder %1!")
            .arg(shown(folder.isEmpty() ? QDir(m_context.folders.root()).filePath(name) : folder)));
    return {};
}

QString ReadDataProcedure::defaultFilePath(const LoggerStatus& status, int number) const
{
    const QString name = QString::fromLatin1(FolderName);
    const QString folder = m_context.folders.folder(name);
    return QDir(folder.isEmpty() ? QDir(m_context.folders.root()).filePath(name) : folder)
        .filePath(fileName(status.implantId(), status.loggerId(), m_context.pump.currentDateTime(),
                           number));
}

bool ReadDataProcedure::beginPartial(PartialDataFile& partial, const LoggerStatus& status,
                                     const QByteArray& header, QString* error)
{
    FileSystemAccess& files = *m_hooks.files;
    QString path;
    for (int number = 1; number <= MaxNameNumber; ++number) {
        // Two downloads in the same second, or one beside what a killed
        // download left: each its own file, and none is truncated.
        path = m_hooks.targetPath.isEmpty()
                   ? PartialDataFile::pathFor(defaultFilePath(status, number))
                   : PartialDataFile::pathFor(m_hooks.targetPath, number);
        if (files.exists(path))
            continue;
        if (partial.begin(path, header))
            return true;
        if (!files.exists(path))
            break;
    }
    *error = cannotWrite(path);
    if (!partial.errorString().isEmpty())
        *error += QStringLiteral("\n") + partial.errorString();
    return false;
}

QString ReadDataProcedure::moveToFreeName(const QString& from,
                                          const std::function<QString(int)>& name, QString* error)
{
    for (int number = 1; number <= MaxNameNumber; ++number) {
        const QString path = name(number);
        switch (m_hooks.files->move(from, path, false)) {
        case FileSystemAccess::MoveResult::Moved:
            return path;
        case FileSystemAccess::MoveResult::Taken:
            continue;
        case FileSystemAccess::MoveResult::Failed:
            *error = cannotWrite(path);
            return {};
        }
    }
    *error = cannotWrite(name(1));
    return {};
}

QString ReadDataProcedure::place(const QString& partialPath, const LoggerStatus& status,
                                 QString* note, QString* error)
{
    if (m_hooks.targetPath.isEmpty()) {
        // Named at the end of the dump, and never over a data file that is
        // there: the same logger read twice in one second (or in the hour
        // that the clock goes back in autumn) gets "_2".
        return moveToFreeName(
            partialPath, [&](int number) { return defaultFilePath(status, number); }, error);
    }
    const QString target = m_hooks.targetPath;
    FileSystemAccess& files = *m_hooks.files;
    // What -o asks for: only a whole download replaces a file there.
    const auto move = files.move(partialPath, target, m_complete);
    if (move == FileSystemAccess::MoveResult::Moved)
        return target;
    if (move == FileSystemAccess::MoveResult::Failed) {
        *error = cannotWrite(target);
        return {};
    }
    // An incomplete download is kept beside the file that is there.
    const QString beside = moveToFreeName(
        partialPath, [&target](int number) { return incompletePath(target, number); }, error);
    if (!beside.isEmpty())
        *note = QCoreApplication::translate(
                    "ReadDataProcedure",
                    "%1 holds an earlier file and was not replaced by this incomplete "
                    "download; the download is in %2.")
                    .arg(shown(target), shown(beside));
    return beside;
}

QString ReadDataProcedure::saveToDataFolder(const LoggerStatus& status, const DataDocument& data)
{
    if (m_context.folders.folder(QString::fromLatin1(FolderName)).isEmpty())
        return {};
    for (int number = 1; number <= MaxNameNumber; ++number) {
        const QString path = defaultFilePath(status, number);
        if (m_hooks.files->exists(path) || m_hooks.files->exists(PartialDataFile::pathFor(path)))
            continue;
        return DataFile::save(path, data) ? path : QString();
    }
    return {};
}

bool ReadDataProcedure::readData()
{
    m_lastFile.clear();
    m_lastPartial.clear();
    m_missing = 0;
    m_bytesRead = 0;
    m_abort = false;
    m_complete = false;
    m_restOfDump = 0;
    m_stored.reset();
    // However the read ends, a logger told to stop is waited for last.
    const auto waitAfterAbort = qScopeGuard([this] { waitForTheRestOfTheDump(); });
    m_view.setBusy(true);
    m_view.showFileWritten({});
    m_view.showStored({}, false);
    if (!m_hooks.saveModified())
        return giveUp();
    if (!m_context.link.isOpen()) {
        m_context.prompts.showMessage(
            QCoreApplication::translate("ReadDataProcedure", "Please choose a COM port first!"));
        return giveUp();
    }
    const QString folder = targetFolder();
    if (folder.isEmpty())
        return giveUp();
    const std::optional<LoggerStatus> status = readStatus();
    if (!status || !mayDownload(*status, folder))
        return giveUp();
    m_exchange.drainInput(200, 32);

    // What arrives is kept on the disk as it comes, so that a crash or a
    // power loss hours into a full memory keeps those hours.
    Download download(*status);
    {
        QString error;
        if (!beginPartial(download.partial, *status, download.buffer.left(DataDocument::HeaderSize),
                          &error)) {
            m_context.prompts.showMessage(error);
            return giveUp();
        }
    }
    m_lastPartial = download.partial.path();
    dump(download);
    return finish(download);
}

ReadDataProcedure::Download::Download(const LoggerStatus& loggerStatus)
    : status(loggerStatus), dataBytes(loggerStatus.usedMemoryBytes()),
      buffer(static_cast<qsizetype>(DataDocument::HeaderSize + dataBytes),
             static_cast<char>(MissingByte)),
      received(DataDocument::HeaderSize)
{
    std::memcpy(buffer.data(), status.bytes().data(), DataDocument::HeaderSize);
}

QString ReadDataProcedure::targetFolder()
{
    // A full memory takes hours at the line rate: a place that cannot be
    // written is found out now, not after the download.
    if (m_hooks.targetPath.isEmpty())
        return dataFolder();
    QString error;
    if (!DataFile::checkWritable(m_hooks.targetPath, &error)) {
        m_context.prompts.showMessage(error);
        return {};
    }
    return QFileInfo(m_hooks.targetPath).absolutePath();
}

std::optional<LoggerStatus> ReadDataProcedure::readStatus()
{
    if (m_exchange.identify(DeviceKind::Logger) != IdentifyResult::Identified)
        return std::nullopt;
    const auto reply = LoggerCommands(m_exchange).readStatus(32);
    if (reply.empty()) {
        m_context.prompts.showMessage(Exchange::noCommunicationMessage(DeviceKind::Logger));
        return std::nullopt;
    }
    const LoggerStatus status(reply);
    // The PC's time at the status read: with the logger's clock in the
    // status, the clock offset of this download.
    m_statusPcUtc = m_context.pump.currentDateTime().toSecsSinceEpoch();
    const KnownLoggers known(m_context.folders);
    const bool listed = known.record(status, m_context.pump.currentDateTime());
    const std::uint32_t n = status.usedMemoryBytes();
    m_view.setProgressRange(n);
    m_view.showProgress(0, 0, n, 0);
    m_view.showSummary(summary(status.loggerId(), status.implantId(), status.usedMemoryPercent()));
    m_view.showNote(listed ? QString() : known.failureNote());
    return status;
}

bool ReadDataProcedure::mayDownload(const LoggerStatus& status, const QString& folder)
{
    if (status.loggingOn()) {
        m_context.prompts.showMessage(QCoreApplication::translate(
            "ReadDataProcedure", "Please turn off logging before reading data!"));
        return false;
    }
    const std::uint32_t n = status.usedMemoryBytes();
    if (const QString refusal = DataFile::refusedDataSize(n); !refusal.isEmpty()) {
        m_context.prompts.showMessage(refusal);
        return false;
    }
    // The data file is the only copy the download makes on the disk: it has
    // to fit before the logger starts sending, not hours later.
    const qint64 fileBytes = static_cast<qint64>(DataFile::SignatureSize) +
                             static_cast<qint64>(DataDocument::HeaderSize) + n;
    const qint64 needed = (fileBytes + BlockSize - 1) / BlockSize * BlockSize;
    const std::optional<qint64> available = m_hooks.files->availableBytes(folder);
    if (available && *available < needed) {
        m_context.prompts.showMessage(
            QCoreApplication::translate(
                "ReadDataProcedure",
                "There is not enough free space for the data: the data file needs %1 bytes, and "
                "%2 has %3 bytes free. The download was not started.")
                .arg(fileBytes)
                .arg(shown(folder))
                .arg(*available));
        return false;
    }
    return true;
}

void ReadDataProcedure::dump(Download& download)
{
    const std::uint32_t n = download.dataBytes;
    const std::size_t full = download.buffer.size();
    std::int64_t nextCheckpointMs = m_context.pump.nowMs() + CheckpointMs;
    m_exchange.write({CommandCode::DumpMemory});
    m_exchange.pumpWait(1);
    std::uint16_t idle = IdleTicks;
    const auto timer = m_context.pump.createTimer([&idle] {
        if (idle > 0)
            --idle;
    });
    timer->start(TickMs);
    m_view.setAbortEnabled(true);

    const std::int64_t startUs = m_context.pump.nowUs();
    std::vector<std::uint8_t> chunk(ReadChunk);
    std::size_t lastRead = 0;
    do {
        m_exchange.pumpWait(1);
        if (m_exchange.linkLost()) {
            download.lost = true;
            break;
        }
        lastRead = m_context.link.read(chunk);
        const std::size_t fits = std::min(lastRead, full - download.received);
        if (fits > 0) {
            std::memcpy(download.buffer.data() + download.received, chunk.data(), fits);
            download.partial.append(download.buffer.constData() + download.received, fits);
            download.received += fits;
            idle = IdleTicks;
        }
        if (m_context.pump.nowMs() >= nextCheckpointMs) {
            download.partial.checkpoint();
            nextCheckpointMs = m_context.pump.nowMs() + CheckpointMs;
        }
        m_bytesRead += lastRead;
        const auto stored =
            static_cast<std::uint32_t>(download.received - DataDocument::HeaderSize);
        const double elapsed = static_cast<double>(m_context.pump.nowUs() - startUs) / 1e6;
        m_view.showProgress(m_bytesRead, stored, n, elapsed > 0.5 ? stored / elapsed : 0.0);
    } while ((download.received < full - 1 || lastRead > 0) && idle != 0 && !m_abort);
    m_view.setAbortEnabled(false);
    timer->stop();
    m_view.endProgress();

    download.aborted = m_abort;
    if (download.aborted && !download.lost) {
        m_restOfDump = n > m_bytesRead ? n - m_bytesRead : 0;
        m_restSinceUs = m_context.pump.nowUs();
    }
    m_missing = static_cast<std::uint32_t>(full - download.received);
    // The last data byte is allowed to stay out; more than that did not arrive.
    m_complete = !download.aborted && !download.lost && m_missing <= 1;
}

bool ReadDataProcedure::finish(Download& download)
{
    const DataDocument data(download.buffer);
    const Placed placed = placeFile(download, data);
    m_view.setBusy(false);
    // The data go to the document even when no file could be written: they
    // can still be saved elsewhere.
    m_hooks.installData(data, m_lastFile);
    if (m_lastFile.isEmpty()) {
        m_context.prompts.showMessage(notWrittenMessage(download, placed));
        return false;
    }
    m_view.showFileWritten(m_lastFile);
    archive(data, m_statusPcUtc);
    if (!placed.fallbackNote.isEmpty())
        m_context.prompts.showMessage(placed.fallbackNote);
    reportShortfall(download, placed.note);
    return true;
}

ReadDataProcedure::Placed ReadDataProcedure::placeFile(Download& download, const DataDocument& data)
{
    // The file is completed where it is and renamed: never copied.
    Placed placed;
    PartialDataFile& partial = download.partial;
    placed.completed = partial.complete(download.dataBytes, MissingByte);
    if (placed.completed) {
        m_lastFile = place(partial.path(), download.status, &placed.note, &placed.error);
    } else {
        placed.error = cannotWrite(m_hooks.targetPath.isEmpty() ? defaultFilePath(download.status)
                                                                : m_hooks.targetPath);
        if (!partial.errorString().isEmpty())
            placed.error += QStringLiteral(" (%1)").arg(partial.errorString());
    }
    if (m_lastFile.isEmpty() && !m_hooks.targetPath.isEmpty()) {
        // The chosen place failed after all: keep the download where
        // downloads go anyway rather than lose it.
        const QString fallback = saveToDataFolder(download.status, data);
        if (!fallback.isEmpty()) {
            placed.fallbackNote = QCoreApplication::translate(
                                      "ReadDataProcedure", "%1\nThe data were saved to %2 instead.")
                                      .arg(placed.error, shown(fallback));
            m_lastFile = fallback;
        }
    }
    return placed;
}

QString ReadDataProcedure::notWrittenMessage(const Download& download, const Placed& placed) const
{
    const PartialDataFile& partial = download.partial;
    QString error = placed.error;
    if (!m_hooks.files->exists(partial.path()))
        return error;
    if (placed.completed)
        return error +
               QCoreApplication::translate("ReadDataProcedure", "\nThe data are kept in %1.")
                   .arg(shown(partial.path()));
    return error + QCoreApplication::translate(
                       "ReadDataProcedure",
                       "\nWhat arrived and fitted on the disk, %1 of %2 data bytes, is "
                       "kept in %3.")
                       .arg(partial.dataBytes())
                       .arg(download.dataBytes)
                       .arg(shown(partial.path()));
}

void ReadDataProcedure::reportShortfall(const Download& download, const QString& note)
{
    const std::uint32_t n = download.dataBytes;
    const std::size_t arrived = download.received - DataDocument::HeaderSize;
    const QString kept = note.isEmpty() ? QString() : QStringLiteral("\n") + note;
    if (download.lost) {
        m_context.prompts.showMessage(
            Exchange::noCommunicationMessage(DeviceKind::Logger) +
            QCoreApplication::translate(
                "ReadDataProcedure",
                "\n\nThe connection was lost during the download: %1 of %2 data "
                "bytes arrived. They are kept; the %3 missing bytes are written as "
                "0xFF.")
                .arg(arrived)
                .arg(n)
                .arg(m_missing) +
            kept);
    } else if (download.aborted) {
        m_context.prompts.showMessage(
            QCoreApplication::translate(
                "ReadDataProcedure",
                "Reading was aborted: %1 of %2 data bytes arrived. The %3 missing bytes are "
                "written as 0xFF.")
                .arg(arrived)
                .arg(n)
                .arg(m_missing) +
            kept);
    } else if (!m_complete) {
        m_context.prompts.showMessage(
            QCoreApplication::translate(
                "ReadDataProcedure",
                "The logger stopped sending: %1 of %2 data bytes never arrived. They are "
                "written as 0xFF.")
                .arg(m_missing)
                .arg(n) +
            kept);
    }
}
