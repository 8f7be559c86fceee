#include "herd/StoreConnection.h"

#include "herd/HerdSchema.h"
#include "herd/PostgresConnection.h"
#include "herd/SqliteConnection.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

std::unique_ptr<HerdConnection> StoreConnection::open(const StoreLocation& location, bool create,
                                                      QString* error, int connectMilliseconds)
{
    const auto refuse = [&](const QString& message) {
        if (error != nullptr)
            *error = message;
        return nullptr;
    };
    QString why;
    if (location.kind == StoreLocation::Kind::PostgreSql) {
        PostgresConnection::Limits limits;
        limits.connectMilliseconds = connectMilliseconds;
        PostgresConnection::Address address{location.server, location.schema, location.shown,
                                            location.connectSeconds};
        auto connection = PostgresConnection::open(address, create, &why, limits);
        if (!connection)
            return refuse(
                QCoreApplication::translate("HerdStore", "The herd store %1 cannot be opened: %2")
                    .arg(location.shown, why));
        return connection;
    }
    const QString shown = QDir::toNativeSeparators(location.path);
    const QFileInfo info(location.path);
    if (info.exists() && !info.isFile())
        return refuse(QCoreApplication::translate("HerdStore", "The herd store %1 is not a file.")
                          .arg(shown));
    if (!info.exists()) {
        if (!create)
            return refuse(
                QCoreApplication::translate("HerdStore", "There is no herd store %1.").arg(shown));
        if (!QDir().mkpath(info.absolutePath()))
            return refuse(QCoreApplication::translate(
                              "HerdStore", "The folder of the herd store %1 cannot be made.")
                              .arg(shown));
    }
    auto connection = SqliteConnection::open(location.path, create, &why);
    if (!connection)
        return refuse(
            QCoreApplication::translate("HerdStore", "The herd store %1 cannot be opened: %2")
                .arg(shown, why));
    return connection;
}

StoreConnection::Check StoreConnection::check(const QString& url, bool create,
                                              int connectMilliseconds)
{
    QString error;
    const auto location = StoreLocation::parse(url, &error);
    if (!location)
        return {false, error};
    auto connection = open(*location, create, &error, connectMilliseconds);
    if (!connection)
        return {false, error};
    const int found = HerdSchema::version(*connection);
    if (found < 0)
        return {false,
                QCoreApplication::translate("HerdStore", "The herd store %1 cannot be read: %2")
                    .arg(location->shown, connection->errorText())};
    if (found > HerdSchema::CurrentVersion)
        return {false, QCoreApplication::translate(
                           "HerdStore",
                           "The herd store %1 has schema version %2, newer than this Harvane "
                           "knows (%3): it was written by a newer Harvane, which is needed to "
                           "open it.")
                           .arg(location->shown)
                           .arg(found)
                           .arg(HerdSchema::CurrentVersion)};
    if (found == 0)
        return {true, QCoreApplication::translate(
                          "HerdStore",
                          "Connected to %1. It holds no herd yet: the first import makes it.")
                          .arg(location->shown)};
    const auto count = [&](const char* table) {
        auto s = connection->prepare(
            QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(table)));
        return s && s->next() ? s->intValue(0) : -1;
    };
    const std::int64_t animals = count("animal");
    const std::int64_t downloads = count("download");
    if (!connection->ok())
        return {false,
                QCoreApplication::translate("HerdStore", "The herd store %1 cannot be read: %2")
                    .arg(location->shown, connection->errorText())};
    QString message =
        QCoreApplication::translate(
            "HerdStore",
            "Connected to %1: a herd of %2 animals and %3 downloads (schema version %4).")
            .arg(location->shown)
            .arg(animals)
            .arg(downloads)
            .arg(found);
    auto* server = dynamic_cast<PostgresConnection*>(connection.get());
    if (server != nullptr && !server->mayWrite())
        message +=
            QLatin1Char(' ') +
            QCoreApplication::translate(
                "HerdStore", "This role may only read it: imports and changes need the grants the "
                             "README names.");
    return {true, message};
}
