#include "herd/StoreLocation.h"

#include "herd/PostgresConnection.h"

#include <QCoreApplication>
#include <QDir>

std::optional<StoreLocation> StoreLocation::parse(const QString& url, QString* error)
{
    const auto refuse = [&](const QString& message) {
        if (error != nullptr)
            *error = message;
        return std::nullopt;
    };
    const QString trimmed = url.trimmed();
    if (trimmed.isEmpty())
        return refuse(QCoreApplication::translate("StoreLocation", "No herd store was named."));
    StoreLocation location;
    location.url = trimmed;
    if (trimmed.startsWith(QLatin1String("postgresql://")) ||
        trimmed.startsWith(QLatin1String("postgres://"))) {
        location.kind = Kind::PostgreSql;
        QString why;
        const auto address = PostgresConnection::parseUrl(trimmed, &why);
        if (!address)
            return refuse(why);
        location.server = address->conninfo;
        location.schema = address->schema;
        location.shown = address->shown;
        location.connectSeconds = address->connectSeconds;
        return location;
    }
    QString path = trimmed;
    if (trimmed.startsWith(QLatin1String("sqlite:"))) {
        path = trimmed.mid(7);
        // sqlite:///abs/path as in other programs' URLs.
        if (path.startsWith(QLatin1String("//")))
            path = path.mid(2);
    } else if (trimmed.contains(QLatin1String("://"))) {
        return refuse(
            QCoreApplication::translate(
                "StoreLocation", "Unknown kind of herd store: %1 (use sqlite:/path/herd.sqlite)")
                .arg(trimmed));
    }
    if (path.isEmpty())
        return refuse(
            QCoreApplication::translate("StoreLocation", "The herd store %1 names no file.")
                .arg(trimmed));
    location.kind = Kind::Sqlite;
    location.path = QDir::cleanPath(QDir(path).absolutePath());
    location.shown = QDir::toNativeSeparators(location.path);
    return location;
}

std::optional<StoreLocation> StoreLocation::resolve(const QString& explicitUrl,
                                                    const QString& dataRoot, QString* error)
{
    if (!explicitUrl.isEmpty())
        return parse(explicitUrl, error);
    const QString fromEnvironment = qEnvironmentVariable(EnvironmentVariable);
    if (!fromEnvironment.isEmpty())
        return parse(fromEnvironment, error);
    return parse(defaultUrl(dataRoot), error);
}

QString StoreLocation::defaultUrl(const QString& dataRoot)
{
    return QStringLiteral("sqlite:") +
           QDir(QDir(dataRoot).filePath(QString::fromLatin1(FolderName)))
               .absoluteFilePath(QString::fromLatin1(FileName));
}
