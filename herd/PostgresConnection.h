#pragma once

#include "herd/HerdConnection.h"

#include <QElapsedTimer>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

struct pg_conn;
struct pg_result;

// The herd store on a PostgreSQL server, through libpq.
//
// - Statements: "?" becomes $1, $2, ...; a statement runs unnamed the first
//   time and is prepared on the server when it runs again; results come in
//   binary form. A stream of many rows is a binary COPY of the query to
//   this side, read a row at a time.
// - Bulk inserts: binary COPY, straight into the table when there is no
//   conflict clause, else into a temporary staging table and from there with
//   one INSERT ... SELECT ... ON CONFLICT.
// - Writers take turns: beginWrite() takes a transaction-level advisory lock
//   of the store (its schema), so that an import reads what is stored and
//   writes what is new without another import between; it waits up to the
//   lock time-out.
// - Nothing waits for ever: the connection has a time limit, every statement
//   a time-out on the server and a deadline here (a server that stops
//   answering closes the connection), and a lost connection fails the open
//   transaction (Failure::Lost); the next transaction connects anew.
// - Each store is a schema of the database: several herds may share one.
class PostgresConnection : public HerdConnection {
public:
    struct Limits {
        // Connecting, all in all (also the time the program waits for a
        // server that cannot be reached); 0: the URL's or PGCONNECT_TIMEOUT's
        // connect_timeout, else DefaultConnectMilliseconds.
        int connectMilliseconds = 0;
        // A statement on the server, and a writer's wait for another one;
        // used unless the server, the database or the role set their own.
        int statementMilliseconds = 300'000;
        int lockMilliseconds = 60'000;
        int idleInTransactionMilliseconds = 300'000;
        // How much longer than the server's statement time-out this side
        // waits for an answer before it gives the connection up.
        int answerGraceMilliseconds = 30'000;
    };
    static constexpr int DefaultConnectMilliseconds = 10'000;

    // A store URL taken apart: what libpq is given (our own parameters taken
    // out), the schema named in it (empty: the first of the search path),
    // and the URL as messages show it, without a password.
    struct Address {
        QString conninfo;
        QString schema;
        QString shown;
        int connectSeconds = 0; // the URL's connect_timeout, when it gives one
    };
    // "postgresql://[USER[:PASSWORD]@][HOST][:PORT][/DB][?PARAM=VALUE&...]"
    // (also "postgres://"): libpq's URL, its environment (PGHOST, PGUSER,
    // PGPASSWORD, ...), password file and service file; our one parameter is
    // schema=NAME. Nothing, with the message, when libpq cannot read it.
    static std::optional<Address> parseUrl(const QString& url, QString* error);

    ~PostgresConnection() override;
    PostgresConnection(const PostgresConnection&) = delete;
    PostgresConnection& operator=(const PostgresConnection&) = delete;

    // Connects and selects the store's schema, making it when `create` and
    // it is missing. Nothing, with the message, when that fails.
    static std::unique_ptr<PostgresConnection> open(const Address& address, bool create,
                                                    QString* error, const Limits& limits);
    static std::unique_ptr<PostgresConnection> open(const Address& address, bool create,
                                                    QString* error)
    {
        return open(address, create, error, Limits{});
    }

    [[nodiscard]] Dialect dialect() const override { return Dialect::PostgreSql; }
    [[nodiscard]] QString displayName() const override;
    std::unique_ptr<HerdStatement> prepare(const QString& sql) override;
    std::unique_ptr<HerdStatement> prepareStream(const QString& sql) override;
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
    bool continueIdsAfter(const QString& table) override;
    [[nodiscard]] QString typeName(Type type) const override;
    [[nodiscard]] QString clusteredTableSuffix() const override { return {}; }

    // The schema the store lives in.
    [[nodiscard]] QString schema() const { return m_schema; }
    // The server process serving this connection (0 when not connected).
    [[nodiscard]] int serverProcess() const;
    // Whether the connection's role may write to the store's tables.
    bool mayWrite();

    // For the statements and bulk inserts of this connection.
    struct Parameters;
    pg_result* run(const QByteArray& sql, const Parameters& parameters, bool isSelect,
                   QByteArray* preparedName, std::uint64_t* preparedGeneration);
    void forgetPrepared(const QByteArray& name, std::uint64_t generation);
    bool copyIn(const QByteArray& command, const QByteArray& data, bool finish, bool* started);
    // A COPY FROM STDIN (`in`) or TO STDOUT started; false on an error.
    bool copyStart(const QByteArray& command, bool in);
    // The data of a COPY TO STDOUT a message at a time: true with a row in
    // `row` (freed by the caller with PQfreemem), false at the end, with
    // `failed` when it ended on an error.
    bool copyOutNext(char** row, int* length, bool* failed);
    // The types of a table's columns, by name (empty on an error).
    std::map<QString, unsigned> columnTypes(const QString& table);
    // "?" marks replaced by $1, $2, ...; their number in `count`.
    static QByteArray numberedParameters(const QString& sql, int* count);
    // "?" marks replaced by `values` as literals ("(-5)"); false when their
    // number differs.
    static bool withIntegerLiterals(const QString& sql, const std::vector<std::int64_t>& values,
                                    QByteArray* out);

private:
    struct Connection;
    PostgresConnection(Address address, const Limits& limits);

    bool connect(bool create, QString* error);
    void disconnect();
    // Connected, or connected anew when the connection was lost outside a
    // transaction; false (the failure recorded) when that cannot be.
    bool ready();
    // Waits for the results of what was sent; the last one (owned by the
    // caller), or nothing with the failure recorded.
    pg_result* finish(int milliseconds);
    // Waits until the server sent more (up to `milliseconds` since `clock`
    // started) and takes it in; false, the connection given up, when
    // nothing came or it broke.
    bool awaitInput(const QElapsedTimer& clock, int milliseconds);
    // A statement without parameters, by the simple protocol: its last
    // result, or nothing with the failure recorded.
    pg_result* simple(const QByteArray& sql);
    pg_result* withParameters(const QByteArray& sql, const std::vector<QByteArray>& values);
    void failFrom(pg_result* result);
    void failLost(const QString& why);
    bool begin(const QByteArray& sql);
    QByteArray quoted(const QString& identifier) const;
    [[nodiscard]] int clientDeadline() const;
    [[nodiscard]] int connectLimit() const;

    Address m_address;
    Limits m_limits;
    pg_conn* m_conn = nullptr;
    QString m_schema;
    std::int64_t m_lockKey = 0;
    int m_statementTimeout = 0; // as the server applies it, in milliseconds
    bool m_inTransaction = false;
    // Bumped by every new connection: prepared statements and staging
    // tables of an earlier one are gone.
    std::uint64_t m_generation = 0;
    std::vector<QByteArray> m_toDeallocate;
    std::map<QString, std::map<QString, unsigned>> m_columnTypes;
    std::uint64_t m_typesGeneration = 0;
    // After a failed attempt to connect anew, further attempts wait a
    // little, so that a view's many statements fail at once, not each
    // after the connection's time limit.
    QElapsedTimer m_lastAttempt;
    QString m_lastAttemptError;
    std::uint64_t m_nextName = 0;
    // Statements ask it whether their connection still exists.
    std::shared_ptr<PostgresConnection*> m_self;
};
