#include "herd/HerdArchive.h"

#include "herd/HerdStore.h"
#include "logger/LoggerStatus.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <span>

HerdArchive::HerdArchive(std::optional<StoreLocation> location, QString problem)
    : m_location(std::move(location)), m_problem(std::move(problem))
{}

QString HerdArchive::notStoredText(const QString& path, const QString& reason)
{
    return QCoreApplication::translate(
               "HerdArchive",
               "The download could not be stored in the herd: %1\nThe data file %2 is safe; "
               "import it later with File > Import into Herd...")
        .arg(reason, QDir::toNativeSeparators(path));
}

QString HerdArchive::outcomeText(const ImportResult& result, const QString& path)
{
    switch (result.outcome) {
    case ImportResult::Outcome::Imported: {
        QString text = QCoreApplication::translate(
                           "HerdArchive", "Stored in the herd: %1 new records, %2 already stored.")
                           .arg(result.newRecords)
                           .arg(result.alreadyStored());
        if (!result.animalsCreated.isEmpty())
            text += QLatin1Char(' ') +
                    QCoreApplication::translate("HerdArchive", "New in the herd: %1.")
                        .arg(result.animalsCreated.join(QStringLiteral(", ")));
        return text;
    }
    case ImportResult::Outcome::AlreadyStored:
        return QCoreApplication::translate("HerdArchive",
                                           "Already in the herd: this download was stored before.");
    case ImportResult::Outcome::Refused:
    case ImportResult::Outcome::Failed:
        break;
    }
    return notStoredText(path, result.message);
}

std::optional<std::int64_t> HerdArchive::bytesNotStored(const StoreLocation& location,
                                                        const QByteArray& statusBlock)
{
    if (statusBlock.size() < static_cast<qsizetype>(LoggerStatus::Size))
        return std::nullopt;
    HerdStore::OpenOptions options;
    options.create = false;
    HerdStore::Opened opened = HerdStore::open(location, options);
    if (!opened.store)
        return std::nullopt;
    const LoggerStatus status(std::span(
        reinterpret_cast<const std::uint8_t*>(statusBlock.constData()), LoggerStatus::Size));
    const SessionCoverage coverage =
        opened.store->sessionCoverage(status.loggerId(), statusBlock.left(LoggerStatus::Size));
    if (!opened.store->lastError().isEmpty())
        return std::nullopt;
    const auto used = static_cast<std::int64_t>(status.usedMemoryBytes());
    return std::max<std::int64_t>(0, used - (coverage.known ? coverage.storedBytes : 0));
}

DownloadArchive::Outcome HerdArchive::archive(const Download& download)
{
    if (!m_location)
        return {false, notStoredText(download.path, m_problem)};
    HerdStore::Opened opened = HerdStore::open(*m_location);
    if (!opened.store)
        return {false, notStoredText(download.path, opened.error)};
    ImportOptions options;
    options.source = download.source == Source::BaseStation ? DownloadSource::BaseStation
                                                            : DownloadSource::Cable;
    options.statusPcUtc = download.statusPcUtc;
    const ImportResult result = opened.store->importDocument(
        download.data, QFileInfo(download.path).absoluteFilePath(), options);
    return {result.ok(), outcomeText(result, download.path)};
}
