#pragma once

#include "herd/StoreLocation.h"

#include <QString>

#include <optional>

// The herd settings, kept in "Herd/settings.ini" under the data root, so
// that the program and harvane-cli share them: the store chosen in
// Herd > Store... and whether every download the program makes is stored
// in the herd as it is written.
class HerdSettings {
public:
    static constexpr auto FileName = "settings.ini";

    explicit HerdSettings(QString dataRoot);

    [[nodiscard]] QString dataRoot() const { return m_dataRoot; }
    [[nodiscard]] QString path() const;

    // The store chosen in the program; empty when none was.
    [[nodiscard]] QString storeUrl() const;
    bool setStoreUrl(const QString& url, QString* error);
    [[nodiscard]] bool importDownloads() const;
    bool setImportDownloads(bool on, QString* error);

    // The store in use: `explicitUrl` (--store) first, then HARVANE_STORE,
    // then the one chosen here, then Herd/herd.sqlite under the data root.
    std::optional<StoreLocation> location(const QString& explicitUrl, QString* error) const;

    // A store's URL as it may be shown: a server's password left out.
    static QString shownUrl(const QString& url);
    // How a store is named to the user: its SQLite file, or its URL without
    // password.
    static QString shownLocation(const StoreLocation& location);

private:
    bool write(const QString& key, const QVariant& value, QString* error);

    QString m_dataRoot;
};
