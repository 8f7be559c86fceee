#pragma once

#include <QString>

#include <optional>

// Where a herd store is: "sqlite:/path/herd.sqlite" (a plain path is taken
// for a SQLite file too) or, for a server, "postgresql://..." and
// "postgres://...". Chosen by --store, else by HARVANE_STORE, else
// "Herd/herd.sqlite" under the data root.
struct StoreLocation {
    static constexpr auto EnvironmentVariable = "HARVANE_STORE";
    static constexpr auto FolderName = "Herd";
    static constexpr auto FileName = "herd.sqlite";

    enum class Kind { Sqlite, PostgreSql };

    Kind kind = Kind::Sqlite;
    QString url;  // as given
    QString path; // the SQLite file, absolute

    // Nothing, with the message, when `url` names no store this program
    // knows how to reach.
    static std::optional<StoreLocation> parse(const QString& url, QString* error);
    // `explicitUrl` is the --store value or empty; `dataRoot` the data root.
    static std::optional<StoreLocation> resolve(const QString& explicitUrl, const QString& dataRoot,
                                                QString* error);
    // "sqlite:/ROOT/Herd/herd.sqlite"
    static QString defaultUrl(const QString& dataRoot);
};
