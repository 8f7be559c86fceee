#include "herd/HerdStorePrivate.h"

#include "data/DataFile.h"
#include "herd/StreamBlocks.h"
#include "logger/LoggerStatus.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <thread>

using namespace HerdStoreDetail;

namespace {

QString sha256Of(const DataDocument& document)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(QByteArrayView(reinterpret_cast<const char*>(DataFile::Signature.data()),
                                DataFile::SignatureSize));
    hash.addData(document.bytes());
    return QString::fromLatin1(hash.result().toHex());
}

} // namespace

// --- Import -------------------------------------------------------------

ImportResult HerdStore::importFile(const QString& path, const ImportOptions& options)
{
    DataFile::Loaded loaded = DataFile::load(path);
    if (!loaded.document) {
        ImportResult result;
        result.outcome = ImportResult::Outcome::Refused;
        result.message = loaded.error;
        m_lastError = loaded.error;
        return result;
    }
    return importDocument(*loaded.document, QFileInfo(path).absoluteFilePath(), options);
}

ImportResult HerdStore::importDocument(const DataDocument& document, const QString& path,
                                       const ImportOptions& options, const QString& fileSha256,
                                       std::int64_t fileBytes)
{
    if (fileBytes < 0)
        fileBytes = static_cast<std::int64_t>(DataFile::SignatureSize + document.size());
    QString sha = fileSha256;
    // A file of the size of one already stored may be that file again: its
    // hash tells before anything is decoded.
    const QByteArray header = document.bytes().left(static_cast<qsizetype>(LoggerStatus::Size));
    const int loggerId = document.header().loggerId();
    m_connection->clearError();
    if (HerdStatement* same = statement(QStringLiteral(
            "SELECT d.id FROM download d JOIN session s ON s.id = d.session_id WHERE "
            "s.logger_id = ? AND s.logging_start = ? AND d.file_bytes = ?"));
        same != nullptr) {
        same->bindInt(1, loggerId);
        same->bindText(2, loggingStartKey(header));
        same->bindInt(3, fileBytes);
        const bool candidate = same->next();
        same->reset();
        if (candidate) {
            if (sha.isEmpty())
                sha = sha256Of(document);
            HerdStatement* stored = statement(QStringLiteral(
                "SELECT d.id, d.session_id, d.records, d.implant_id FROM download d JOIN session s "
                "ON s.id = d.session_id WHERE s.logger_id = ? AND s.logging_start = ? AND "
                "d.sha256 = ?"));
            if (stored != nullptr) {
                stored->bindInt(1, loggerId);
                stored->bindText(2, loggingStartKey(header));
                stored->bindText(3, sha);
                if (stored->next()) {
                    ImportResult result;
                    result.outcome = ImportResult::Outcome::AlreadyStored;
                    result.downloadId = stored->intValue(0);
                    result.sessionId = stored->intValue(1);
                    result.records = static_cast<std::size_t>(stored->intValue(2));
                    result.loggerId = loggerId;
                    result.implantId = static_cast<int>(stored->intValue(3));
                    stored->reset();
                    return result;
                }
                stored->reset();
            }
        }
    }
    // The hash of the file and the decoding of its stream are independent:
    // one on each core.
    std::thread hasher;
    if (sha.isEmpty())
        hasher = std::thread([&sha, &document] { sha = sha256Of(document); });
    const StreamBlocks blocks = StreamBlocks::decode(document);
    if (hasher.joinable())
        hasher.join();
    ImportResult result = importDecoded(document, blocks, path, options, sha, fileBytes);
    if (!result.ok())
        m_lastError = result.message;
    return result;
}

