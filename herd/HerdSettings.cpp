#include "herd/HerdSettings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QUrl>
#include <QUrlQuery>

namespace {

constexpr auto StoreKey = "store/url";
constexpr auto ImportKey = "store/importDownloads";

} // namespace

HerdSettings::HerdSettings(QString dataRoot) : m_dataRoot(std::move(dataRoot)) {}

QString HerdSettings::path() const
{
    return QDir(QDir(m_dataRoot).filePath(QString::fromLatin1(StoreLocation::FolderName)))
        .filePath(QString::fromLatin1(FileName));
}

QString HerdSettings::storeUrl() const
{
    const QSettings settings(path(), QSettings::IniFormat);
    return settings.value(QString::fromLatin1(StoreKey)).toString();
}

bool HerdSettings::importDownloads() const
{
    const QSettings settings(path(), QSettings::IniFormat);
    return settings.value(QString::fromLatin1(ImportKey), true).toBool();
}

bool HerdSettings::setStoreUrl(const QString& url, QString* error)
{
    return write(QString::fromLatin1(StoreKey), url, error);
}

bool HerdSettings::setImportDownloads(bool on, QString* error)
{
    return write(QString::fromLatin1(ImportKey), on, error);
}

bool HerdSettings::write(const QString& key, const QVariant& value, QString* error)
{
    const QString file = path();
    if (!QDir().mkpath(QFileInfo(file).absolutePath())) {
        if (error != nullptr)
            *error = QCoreApplication::translate("HerdSettings",
                                                 "The herd settings cannot be written to %1.")
                         .arg(QDir::toNativeSeparators(file));
        return false;
    }
    QSettings settings(file, QSettings::IniFormat);
    settings.setValue(key, value);
    settings.sync();
    if (settings.status() != QSettings::NoError) {
        if (error != nullptr)
            *error = QCoreApplication::translate("HerdSettings",
                                                 "The herd settings cannot be written to %1.")
                         .arg(QDir::toNativeSeparators(file));
        return false;
    }
    return true;
}

std::optional<StoreLocation> HerdSettings::location(const QString& explicitUrl,
                                                    QString* error) const
{
    if (explicitUrl.isEmpty() &&
        qEnvironmentVariable(StoreLocation::EnvironmentVariable).isEmpty()) {
        const QString chosen = storeUrl();
        if (!chosen.isEmpty())
            return StoreLocation::parse(chosen, error);
    }
    return StoreLocation::resolve(explicitUrl, m_dataRoot, error);
}

QString HerdSettings::shownUrl(const QString& url)
{
    QUrl parsed(url);
    if (!parsed.isValid() || parsed.scheme().isEmpty() || parsed.password().isEmpty())
        return url;
    parsed.setPassword({});
    return parsed.toString();
}

QString HerdSettings::shownLocation(const StoreLocation& location)
{
    if (location.kind == StoreLocation::Kind::Sqlite)
        return QDir::toNativeSeparators(location.path);
    QUrl parsed(location.url);
    QUrlQuery query(parsed);
    if (query.hasQueryItem(QStringLiteral("password"))) {
        query.removeAllQueryItems(QStringLiteral("password"));
        parsed.setQuery(query);
    }
    return shownUrl(parsed.toString());
}
