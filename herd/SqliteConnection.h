#pragma once

#include "herd/HerdConnection.h"

struct sqlite3;

// The herd store in one SQLite file, through SQLite's own C API: prepared
// statements reused for bulk inserts, write-ahead logging so that readers go
// on while one writer writes, and a busy time-out so that the program and
// harvane-cli can import at the same time (the second waits its turn).
class SqliteConnection : public HerdConnection {
public:
    // How long a writer waits for another one before giving up.
    static constexpr int DefaultBusyMilliseconds = 60'000;

    ~SqliteConnection() override;
    SqliteConnection(const SqliteConnection&) = delete;
    SqliteConnection& operator=(const SqliteConnection&) = delete;

    // Opens (and when `create`, makes) the file. Nothing, with the reason in
    // `error`, when it cannot be opened or is not a database.
    static std::unique_ptr<SqliteConnection> open(const QString& path, bool create, QString* error,
                                                  int busyMilliseconds = DefaultBusyMilliseconds);

    [[nodiscard]] Dialect dialect() const override { return Dialect::Sqlite; }
    [[nodiscard]] QString displayName() const override { return m_path; }
    std::unique_ptr<HerdStatement> prepare(const QString& sql) override;
    bool execute(const QString& sql) override;
    bool beginWrite() override;
    bool beginRead() override;
    bool commit() override;
    void rollback() override;
    [[nodiscard]] bool inTransaction() const override { return m_inTransaction; }
    std::unique_ptr<HerdBulkInsert> bulkInsert(const QString& table, const QStringList& columns,
                                               const QString& conflict) override;
    bool hasTable(const QString& name) override;
    QStringList tableNames() override;
    QStringList columnNames(const QString& table) override;
    [[nodiscard]] QString typeName(Type type) const override;
    [[nodiscard]] QString clusteredTableSuffix() const override
    {
        return QStringLiteral(" WITHOUT ROWID");
    }

    // Records a failed call of the C API with the database's message.
    void failWith(int code);

private:
    SqliteConnection(sqlite3* db, QString path) : m_db(db), m_path(std::move(path)) {}
    void finishStatements();

    sqlite3* m_db = nullptr;
    QString m_path;
    bool m_inTransaction = false;
};
