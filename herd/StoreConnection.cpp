#include "herd/StoreConnection.h"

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
