#include "tests/herd/HerdFixture.h"

#include "herd/PostgresConnection.h"

#include <QCryptographicHash>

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
