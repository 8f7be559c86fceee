#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <optional>

// What the herd store asks of a database, and all it asks: statements with
// positional parameters ("?"), transactions, many rows at once, and the few
// words in which SQL dialects differ. The store's schema and queries are
// written once above this interface; a backend (SQLite on its C API today,
// PostgreSQL on libpq later) carries them out.
//
// No exceptions: a failing call returns false or nothing, and the connection
// keeps the first error until clearError(), so that a sequence of calls can
// be checked once, at its end, before it is committed.

// A prepared statement. Parameters count from 1, result columns from 0.
class HerdStatement {
public:
    // What a result column of the current row holds.
    enum class Value { Null, Integer, Real, Text, Blob };

    virtual ~HerdStatement() = default;

    virtual void bindNull(int index) = 0;
    virtual void bindInt(int index, std::int64_t value) = 0;
    virtual void bindDouble(int index, double value) = 0;
    virtual void bindText(int index, const QString& value) = 0;
    virtual void bindBlob(int index, const QByteArray& value) = 0;
    void bindOptional(int index, std::optional<std::int64_t> value)
    {
        if (value)
            bindInt(index, *value);
        else
            bindNull(index);
    }

    // Runs the statement, or moves to its next row: true while there is a
    // row. False at the end and on an error (the connection holds it).
    virtual bool next() = 0;
    // Runs a statement that returns no rows; false on an error.
    bool run()
    {
        while (next()) {
        }
        return succeeded();
    }
    [[nodiscard]] virtual bool succeeded() const = 0;

    [[nodiscard]] virtual Value valueType(int column) const = 0;
    [[nodiscard]] virtual bool isNull(int column) const = 0;
    [[nodiscard]] virtual std::int64_t intValue(int column) const = 0;
    [[nodiscard]] virtual double doubleValue(int column) const = 0;
    [[nodiscard]] virtual QString textValue(int column) const = 0;
    [[nodiscard]] virtual QByteArray blobValue(int column) const = 0;
    [[nodiscard]] std::optional<std::int64_t> optionalInt(int column) const
    {
        return isNull(column) ? std::nullopt : std::optional<std::int64_t>(intValue(column));
    }

    // Ready to run again, with the bindings cleared.
    virtual void reset() = 0;
};

// Many rows into one table within the current transaction: a reused
// prepared INSERT on SQLite, COPY into a staging table on PostgreSQL.
class HerdBulkInsert {
public:
    virtual ~HerdBulkInsert() = default;
    // The values of one row, in the order of the columns given, then add().
    virtual HerdStatement& row() = 0;
    virtual bool add() = 0;
    // Everything added is in the table (or, on a conflict, handled as the
    // conflict clause says); false on an error.
    virtual bool finish() = 0;
};

class HerdConnection {
public:
    enum class Dialect { Sqlite, PostgreSql };
    // The kind of the last error, for the words of the message. Lost: the
    // connection to a server broke or could not be made (what the open
    // transaction had written is gone; the next transaction connects anew).
    enum class Failure { None, Busy, Full, ReadOnly, NotADatabase, Lost, Other };
    // Column types the schema is written with.
    enum class Type { Id, Integer, Real, Text, Blob };

    virtual ~HerdConnection() = default;

    [[nodiscard]] virtual Dialect dialect() const = 0;
    // How the store is named in messages (a file path, a server and database).
    [[nodiscard]] virtual QString displayName() const = 0;

    // A statement, or nothing on an error.
    virtual std::unique_ptr<HerdStatement> prepare(const QString& sql) = 0;
    // Statements without results, separated by semicolons.
    virtual bool execute(const QString& sql) = 0;
    // A query of many rows (a herd's days over a year) read once, front to
    // back, to its end: a server backend hands its rows over as they come
    // instead of building one result of them all in memory. Its columns are
    // integers (or NULL), its parameters bound as integers. Where a backend
    // has no such way, an ordinary statement.
    virtual std::unique_ptr<HerdStatement> prepareStream(const QString& sql)
    {
        return prepare(sql);
    }

    // A transaction that writes: it waits for other writers (up to the busy
    // time-out) and sees everything they committed. Writers take turns
    // (SQLite: BEGIN IMMEDIATE; a server backend takes a transaction-level
    // lock of the store, such as an advisory lock), so that an import reads
    // what is stored and writes what is new without another import between.
    virtual bool beginWrite() = 0;
    // A transaction that only reads, from one consistent state.
    virtual bool beginRead() = 0;
    virtual bool commit() = 0;
    virtual void rollback() = 0;
    [[nodiscard]] virtual bool inTransaction() const = 0;

    // `conflict` is a backend-neutral clause such as
    // "ON CONFLICT (a, b) DO UPDATE SET c = excluded.c WHERE ...", or empty.
    virtual std::unique_ptr<HerdBulkInsert>
    bulkInsert(const QString& table, const QStringList& columns, const QString& conflict) = 0;

    // Whether the store has a table of that name (false also on an error).
    virtual bool hasTable(const QString& name) = 0;
    // The store's tables in the order they were made (a table after those
    // it refers to), and a table's columns in their order (empty on an
    // error): for code that must handle every table and column a later
    // schema version may add, such as a copy between stores.
    virtual QStringList tableNames() = 0;
    virtual QStringList columnNames(const QString& table) = 0;
    // After rows were inserted with their own IDs: the IDs the database
    // numbers itself continue beyond them (a server's sequences).
    virtual bool continueIdsAfter(const QString& table)
    {
        (void)table;
        return true;
    }

    // The type name for a column of the schema; `Id` is an integer primary
    // key the database numbers itself.
    [[nodiscard]] virtual QString typeName(Type type) const = 0;
    // Appended to CREATE TABLE for tables with a composite primary key whose
    // rows are read in key order ("WITHOUT ROWID" on SQLite).
    [[nodiscard]] virtual QString clusteredTableSuffix() const = 0;

    [[nodiscard]] bool ok() const { return m_failure == Failure::None; }
    [[nodiscard]] Failure failure() const { return m_failure; }
    [[nodiscard]] QString errorText() const { return m_error; }
    void clearError()
    {
        m_failure = Failure::None;
        m_error.clear();
    }

    // Keeps the first error since the last clearError().
    void fail(Failure failure, const QString& text)
    {
        if (m_failure != Failure::None)
            return;
        m_failure = failure;
        m_error = text;
    }

private:
    Failure m_failure = Failure::None;
    QString m_error;
};
