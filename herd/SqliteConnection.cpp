#include "herd/SqliteConnection.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QThread>

#include <sqlite3.h>

#include <vector>

namespace {

HerdConnection::Failure failureOf(int code)
{
    switch (code & 0xFF) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return HerdConnection::Failure::Busy;
    case SQLITE_FULL:
        return HerdConnection::Failure::Full;
    case SQLITE_READONLY:
    case SQLITE_PERM:
        return HerdConnection::Failure::ReadOnly;
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT:
        return HerdConnection::Failure::NotADatabase;
    default:
        return HerdConnection::Failure::Other;
    }
}

class SqliteStatement : public HerdStatement {
public:
    SqliteStatement(SqliteConnection& connection, sqlite3_stmt* statement)
        : m_connection(connection), m_statement(statement)
    {}
    ~SqliteStatement() override { sqlite3_finalize(m_statement); }
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    void bindNull(int index) override { check(sqlite3_bind_null(m_statement, index)); }
    void bindInt(int index, std::int64_t value) override
    {
        check(sqlite3_bind_int64(m_statement, index, value));
    }
    void bindDouble(int index, double value) override
    {
        check(sqlite3_bind_double(m_statement, index, value));
    }
    void bindText(int index, const QString& value) override
    {
        const QByteArray utf8 = value.toUtf8();
        check(sqlite3_bind_text64(m_statement, index, utf8.constData(),
                                  static_cast<sqlite3_uint64>(utf8.size()), SQLITE_TRANSIENT,
                                  SQLITE_UTF8));
    }
    void bindBlob(int index, const QByteArray& value) override
    {
        // Kept (shared, not copied) until the statement is reset, so that
        // SQLite can read it in place.
        m_kept.push_back(value);
        check(sqlite3_bind_blob64(m_statement, index,
                                  value.isEmpty() ? "" : m_kept.back().constData(),
                                  static_cast<sqlite3_uint64>(value.size()), SQLITE_STATIC));
    }

    bool next() override
    {
        if (m_state == State::Done || m_state == State::Failed)
            return false;
        const int code = sqlite3_step(m_statement);
        if (code == SQLITE_ROW) {
            m_state = State::Row;
            return true;
        }
        if (code == SQLITE_DONE) {
            m_state = State::Done;
            return false;
        }
        m_state = State::Failed;
        m_connection.failWith(code);
        return false;
    }
    [[nodiscard]] bool succeeded() const override { return m_state != State::Failed; }

    [[nodiscard]] Value valueType(int column) const override
    {
        switch (sqlite3_column_type(m_statement, column)) {
        case SQLITE_INTEGER:
            return Value::Integer;
        case SQLITE_FLOAT:
            return Value::Real;
        case SQLITE_TEXT:
            return Value::Text;
        case SQLITE_BLOB:
            return Value::Blob;
        default:
            return Value::Null;
        }
    }
    [[nodiscard]] bool isNull(int column) const override
    {
        return sqlite3_column_type(m_statement, column) == SQLITE_NULL;
    }
    [[nodiscard]] std::int64_t intValue(int column) const override
    {
        return sqlite3_column_int64(m_statement, column);
    }
    [[nodiscard]] double doubleValue(int column) const override
    {
        return sqlite3_column_double(m_statement, column);
    }
    [[nodiscard]] QString textValue(int column) const override
    {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(m_statement, column));
        return QString::fromUtf8(text, sqlite3_column_bytes(m_statement, column));
    }
    [[nodiscard]] QByteArray blobValue(int column) const override
    {
        const void* data = sqlite3_column_blob(m_statement, column);
        return QByteArray(static_cast<const char*>(data),
                          sqlite3_column_bytes(m_statement, column));
    }

    void reset() override
    {
        sqlite3_reset(m_statement);
        sqlite3_clear_bindings(m_statement);
        m_kept.clear();
        m_state = State::Fresh;
    }

private:
    enum class State { Fresh, Row, Done, Failed };

    void check(int code)
    {
        if (code != SQLITE_OK) {
            m_state = State::Failed;
            m_connection.failWith(code);
        }
    }

    SqliteConnection& m_connection;
    sqlite3_stmt* m_statement;
    std::vector<QByteArray> m_kept;
    State m_state = State::Fresh;
};

class SqliteBulkInsert : public HerdBulkInsert {
public:
    explicit SqliteBulkInsert(std::unique_ptr<HerdStatement> statement)
        : m_statement(std::move(statement))
    {}
    HerdStatement& row() override { return *m_statement; }
    bool add() override
    {
        const bool done = m_statement->run();
        m_statement->reset();
        m_ok = m_ok && done;
        return done;
    }
    bool finish() override { return m_ok; }

private:
    std::unique_ptr<HerdStatement> m_statement;
    bool m_ok = true;
};

} // namespace

SqliteConnection::~SqliteConnection()
{
    if (m_inTransaction)
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close_v2(m_db);
}