ImportResult HerdStore::importDecoded(const DataDocument& document, const StreamBlocks& blocks,
                                      const QString& path, const ImportOptions& options,
                                      const QString& fileSha256, std::int64_t fileBytes)
{
    ImportResult result;
    const QByteArray header = document.bytes().left(static_cast<qsizetype>(LoggerStatus::Size));
    const LoggerStatus status = document.header();
    result.loggerId = status.loggerId();
    result.implantId = status.implantId();
    result.records = blocks.records;
    result.undatedRecords = blocks.undatedRecords;
    const QString key = loggingStartKey(header);
    std::optional<std::int64_t> startTime;
    if (const auto start = status.loggingStart())
        startTime = CivilTime::fromDateTime(*start).seconds();
    const std::optional<std::int64_t> pcUtc = options.statusPcUtc;
    std::optional<std::int64_t> loggerClock = options.statusLoggerTime;
    if (pcUtc && !loggerClock) {
        if (const auto clock = status.clock())
            loggerClock = CivilTime::fromDateTime(*clock).seconds();
    }
    if (!pcUtc)
        loggerClock.reset();
    const std::int64_t streamBytes = blocks.streamBytes;
    const auto* stream = document.stream().data();

    m_connection->clearError();
    const auto failed = [&] {
        result.outcome = ImportResult::Outcome::Failed;
        result.message = storeFailure();
        m_connection->rollback();
        return result;
    };
    const auto refused = [&](const QString& message) {
        m_connection->rollback();
        result.outcome = ImportResult::Outcome::Refused;
        result.message = message;
        return result;
    };
    if (!m_connection->beginWrite())
        return failed();

    std::optional<Session> session = findSession(result.loggerId, key);
    if (!m_connection->ok())
        return failed();
    if (session) {
        if (session->implantId != result.implantId)
            return refused(QCoreApplication::translate(
                               "HerdStore",
                               "Refused: logger %1's session started %2 is stored with implant %3, "
                               "but this file names implant %4.")
                               .arg(result.loggerId)
                               .arg(session->loggingStart)
                               .arg(session->implantId)
                               .arg(result.implantId));
        if (session->intervalSeconds != status.intervalSeconds())
            return refused(QCoreApplication::translate(
                               "HerdStore",
                               "Refused: logger %1's session started %2 is stored with a logging "
                               "interval of %3 s, but this file names %4 s.")
                               .arg(result.loggerId)
                               .arg(session->loggingStart)
                               .arg(session->intervalSeconds)
                               .arg(status.intervalSeconds()));
        HerdStatement* same = statement(
            QStringLiteral("SELECT id FROM download WHERE session_id = ? AND sha256 = ?"));
        if (same == nullptr)
            return failed();
        same->bindInt(1, session->id);
        same->bindText(2, fileSha256);
        if (same->next()) {
            result.downloadId = same->intValue(0);
            result.sessionId = session->id;
            m_connection->rollback();
            result.outcome = ImportResult::Outcome::AlreadyStored;
            return result;
        }
        if (!m_connection->ok())
            return failed();
    } else {
        std::optional<std::int64_t> firstTime;
        for (const BlockContent& b : blocks.blocks) {
            const auto span = b.timeSpan();
            if (span.second >= span.first && (!firstTime || span.first < *firstTime))
                firstTime = span.first;
        }
        HerdStatement* insert = statement(QStringLiteral(
            "INSERT INTO session (logger_id, logging_start, logging_start_time, implant_id, "
            "interval_s, utc_offset_s, stream_bytes, records, undated_records, hr_values) "
            "VALUES (?, ?, ?, ?, ?, ?, 0, 0, 0, 0) RETURNING id"));
        if (insert == nullptr)
            return failed();
        insert->bindInt(1, result.loggerId);
        insert->bindText(2, key);
        insert->bindOptional(3, startTime);
        insert->bindInt(4, result.implantId);
        insert->bindInt(5, status.intervalSeconds());
        insert->bindInt(6, offsetForStart(startTime, loggerClock, pcUtc, firstTime));
        if (!insert->next())
            return failed();
        const std::int64_t id = insert->intValue(0);
        insert->reset();
        session = sessionById(id);
        if (!session)
            return failed();
    }
    result.sessionId = session->id;

    // What is stored of this session must be what this download holds
    // where both hold something: compared chunk by chunk by their hashes,
    // and where this download ends inside a stored chunk, record by record.
    std::vector<StoredBlock> stored;
    {
        HerdStatement* s = statement(
            QStringLiteral("SELECT block_no, source_bytes, complete, records, chunk_hashes FROM "
                           "block WHERE session_id = ? ORDER BY block_no"));
        if (s == nullptr)
            return failed();
        s->bindInt(1, session->id);
        while (s->next())
            stored.push_back({s->intValue(0), s->intValue(1), s->intValue(2) != 0, s->intValue(3),
                              s->blobValue(4)});
        if (!m_connection->ok())
            return failed();
    }
    std::optional<std::int64_t> disagreement;
    std::optional<std::size_t> tailBlock;
    for (const StoredBlock& b : stored) {
        if (disagreement || tailBlock)
            break;
        const std::int64_t chunks = b.hashes.size() / StreamBlocks::HashBytes;
        for (std::int64_t c = 0; c < chunks; ++c) {
            const std::int64_t chunk = b.blockNo * StreamBlocks::ChunksPerBlock + c;
            const std::int64_t from = chunk * StreamBlocks::ChunkBytes;
            const std::int64_t end =
                std::min<std::int64_t>(from + StreamBlocks::ChunkBytes, b.sourceBytes);
            if (from >= streamBytes)
                break;
            const QByteArray storedHash = b.hashes.mid(
                static_cast<qsizetype>(c * StreamBlocks::HashBytes), StreamBlocks::HashBytes);
            if (end > streamBytes) {
                tailBlock = static_cast<std::size_t>(b.blockNo);
                break;
            }
            const bool wholeHere = end - from == StreamBlocks::ChunkBytes;
            const QByteArray here =
                wholeHere ? blocks.chunkHashes.mid(
                                static_cast<qsizetype>(chunk * StreamBlocks::HashBytes),
                                StreamBlocks::HashBytes)
                          : StreamBlocks::hash(stream + from, static_cast<std::size_t>(end - from));
            if (here != storedHash) {
                disagreement = from;
                break;
            }
        }
    }
    if (tailBlock && !disagreement && *tailBlock < blocks.blocks.size()) {
        // This download ends inside what is stored: its records and groups
        // there must be the stored ones (the last group may be cut short).
        HerdStatement* s = statement(
            QStringLiteral("SELECT columns FROM block WHERE session_id = ? AND block_no = ?"));
        if (s == nullptr)
            return failed();
        s->bindInt(1, session->id);
        s->bindInt(2, static_cast<std::int64_t>(*tailBlock));
        if (!s->next())
            return failed();
        const std::optional<BlockContent> have = BlockCodec::decode(s->blobValue(0));
        s->reset();
        const BlockContent& mine = blocks.blocks[*tailBlock];
        const std::int64_t blockStart =
            static_cast<std::int64_t>(*tailBlock) * StreamBlocks::BlockBytes;
        if (!have)
            disagreement = blockStart;
        else {
            for (std::size_t i = 0; i < mine.records() && !disagreement; ++i) {
                const auto at = std::lower_bound(have->recordOffset.begin(),
                                                 have->recordOffset.end(), mine.recordOffset[i]);
                const auto j = static_cast<std::size_t>(at - have->recordOffset.begin());
                if (at == have->recordOffset.end() || *at != mine.recordOffset[i] ||
                    have->recordTime[j] != mine.recordTime[i] || have->body[j] != mine.body[i] ||
                    have->collar[j] != mine.collar[i] || have->activity[j] != mine.activity[i] ||
                    have->headDown[j] != mine.headDown[i] ||
                    have->headChanges[j] != mine.headChanges[i])
                    disagreement = blockStart + mine.recordOffset[i];
            }
            for (std::size_t g = 0; g < mine.groups() && !disagreement; ++g) {
                const auto at = std::lower_bound(have->groupOffset.begin(), have->groupOffset.end(),
                                                 mine.groupOffset[g]);
                const auto j = static_cast<std::size_t>(at - have->groupOffset.begin());
                const std::uint32_t n = mine.groupEnd(g) - mine.groupStart[g];
                if (at == have->groupOffset.end() || *at != mine.groupOffset[g] ||
                    have->groupEnd(j) - have->groupStart[j] < n ||
                    !std::equal(mine.values.begin() + mine.groupStart[g],
                                mine.values.begin() + mine.groupEnd(g),
                                have->values.begin() + have->groupStart[j]))
                    disagreement = blockStart + mine.groupOffset[g];
            }
        }
    }
    if (disagreement) {
        QString other;
        HerdStatement* s = statement(QStringLiteral(
            "SELECT path FROM download WHERE session_id = ? AND stream_bytes > ? ORDER BY id"));
        if (s != nullptr) {
            s->bindInt(1, session->id);
            s->bindInt(2, *disagreement);
            if (s->next())
                other = s->textValue(0);
            s->reset();
        }
        return refused(QCoreApplication::translate(
                           "HerdStore",
                           "Refused: its data disagree from byte %1 on with %2, stored before for "
                           "logger %3's session started %4. Nothing of it was stored.")
                           .arg(*disagreement)
                           .arg(QDir::toNativeSeparators(other), QString::number(result.loggerId),
                                session->loggingStart));
    }

    // What to write: blocks not stored yet, and the stored block this
    // download carries further.
    std::vector<std::size_t> write;
    std::size_t newRecords = 0;
    BlockCache cache;
    for (std::size_t k = 0; k < blocks.blocks.size(); ++k) {
        const auto have = std::find_if(stored.begin(), stored.end(), [k](const StoredBlock& b) {
            return b.blockNo == static_cast<std::int64_t>(k);
        });
        if (have == stored.end()) {
            write.push_back(k);
            newRecords += blocks.blocks[k].records();
            cache[{session->id, static_cast<std::int64_t>(k)}] = &blocks.blocks[k];
        } else if (!have->complete && streamBytes > have->sourceBytes) {
            write.push_back(k);
            const auto records = static_cast<std::int64_t>(blocks.blocks[k].records());
            newRecords +=
                static_cast<std::size_t>(std::max<std::int64_t>(0, records - have->records));
            cache[{session->id, static_cast<std::int64_t>(k)}] = &blocks.blocks[k];
        } else if (have->complete) {
            // A complete block decodes the same from every download.
            cache[{session->id, static_cast<std::int64_t>(k)}] = &blocks.blocks[k];
        }
    }
    result.newRecords = newRecords;
    if (!writeBlocks(*session, blocks, write) || !updateSessionTotals(session->id, streamBytes))
        return failed();

    // The clock offset of this download, which may also settle the UTC
    // offset of a session that began in the hour that came twice.
    if (pcUtc && loggerClock) {
        const int offset =
            offsetForStart(session->startTime, loggerClock, pcUtc, session->firstTime);
        if (offset != session->utcOffset) {
            HerdStatement* s =
                statement(QStringLiteral("UPDATE session SET utc_offset_s = ? WHERE id = ?"));
            HerdStatement* d =
                s == nullptr
                    ? nullptr
                    : statement(QStringLiteral("UPDATE download SET clock_offset_s = "
                                               "status_logger_time - ? - status_pc_utc WHERE "
                                               "session_id = ? AND status_pc_utc IS NOT NULL"));
            if (d == nullptr)
                return failed();
            s->bindInt(1, offset);
            s->bindInt(2, session->id);
            d->bindInt(1, offset);
            d->bindInt(2, session->id);
            if (!s->run() || !d->run())
                return failed();
        }
        result.clockOffsetSeconds = SessionClock::offsetAtRead(*loggerClock, offset, *pcUtc);
    }
    {
        HerdStatement* s = statement(QStringLiteral(
            "INSERT INTO download (session_id, implant_id, stream_bytes, file_bytes, sha256, "
            "source, path, imported_utc, status_pc_utc, status_logger_time, clock_offset_s, "
            "records, new_records) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) RETURNING id"));
        if (s == nullptr)
            return failed();
        s->bindInt(1, session->id);
        s->bindInt(2, result.implantId);
        s->bindInt(3, streamBytes);
        s->bindInt(4, fileBytes);
        s->bindText(5, fileSha256);
        s->bindText(6, sourceName(options.source));
        s->bindText(7, path);
        s->bindInt(8, nowUtc());
        s->bindOptional(9, pcUtc);
        s->bindOptional(10, loggerClock);
        s->bindOptional(11, result.clockOffsetSeconds);
        s->bindInt(12, static_cast<std::int64_t>(blocks.records));
        s->bindInt(13, static_cast<std::int64_t>(newRecords));
        if (!s->next())
            return failed();
        result.downloadId = s->intValue(0);
        s->reset();
    }

    // Which animal the new records belong to, and their days.
    session = sessionById(session->id);
    if (!session)
        return failed();
    const SessionClock clock = clockOf(*session);
    std::vector<std::int64_t> newTimes;
    for (const std::size_t k : write) {
        const BlockContent& b = blocks.blocks[k];
        for (std::size_t i = b.undatedRecords; i < b.records(); ++i)
            newTimes.push_back(clock.toUtc(b.recordTime[i]));
        // A group has the time of the record before it, which is already
        // there unless the block holds no record.
        if (b.records() == b.undatedRecords)
            for (std::size_t g = b.undatedGroups; g < b.groups(); ++g)
                newTimes.push_back(clock.toUtc(b.groupTime[g]));
    }
    if (!std::is_sorted(newTimes.begin(), newTimes.end()))
        std::sort(newTimes.begin(), newTimes.end());
    if (!coverRecords(result.loggerId, result.implantId, newTimes, &result.animalsCreated))
        return failed();
    std::optional<std::pair<std::int64_t, std::int64_t>> changed;
    if (!newTimes.empty())
        changed = std::pair{newTimes.front(), newTimes.back()};
    // A known clock offset moves every record of the session a little.
    if (pcUtc && session->firstTime && session->lastTime) {
        const std::int64_t a = clock.toUtc(*session->firstTime);
        const std::int64_t b = clock.toUtc(*session->lastTime);
        changed = changed ? std::pair{std::min(a, changed->first) - Hour,
                                      std::max(b, changed->second) + Hour}
                          : std::pair{a - Hour, b + Hour};
    }
    if (changed &&
        !refreshPair(result.loggerId, result.implantId, changed->first, changed->second, &cache))
        return failed();
    // The alerts of what is new, with the history each rule needs, for
    // every animal whose records changed; then who has not been heard.
    if (changed) {
        const AlertSettings settings = alertSettings();
        std::map<std::int64_t, std::int64_t> animalsFrom;
        for (const DeploymentRow& d :
             deploymentsWhere(QStringLiteral("logger_id = ? AND implant_id = ?"), result.loggerId,
                              result.implantId)) {
            if ((d.toUtc && *d.toUtc <= changed->first) || d.fromUtc > changed->second)
                continue;
            const std::int64_t from = std::max(d.fromUtc, changed->first);
            const auto [at, added] = animalsFrom.emplace(d.animalId, from);
            if (!added)
                at->second = std::min(at->second, from);
        }
        for (const auto& [animal, from] : animalsFrom)
            if (!evaluateAnimalAlerts(animal, from, &cache, settings, &result.alertsRaised))
                return failed();
        if (!evaluateNotHeard(settings, &result.alertsRaised))
            return failed();
    }
    if (!m_connection->ok() || !m_connection->commit()) {
        result.outcome = ImportResult::Outcome::Failed;
        result.message = storeFailure();
        return result;
    }
    result.outcome = ImportResult::Outcome::Imported;
    return result;
}

