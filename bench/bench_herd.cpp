// Figures for the herd store: importing a full 64 MiB download (decoding
// included) against what a user would do by hand, sqlite3's .import of the
// download's BT CSV; importing the same file again; the store's size against
// the data file; the herd views' queries for 2,000 animals over a year; and
// loading an animal's timeline of twelve downloads.
//
//   bench_herd [--keep DIR]

#include "bench/HerdBenchData.h"
#include "data/CsvExport.h"
#include "data/DataFile.h"
#include "herd/HerdStore.h"
#include "herd/SqliteConnection.h"
#include "sim/LoggerStreamGenerator.h"
#include "sim/SimulatedLogger.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <cstdio>

using namespace HerdBench;

namespace {

qint64 storeBytes(const QString& path)
{
    qint64 total = 0;
    for (const char* suffix : {"", "-wal", "-shm"})
        total += QFileInfo(path + QLatin1String(suffix)).size();
    return total;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QTemporaryDir scratch;
    QString dir = scratch.path();
    const QStringList args = app.arguments();
    if (args.size() == 3 && args[1] == QLatin1String("--keep")) {
        dir = args[2];
        QDir().mkpath(dir);
    }

    std::printf("generating a full 64 MiB memory...\n");
    const QDateTime start(QDate(2024, 1, 1), QTime(0, 0));
    LoggerStreamGenerator generator(start, 4);
    std::vector<std::uint8_t> stream = generator.generate(DataFile::MaxDataBytes);
    stream.resize(DataFile::MaxDataBytes);
    const QString file = QDir(dir).filePath(QStringLiteral("Cow12.bin"));
    {
        const DataDocument document = download(stream, stream.size(), 12, 7, start);
        if (!DataFile::save(file, document))
            return 1;
        // The user's way: the BT export, then sqlite3's .import of it.
        QString error;
        if (!CsvExport::write(document, CsvExport::exportPath(file, QStringLiteral("BT")),
                              CsvExport::exportPath(file, QStringLiteral("HB")),
                              CivilTime::fromFields(2024, 6, 1, 12, 0, 0), &error))
            return 1;
    }
    const qint64 fileBytes = QFileInfo(file).size();

    std::printf("\n1. A full 64 MiB download\n");
    QElapsedTimer t;
    t.start();
    QProcess sqlite;
    sqlite.start(QStringLiteral("sqlite3"),
                 {QDir(dir).filePath(QStringLiteral("byhand.sqlite")), QStringLiteral(".mode csv"),
                  QStringLiteral(".import %1 records")
                      .arg(CsvExport::exportPath(file, QStringLiteral("BT")))});
    const bool ran = sqlite.waitForFinished(600'000) && sqlite.exitCode() == 0;
    const double byHand = seconds(t);
    if (ran)
        std::printf("   sqlite3 .import of its BT CSV:          %6.2f s\n", byHand);
    else
        std::printf("   sqlite3 .import: not run (%s)\n", qPrintable(sqlite.errorString()));

    const QString storePath = QDir(dir).filePath(QStringLiteral("herd.sqlite"));
    double first = 0;
    {
        auto store = openStore(QStringLiteral("sqlite:") + storePath);
        if (!store)
            return 1;
        t.restart();
        const ImportResult r = store->importFile(file);
        first = seconds(t);
        if (!r.ok()) {
            std::printf("import failed: %s\n", qPrintable(r.message));
            return 1;
        }
        std::printf(
            "   herd import, decoding included:         %6.2f s  (%zu records, aim < 10 s%s)\n",
            first, r.records,
            ran ? qPrintable(QStringLiteral(", %1x faster than by hand, aim >= 2x")
                                 .arg(byHand / first, 0, 'f', 1))
                : "");
        t.restart();
        const ImportResult again = store->importFile(file);
        std::printf("   the same file again:                    %6.2f s  (%zu new, aim < 1 s)\n",
                    seconds(t), again.newRecords);
    }
    // Closing the store folds its write-ahead log into the file.
    const qint64 size = storeBytes(storePath);
    std::printf("   store size: %.1f MiB for a %.1f MiB data file: %.2fx (aim <= 1.5x)\n",
                static_cast<double>(size) / 1048576.0, static_cast<double>(fileBytes) / 1048576.0,
                static_cast<double>(size) / static_cast<double>(fileBytes));

    std::printf("\n2. An animal's timeline of 12 monthly downloads of one session\n");
    {
        const QString path = QDir(dir).filePath(QStringLiteral("year.sqlite"));
        auto store = openStore(QStringLiteral("sqlite:") + path);
        // A year at a record a minute: about 9 MB of memory.
        const std::size_t month = 31 * 1440 * 17;
        double importing = 0;
        for (int m = 1; m <= 12; ++m) {
            const DataDocument d =
                download(stream, month * static_cast<std::size_t>(m), 12, 7, start);
            t.restart();
            if (!store->importDocument(d, QStringLiteral("month%1.bin").arg(m), {}).ok())
                return 1;
            importing += seconds(t);
        }
        const auto animals = store->animals();
        t.restart();
        const auto timeline = store->timeline(animals.front().id);
        const double load = seconds(t);
        t.restart();
        const RecordIndex index =
            timeline->toRecordIndex(HerdTimeline::Clock::LocalTime, store->zone());
        std::printf("   12 imports: %.2f s in all; timeline of %zu records loaded in %.3f s, "
                    "indexed for the explorer in %.3f s (aim well under 1 s)\n",
                    importing, timeline->recordCount(), load, seconds(t));
    }

    std::printf("\n3. The herd views for 2,000 animals x 365 days\n");
    {
        const QString path = QDir(dir).filePath(QStringLiteral("herd2000.sqlite"));
        {
            auto made = openStore(QStringLiteral("sqlite:") + path);
        }
        QString error;
        auto db = SqliteConnection::open(path, false, &error);
        if (!db || !fillHerd(*db, 2000, 365)) {
            std::printf("the herd could not be written: %s\n",
                        qPrintable(db ? db->errorText() : error));
            return 1;
        }
        db.reset();
        if (!timeHerdWindowRead(QStringLiteral("sqlite:") + path, 365))
            return 1;
    }
    return 0;
}
