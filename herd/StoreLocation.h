#pragma once

#include <QString>

#include <optional>

// Where a herd store is: "sqlite:/path/herd.sqlite" (a plain path is taken
// for a SQLite file too) or, for a server, "postgresql://..." and
// "postgres://..." (libpq's URL, with schema=NAME for the schema the herd
// lives in). Chosen by --store, else by HARVANE_STORE, else
// "Herd/herd.sqlite" under the data root.
struct StoreLocation {
    static constexpr auto EnvironmentVariable = "HARVANE_STORE";
    static constexpr auto FolderName = "Herd";
    static constexpr auto FileName = "herd.sqlite";

    enum class Kind { Sqlite, PostgreSql };

    Kind kind = Kind::Sqlite;
    QString url;  // as given (it may hold a password: never shown)
    QString path; // the SQLite file, absolute
    // A server: what libpq is given (our own parameters taken out), and the
    // schema named in the URL (empty: the first schema of the search path).
    QString server;
    QString schema;
    int connectSeconds = 0; // the URL's connect_timeout

    // The store as messages name it: the file, or the URL without a password.
    QString shown;

    // Nothing, with the message, when `url` names no store this program
    // knows how to reach.
    static std::optional<StoreLocation> parse(const QString& url, QString* error);
    // `explicitUrl` is the --store value or empty; `dataRoot` the data root.
    static std::optional<StoreLocation> resolve(const QString& explicitUrl, const QString& dataRoot,
                                                QString* error);
    // "sqlite:/ROOT/Herd/herd.sqlite"
    static QString defaultUrl(const QString& dataRoot);
};
