#include "tests/herd/HerdFixture.h"

#include "herd/PostgresConnection.h"
#include "tests/support/Traced.h"

#include <QCryptographicHash>
#include <QProcess>

namespace {

QString serverUrl()
{
    return qEnvironmentVariable("HARVANE_TEST_PG_URL");
}

// The test server's URL with a store's schema.
QString withSchema(const QString& url, const QString& schema)
{
    return url + (url.contains(QLatin1Char('?')) ? QLatin1Char('&') : QLatin1Char('?')) +
           QStringLiteral("schema=") + schema;
}

} // namespace

QString herdTestServerProblem()
{
    static const QString problem = [] {
        const QString url = serverUrl();
        if (url.isEmpty())
            return QStringLiteral("no PostgreSQL server for the tests: HARVANE_TEST_PG_URL is not "
                                  "set (run them under scripts/with-postgres.sh)");
        QString error;
        const auto address = PostgresConnection::parseUrl(url, &error);
        if (!address)
            return QStringLiteral("HARVANE_TEST_PG_URL: ") + error;
        PostgresConnection::Limits limits;
        limits.connectMilliseconds = 5000;
        if (!PostgresConnection::open(*address, false, &error, limits))
            return QStringLiteral("the PostgreSQL server for the tests cannot be reached: ") +
                   error;
        return QString();
    }();
    return problem;
}

QString herdTestSchema(const QTemporaryDir& folder)
{
    return QStringLiteral("test_") +
           QString::fromLatin1(
               QCryptographicHash::hash(folder.path().toUtf8(), QCryptographicHash::Sha256)
                   .toHex()
                   .left(16));
}

QString herdTestStoreUrl(const std::string& backend, const QTemporaryDir& folder)
{
    if (backend == "postgresql")
        return withSchema(serverUrl(), herdTestSchema(folder));
    return QStringLiteral("sqlite:") + folder.filePath(QStringLiteral("herd.sqlite"));
}

void herdTestDropStore(const std::string& backend, const QTemporaryDir& folder)
{
    if (backend != "postgresql" || serverUrl().isEmpty())
        return;
    const auto address = PostgresConnection::parseUrl(serverUrl(), nullptr);
    if (!address)
        return;
    QString error;
    auto connection = PostgresConnection::open(*address, false, &error);
    if (connection)
        connection->execute(
            QStringLiteral("DROP SCHEMA IF EXISTS %1 CASCADE").arg(herdTestSchema(folder)));
}

// All a user can see of a store: animals, deployments, downloads, daily
// summaries and every record's time and body temperature.
QString herdFingerprint(const QString& url, const QList<QByteArray>& sessions)
{
    QString error;
    const auto location = StoreLocation::parse(url, &error);
    auto opened = HerdStore::open(*location);
    if (!opened.store)
        return QStringLiteral("cannot open: ") + opened.error;
    HerdStore& store = *opened.store;
    QStringList lines;
    for (const AnimalRow& a : store.animals()) {
        lines << QStringLiteral("animal %1 %2").arg(a.name, a.earTag);
        for (const DeploymentRow& d : a.deployments)
            lines << QStringLiteral("  deployment %1 %2 %3 %4 %5 %6")
                         .arg(d.loggerId)
                         .arg(d.implantId)
                         .arg(d.fromUtc)
                         .arg(d.toUtc.value_or(-1))
                         .arg(d.records)
                         .arg(d.days);
        const auto t = store.timeline(a.id);
        std::int64_t sum = 0;
        for (std::size_t i = 0; i < t->recordCount(); ++i)
            sum += t->recordUtc[i] * 7 + t->body[i];
        lines << QStringLiteral("  timeline %1 %2 %3")
                     .arg(t->recordCount())
                     .arg(t->values.size())
                     .arg(sum);
    }
    for (const DownloadRow& d : store.downloads())
        lines << QStringLiteral("download %1 %2 %3 %4")
                     .arg(d.sha256)
                     .arg(d.records)
                     .arg(d.newRecords)
                     .arg(d.path);
    for (const DaySummary& s : store.daySummaries(0, 100'000))
        lines << QStringLiteral("day %1 %2 %3 %4")
                     .arg(s.animalId)
                     .arg(s.day)
                     .arg(s.records)
                     .arg(s.bodySumRaw);
    // What the store holds of these sessions, with or without a download.
    for (const QByteArray& status : sessions) {
        const SessionCoverage c =
            store.sessionCoverage(static_cast<std::uint8_t>(status[47]), status);
        lines << QStringLiteral("session %1 %2").arg(c.known).arg(c.storedBytes);
    }
    return lines.join(QLatin1Char('\n'));
}

Finished run(const QString& program, const QStringList& arguments,
             const QProcessEnvironment& environment)
{
    QProcess process;
    QProcessEnvironment used = environment;
    if (program.endsWith(QLatin1String("strace"))) {
        // The sanitizer build's leak check cannot run under ptrace.
        const QString options = tracedEnvironment().value(QStringLiteral("ASAN_OPTIONS"));
        used.insert(QStringLiteral("ASAN_OPTIONS"), options);
    }
    process.setProcessEnvironment(used);
    process.start(program, arguments);
    process.waitForFinished(300'000);
    return {process.exitCode(), process.exitStatus() == QProcess::CrashExit,
            QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

Finished runHerd(const QStringList& arguments, const QProcessEnvironment& environment)
{
    return run(QStringLiteral(HARVANE_CLI_PATH), QStringList{QStringLiteral("herd")} + arguments,
               environment);
}