std::unique_ptr<SqliteConnection> SqliteConnection::open(const QString& path, bool create,
                                                         QString* error, int busyMilliseconds)
{
    sqlite3* db = nullptr;
    // A connection serves one thread: SQLite's own locks would only cost.
    const int flags =
        SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | (create ? SQLITE_OPEN_CREATE : 0);
    const int code =
        sqlite3_open_v2(QDir::toNativeSeparators(path).toUtf8().constData(), &db, flags, nullptr);
    if (code != SQLITE_OK) {
        if (error != nullptr)
            *error = db != nullptr ? QString::fromUtf8(sqlite3_errmsg(db))
                                   : QString::fromUtf8(sqlite3_errstr(code));
        sqlite3_close_v2(db);
        return nullptr;
    }
    std::unique_ptr<SqliteConnection> connection(new SqliteConnection(db, path));
    sqlite3_busy_timeout(db, busyMilliseconds);
    // Reading the schema is where a file that is no database shows itself.
    // Write-ahead logging lets readers go on while an import writes; every
    // commit reaches the disk before it counts; the log shrinks back after
    // a large import; an import's pages stay in memory (32 MiB). While
    // another program makes the same new store, a step may find it locked
    // where SQLite does not wait: it is tried again, up to the busy time.
    const QStringList setup{QStringLiteral("SELECT count(*) FROM sqlite_master"),
                            QStringLiteral("PRAGMA journal_mode = WAL"),
                            QStringLiteral("PRAGMA synchronous = FULL"),
                            QStringLiteral("PRAGMA journal_size_limit = 8388608"),
                            QStringLiteral("PRAGMA cache_size = -32768"),
                            QStringLiteral("PRAGMA foreign_keys = ON")};
    QElapsedTimer waited;
    waited.start();
    for (const QString& sql : setup) {
        while (!connection->execute(sql)) {
            if (connection->failure() != Failure::Busy || waited.elapsed() > busyMilliseconds) {
                if (error != nullptr)
                    *error = connection->errorText();
                return nullptr;
            }
            connection->clearError();
            QThread::msleep(20);
        }
    }
    return connection;
}

void SqliteConnection::failWith(int code)
{
    const char* message = sqlite3_errmsg(m_db);
    fail(failureOf(code), QString::fromUtf8(message != nullptr ? message : sqlite3_errstr(code)));
}

std::unique_ptr<HerdStatement> SqliteConnection::prepare(const QString& sql)
{
    const QByteArray utf8 = sql.toUtf8();
    sqlite3_stmt* statement = nullptr;
    const int code = sqlite3_prepare_v3(m_db, utf8.constData(), static_cast<int>(utf8.size()),
                                        SQLITE_PREPARE_PERSISTENT, &statement, nullptr);
    if (code != SQLITE_OK) {
        failWith(code);
        sqlite3_finalize(statement);
        return nullptr;
    }
    return std::make_unique<SqliteStatement>(*this, statement);
}

bool SqliteConnection::execute(const QString& sql)
{
    const int code = sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, nullptr);
    if (code != SQLITE_OK) {
        failWith(code);
        return false;
    }
    return true;
}

void SqliteConnection::finishStatements()
{
    // A statement left on a row keeps its snapshot of the database, which
    // would keep this connection from writing after another one did.
    for (sqlite3_stmt* s = sqlite3_next_stmt(m_db, nullptr); s != nullptr;
         s = sqlite3_next_stmt(m_db, s))
        if (sqlite3_stmt_busy(s) != 0)
            sqlite3_reset(s);
}

bool SqliteConnection::beginWrite()
{
    finishStatements();
    // IMMEDIATE takes the write lock at once (waiting through the busy
    // time-out), so that two importers never both read and then both try
    // to write.
    m_inTransaction = execute(QStringLiteral("BEGIN IMMEDIATE"));
    return m_inTransaction;
}

bool SqliteConnection::beginRead()
{
    finishStatements();
    m_inTransaction = execute(QStringLiteral("BEGIN"));
    return m_inTransaction;
}

bool SqliteConnection::commit()
{
    if (!m_inTransaction)
        return false;
    if (!ok()) {
        rollback();
        return false;
    }
    finishStatements();
    if (!execute(QStringLiteral("COMMIT"))) {
        rollback();
        return false;
    }
    m_inTransaction = false;
    return true;
}

void SqliteConnection::rollback()
{
    finishStatements();
    if (sqlite3_get_autocommit(m_db) == 0)
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    m_inTransaction = false;
}

std::unique_ptr<HerdBulkInsert> SqliteConnection::bulkInsert(const QString& table,
                                                             const QStringList& columns,
                                                             const QString& conflict)
{
    QStringList marks;
    for (qsizetype i = 0; i < columns.size(); ++i)
        marks << QStringLiteral("?");
    auto statement = prepare(
        QStringLiteral("INSERT INTO %1 (%2) VALUES (%3) %4")
            .arg(table, columns.join(QLatin1Char(',')), marks.join(QLatin1Char(',')), conflict));
    if (!statement)
        return nullptr;
    return std::make_unique<SqliteBulkInsert>(std::move(statement));
}

bool SqliteConnection::hasTable(const QString& name)
{
    auto statement =
        prepare(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?"));
    if (!statement)
        return false;
    statement->bindText(1, name);
    return statement->next();
}

QStringList SqliteConnection::tableNames()
{
    QStringList names;
    auto statement = prepare(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' "
                                            "AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY "
                                            "rowid"));
    while (statement && statement->next())
        names << statement->textValue(0);
    return names;
}

QStringList SqliteConnection::columnNames(const QString& table)
{
    QStringList names;
    auto statement = prepare(QStringLiteral("SELECT name FROM pragma_table_info(?) ORDER BY cid"));
    if (!statement)
        return names;
    statement->bindText(1, table);
    while (statement->next())
        names << statement->textValue(0);
    return names;
}

QString SqliteConnection::typeName(Type type) const
{
    switch (type) {
    case Type::Id:
        return QStringLiteral("INTEGER PRIMARY KEY");
    case Type::Integer:
        return QStringLiteral("INTEGER");
    case Type::Real:
        return QStringLiteral("REAL");
    case Type::Text:
        return QStringLiteral("TEXT");
    case Type::Blob:
        return QStringLiteral("BLOB");
    }
    return {};
}