bool HerdStore::writeBlocks(const Session& session, const StreamBlocks& blocks,
                            const std::vector<std::size_t>& which)
{
    if (which.empty())
        return true;
    // A block another importer wrote meanwhile from a longer download of
    // the session stays as it is.
    auto insert = m_connection->bulkInsert(
        QStringLiteral("block"),
        {QStringLiteral("session_id"), QStringLiteral("block_no"), QStringLiteral("source_bytes"),
         QStringLiteral("complete"), QStringLiteral("records"), QStringLiteral("undated_records"),
         QStringLiteral("groups"), QStringLiteral("hr_values"), QStringLiteral("first_time"),
         QStringLiteral("last_time"), QStringLiteral("chunk_hashes"), QStringLiteral("columns")},
        QStringLiteral(
            "ON CONFLICT (session_id, block_no) DO UPDATE SET source_bytes = "
            "excluded.source_bytes, "
            "complete = excluded.complete, records = excluded.records, undated_records = "
            "excluded.undated_records, groups = excluded.groups, hr_values = excluded.hr_values, "
            "first_time = excluded.first_time, last_time = excluded.last_time, chunk_hashes = "
            "excluded.chunk_hashes, columns = excluded.columns WHERE block.complete = 0 AND "
            "excluded.source_bytes > block.source_bytes"));
    if (!insert)
        return false;
    // Encoding is most of the work: on every core.
    std::vector<QByteArray> encoded(which.size());
    const auto encode = [&](std::size_t first, std::size_t step) {
        for (std::size_t i = first; i < which.size(); i += step)
            encoded[i] = BlockCodec::encode(blocks.blocks[which[i]]);
    };
    const std::size_t threads = std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, 4);
    std::vector<std::thread> helpers;
    for (std::size_t t = 1; t < threads && t < which.size(); ++t)
        helpers.emplace_back(encode, t, threads);
    encode(0, threads);
    for (std::thread& helper : helpers)
        helper.join();
    for (std::size_t i = 0; i < which.size(); ++i) {
        const std::size_t k = which[i];
        const BlockContent& b = blocks.blocks[k];
        const auto span = b.timeSpan();
        HerdStatement& row = insert->row();
        row.bindInt(1, session.id);
        row.bindInt(2, static_cast<std::int64_t>(k));
        // The whole download's length: a longer one may add to the block's
        // last group or record even when both reach past its end.
        row.bindInt(3, blocks.streamBytes);
        row.bindInt(4, blocks.complete[k] ? 1 : 0);
        row.bindInt(5, static_cast<std::int64_t>(b.records()));
        row.bindInt(6, b.undatedRecords);
        row.bindInt(7, static_cast<std::int64_t>(b.groups()));
        row.bindInt(8, static_cast<std::int64_t>(b.values.size()));
        if (span.second >= span.first) {
            row.bindInt(9, span.first);
            row.bindInt(10, span.second);
        } else {
            row.bindNull(9);
            row.bindNull(10);
        }
        row.bindBlob(11, blocks.blockHashes(k));
        row.bindBlob(12, encoded[i]);
        encoded[i] = {};
        if (!insert->add())
            return false;
    }
    return insert->finish();
}

bool HerdStore::updateSessionTotals(std::int64_t sessionId, std::int64_t streamBytes)
{
    HerdStatement* s = statement(QStringLiteral(
        "UPDATE session SET stream_bytes = CASE WHEN stream_bytes > ? THEN stream_bytes ELSE ? "
        "END, "
        "records = (SELECT COALESCE(SUM(records), 0) FROM block WHERE session_id = session.id), "
        "undated_records = (SELECT COALESCE(SUM(undated_records), 0) FROM block WHERE session_id = "
        "session.id), "
        "hr_values = (SELECT COALESCE(SUM(hr_values), 0) FROM block WHERE session_id = "
        "session.id), "
        "first_time = (SELECT MIN(first_time) FROM block WHERE session_id = session.id), "
        "last_time = (SELECT MAX(last_time) FROM block WHERE session_id = session.id) "
        "WHERE id = ?"));
    if (s == nullptr)
        return false;
    s->bindInt(1, streamBytes);
    s->bindInt(2, streamBytes);
    s->bindInt(3, sessionId);
    return s->run();
}
