// Figures for the herd store on a PostgreSQL server: a full 64 MiB download
// imported (decoding included) against the server's own bulk path, psql's
// \copy of the same records from their BT CSV already written; the store's
// size per animal-year; the herd views' queries for 2,000 animals over a
// year; and ten importers (processes) of different animals at once against
// one importer alone.
//
//   scripts/with-postgres.sh build/bench/bench_herd_pg [--keep DIR] [--part 1|2|3]
//
// The server is the one HARVANE_TEST_PG_URL names (with-postgres.sh starts a
// throw-away one); psql is taken from HARVANE_TEST_PG_BINDIR or the PATH.

#include "bench/HerdBenchData.h"
#include "data/CsvExport.h"
#include "data/DataFile.h"
#include "herd/PostgresConnection.h"
#include "sim/LoggerStreamGenerator.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>

using namespace HerdBench;

namespace {

QString withSchema(const QString& url, const QString& schema)
{
    return url + (url.contains(QLatin1Char('?')) ? QLatin1Char('&') : QLatin1Char('?')) +
           QStringLiteral("schema=") + schema;
}

std::unique_ptr<PostgresConnection> connect(const QString& url)
{
    QString error;
    const auto address = PostgresConnection::parseUrl(url, &error);
    auto connection = address ? PostgresConnection::open(*address, true, &error) : nullptr;
    if (!connection)
        std::fprintf(stderr, "%s\n", qPrintable(error));
    return connection;
}

// The bytes of a schema's tables and indexes on the server.
qint64 schemaBytes(PostgresConnection& db, const QString& schema)
{
    auto s = db.prepare(QStringLiteral(
        "SELECT COALESCE(SUM(pg_total_relation_size(c.oid)), 0)::int8 FROM pg_catalog.pg_class c "
        "JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace WHERE n.nspname = ? AND "
        "c.relkind = 'r'"));
    s->bindText(1, schema);
    return s->next() ? s->intValue(0) : -1;
}

// Runs harvane-cli herd import FILE --store URL for each file at once; the
// wall time of them all, or a negative number when one failed.
double importAtOnce(const QString& cli, const QStringList& files, const QString& url)
{
    std::vector<std::unique_ptr<QProcess>> processes;
    QElapsedTimer t;
    t.start();
    for (const QString& file : files) {
        auto p = std::make_unique<QProcess>();
        p->start(cli, {QStringLiteral("herd"), QStringLiteral("import"), file,
                       QStringLiteral("--store"), url});
        processes.push_back(std::move(p));
    }
    bool ok = true;
    for (auto& p : processes) {
        ok = p->waitForFinished(600'000) && p->exitCode() == 0 && ok;
        if (p->exitCode() != 0)
            std::fprintf(stderr, "%s%s\n", p->readAllStandardOutput().constData(),
                         p->readAllStandardError().constData());
    }
    return ok ? seconds(t) : -1;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QString server = qEnvironmentVariable("HARVANE_TEST_PG_URL");
    if (server.isEmpty()) {
        std::fprintf(stderr, "bench_herd_pg: HARVANE_TEST_PG_URL names no server (run it under "
                             "scripts/with-postgres.sh)\n");
        return 1;
    }
    QTemporaryDir scratch;
    QString dir = scratch.path();
    const QStringList args = app.arguments();
    int only = 0; // --part N: only that part
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == QLatin1String("--keep")) {
            dir = args[i + 1];
            QDir().mkpath(dir);
        } else if (args[i] == QLatin1String("--part")) {
            only = args[i + 1].toInt();
        }
    }
    const auto part = [only](int n) { return only == 0 || only == n; };
    const QString bindir = qEnvironmentVariable("HARVANE_TEST_PG_BINDIR");
    const QString psql =
        bindir.isEmpty() ? QStringLiteral("psql") : bindir + QStringLiteral("/psql");
    const QString cli =
        QCoreApplication::applicationDirPath() + QStringLiteral("/../bin/harvane-cli");
    auto admin = connect(server);
    if (!admin)
        return 1;

    std::printf("generating a full 64 MiB memory...\n");
    const QDateTime start(QDate(2024, 1, 1), QTime(0, 0));
    LoggerStreamGenerator generator(start, 4);
    std::vector<std::uint8_t> stream = generator.generate(DataFile::MaxDataBytes);
    stream.resize(DataFile::MaxDataBytes);
    const QString file = QDir(dir).filePath(QStringLiteral("Cow12.bin"));
    const QString csv = CsvExport::exportPath(file, QStringLiteral("BT"));
    int csvColumns = 0;
    {
        const DataDocument document = download(stream, stream.size(), 12, 7, start);
        if (!DataFile::save(file, document))
            return 1;
        QString error;
        if (!CsvExport::write(document, csv, CsvExport::exportPath(file, QStringLiteral("HB")),
                              CivilTime::fromFields(2024, 6, 1, 12, 0, 0), &error))
            return 1;
        QFile read(csv);
        if (!read.open(QIODevice::ReadWrite))
            return 1;
        csvColumns = static_cast<int>(read.readLine().count(',')) + 1;
        // The export ends with an empty line of a lone carriage return,
        // which COPY's CSV refuses: cut before the copy is timed.
        qint64 end = read.size();
        while (end > 0 && read.seek(end - 1) && (read.peek(1) == "\r" || read.peek(1) == "\n"))
            --end;
        if (!read.resize(end + 2))
            return 1;
    }

    if (part(1)) {
        std::printf("\n1. A full 64 MiB download into PostgreSQL\n");
        // The floor: psql's \copy of the BT CSV into a table of text columns
        // (as sqlite3's .import makes them), in one transaction.
        QStringList columns;
        for (int c = 1; c <= csvColumns; ++c)
            columns << QStringLiteral("c%1 text").arg(c);
        admin->execute(QStringLiteral("DROP SCHEMA IF EXISTS bench_byhand CASCADE; CREATE SCHEMA "
                                      "bench_byhand; CREATE TABLE bench_byhand.records (%1)")
                           .arg(columns.join(QStringLiteral(", "))));
        QProcess copy;
        copy.setProcessEnvironment(QProcessEnvironment::systemEnvironment());
        QElapsedTimer t;
        t.start();
        copy.start(psql,
                   {QStringLiteral("-q"), QStringLiteral("-v"), QStringLiteral("ON_ERROR_STOP=1"),
                    QStringLiteral("-d"), server, QStringLiteral("-c"),
                    QStringLiteral("\\copy bench_byhand.records FROM '%1' WITH (FORMAT csv, "
                                   "HEADER true)")
                        .arg(csv)});
        const bool copied = copy.waitForFinished(600'000) && copy.exitCode() == 0;
        const double byHand = seconds(t);
        if (copied)
            std::printf("   psql \\copy of its BT CSV:               %6.2f s\n", byHand);
        else
            std::printf("   psql \\copy: not run (%s%s)\n", qPrintable(copy.errorString()),
                        copy.readAllStandardError().constData());
        admin->execute(QStringLiteral("DROP SCHEMA bench_byhand CASCADE"));

        admin->execute(QStringLiteral("DROP SCHEMA IF EXISTS bench_one CASCADE"));
        const QString oneUrl = withSchema(server, QStringLiteral("bench_one"));
        {
            auto store = openStore(oneUrl);
            if (!store)
                return 1;
            t.restart();
            const ImportResult r = store->importFile(file);
            const double first = seconds(t);
            if (!r.ok()) {
                std::printf("import failed: %s\n", qPrintable(r.message));
                return 1;
            }
            std::printf("   herd import, decoding included:         %6.2f s  (%zu records%s)\n",
                        first, r.records,
                        copied ? qPrintable(QStringLiteral(", %1x psql's \\copy, aim <= 2x")
                                                .arg(first / byHand, 0, 'f', 2))
                               : "");
            t.restart();
            const ImportResult again = store->importFile(file);
            std::printf("   the same file again:                    %6.2f s  (%zu new)\n",
                        seconds(t), again.newRecords);
            const auto animals = store->animals();
            const double days = animals.empty() || animals.front().deployments.empty()
                                    ? 0
                                    : static_cast<double>(animals.front().deployments.front().days);
            admin->execute(QStringLiteral("VACUUM ANALYZE"));
            const qint64 bytes = schemaBytes(*admin, QStringLiteral("bench_one"));
            std::printf(
                "   on the server: %.1f MiB for %.0f days of one animal (data file %.1f MiB): "
                "%.1f MiB per animal-year at this interval\n",
                static_cast<double>(bytes) / 1048576.0, days,
                static_cast<double>(QFileInfo(file).size()) / 1048576.0,
                days > 0 ? static_cast<double>(bytes) / 1048576.0 * 365.0 / days : 0.0);
        }
        admin->execute(QStringLiteral("DROP SCHEMA bench_one CASCADE"));
    }

    if (part(2)) {
        std::printf("\n2. The herd views for 2,000 animals x 365 days\n");
        admin->execute(QStringLiteral("DROP SCHEMA IF EXISTS bench_herd CASCADE"));
        const QString url = withSchema(server, QStringLiteral("bench_herd"));
        if (!openStore(url))
            return 1;
        auto db = connect(url);
        if (!db || !fillHerd(*db, 2000, 365)) {
            std::printf("the herd could not be written: %s\n",
                        qPrintable(db ? db->errorText() : QString()));
            return 1;
        }
        db->execute(QStringLiteral("VACUUM ANALYZE"));
        {
            auto size = db->prepare(QStringLiteral(
                "SELECT pg_total_relation_size(to_regclass('bench_herd.day_summary'))::int8"));
            if (size->next())
                std::printf("   daily summaries: %.1f MiB, %.0f bytes per animal and day\n",
                            static_cast<double>(size->intValue(0)) / 1048576.0,
                            static_cast<double>(size->intValue(0)) / (2000.0 * 365.0));
        }
        db.reset();
        if (!timeHerdWindowRead(url, 365))
            return 1;
        admin->execute(QStringLiteral("DROP SCHEMA bench_herd CASCADE"));
    }

    if (part(3)) {
        std::printf("\n3. Ten importers of different animals at once\n");
        // Downloads of 8 MiB, one per logger.
        const std::size_t bytes = 8 << 20;
        QStringList files;
        for (int logger = 1; logger <= 11; ++logger) {
            const QString path = QDir(dir).filePath(QStringLiteral("Logger%1.bin").arg(logger));
            if (!DataFile::save(path, download(stream, bytes, logger, 100 + logger, start)))
                return 1;
            files << path;
        }
        admin->execute(QStringLiteral("DROP SCHEMA IF EXISTS bench_ten CASCADE"));
        const QString url = withSchema(server, QStringLiteral("bench_ten"));
        if (!openStore(url))
            return 1;
        const double one = importAtOnce(cli, {files.takeLast()}, url);
        const double ten = importAtOnce(cli, files, url);
        if (one < 0 || ten < 0)
            return 1;
        std::printf("   one importer: %.2f s for its file; ten at once: %.2f s in all, %.2f s per "
                    "file: %.2fx one importer's time per file (aim <= 1.5x)\n",
                    one, ten, ten / 10, ten / 10 / one);
        admin->execute(QStringLiteral("DROP SCHEMA bench_ten CASCADE"));
    }
    return 0;
}
