// The store on a PostgreSQL server where a server differs from a file: a
// connection killed mid-import, a server that stops and starts again or
// stops answering, roles without superuser rights; and, for both backends,
// a store of the previous schema version, a copy between stores and a query
// of many rows read as a stream.

#include "tests/herd/HerdFixture.h"

#include "herd/HerdSchema.h"
#include "herd/PostgresConnection.h"
#include "herd/StoreConnection.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>

#include <csignal>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

const QDateTime March(QDate(2024, 3, 1), QTime(6, 0, 0));

QString serverUrl()
{
    return qEnvironmentVariable("HARVANE_TEST_PG_URL");
}

QString withParameter(const QString& url, const QString& parameter)
{
    return url + (url.contains(QLatin1Char('?')) ? QLatin1Char('&') : QLatin1Char('?')) + parameter;
}

// A connection to the test server as its superuser, for what the tests do
// around the program: killing a connection, making roles and schemas.
std::unique_ptr<PostgresConnection> adminConnection()
{
    QString error;
    const auto address = PostgresConnection::parseUrl(serverUrl(), &error);
    if (!address)
        return nullptr;
    auto connection = PostgresConnection::open(*address, false, &error);
    EXPECT_TRUE(connection) << error.toStdString();
    return connection;
}

bool admin(PostgresConnection& connection, const QString& sql)
{
    const bool done = connection.execute(sql);
    EXPECT_TRUE(done) << sql.toStdString() << ": " << connection.errorText().toStdString();
    connection.clearError();
    return done;
}

// The PostgreSQL cases of a test that needs a server of its own or the
// server's superuser.
class HerdServer : public ::testing::Test {
protected:
    QTemporaryDir folder;

    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        HERD_SKIP_WITHOUT_SERVER(std::string("postgresql"));
    }
    void TearDown() override { herdTestDropStore("postgresql", folder); }
    QString url() const { return herdTestStoreUrl("postgresql", folder); }
    QString path(const QString& name) const { return folder.filePath(name); }
};

// A throw-away cluster of the test's own, for a test that stops and starts
// its server (the shared one serves the other tests meanwhile). As root it
// belongs to the `postgres` user, as scripts/with-postgres.sh does it.
class OwnCluster {
public:
    OwnCluster()
    {
        m_bindir = qEnvironmentVariable("HARVANE_TEST_PG_BINDIR");
        if (m_bindir.isEmpty() || !m_folder.isValid())
            return;
        m_dir = m_folder.path();
        if (::geteuid() == 0) {
            m_asOwner = {QStringLiteral("runuser"), QStringLiteral("-u"),
                         QStringLiteral("postgres"), QStringLiteral("--")};
            if (run(QStringLiteral("chown"), {QStringLiteral("postgres"), m_dir}).exitCode != 0)
                return;
        }
        const Finished made =
            owner(QStringLiteral("initdb"),
                  {QStringLiteral("-D"), m_dir + QStringLiteral("/data"), QStringLiteral("-A"),
                   QStringLiteral("trust"), QStringLiteral("-U"), QStringLiteral("harvane")});
        m_made = made.exitCode == 0;
        if (!m_made)
            m_problem = made.err;
    }
    ~OwnCluster()
    {
        if (m_made)
            stop();
    }
    OwnCluster(const OwnCluster&) = delete;
    OwnCluster& operator=(const OwnCluster&) = delete;

    [[nodiscard]] bool made() const { return m_made; }
    [[nodiscard]] QString problem() const
    {
        return m_bindir.isEmpty() ? QStringLiteral("HARVANE_TEST_PG_BINDIR is not set") : m_problem;
    }
    bool start()
    {
        return owner(QStringLiteral("pg_ctl"),
                     {QStringLiteral("-D"), m_dir + QStringLiteral("/data"), QStringLiteral("-l"),
                      m_dir + QStringLiteral("/server.log"), QStringLiteral("-w"),
                      QStringLiteral("-o"),
                      QStringLiteral("-k %1 -c listen_addresses='' -c fsync=off").arg(m_dir),
                      QStringLiteral("start")})
                   .exitCode == 0;
    }
    bool stop()
    {
        return owner(QStringLiteral("pg_ctl"),
                     {QStringLiteral("-D"), m_dir + QStringLiteral("/data"), QStringLiteral("-m"),
                      QStringLiteral("fast"), QStringLiteral("-w"), QStringLiteral("stop")})
                   .exitCode == 0;
    }
    [[nodiscard]] QString url(const QString& schema) const
    {
        return QStringLiteral("postgresql://harvane@/postgres?host=%1&schema=%2")
            .arg(m_dir, schema);
    }

private:
    Finished owner(const QString& tool, const QStringList& arguments)
    {
        const QString program = m_bindir + QLatin1Char('/') + tool;
        if (m_asOwner.isEmpty())
            return run(program, arguments);
        return run(m_asOwner.front(), m_asOwner.mid(1) + QStringList{program} + arguments);
    }

    QTemporaryDir m_folder{QStringLiteral("/tmp/harvane-own-pg.XXXXXX")};
    QString m_bindir;
    QString m_dir;
    QStringList m_asOwner;
    QString m_problem;
    bool m_made = false;
};

} // namespace

TEST_F(HerdServer, AConnectionKilledMidImportRollsTheFileBackAndSaysSo)
{
    const LoggerSession small(12, 7, March, 60'000, 1);
    const LoggerSession big(13, 8, March, 40'000'000, 2);
    const QString first = small.save(path(QStringLiteral("small.bin")), 60'000);
    const QString second = big.save(path(QStringLiteral("big.bin")), 40'000'000);
    ASSERT_EQ(runHerd({QStringLiteral("import"), first, QStringLiteral("--store"), url()}).exitCode,
              0);
    const QList<QByteArray> sessions{big.header(40'000'000)};
    const QString before = herdFingerprint(url(), sessions);
    ASSERT_TRUE(before.endsWith(QStringLiteral("session 0 0")));
    auto server = adminConnection();
    ASSERT_TRUE(server);

    // The importer is known to the server by a name of its own; it is
    // killed as soon as its transaction has written.
    const QString name = QStringLiteral("harvane_kill_") + herdTestSchema(folder);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("PGAPPNAME"), name);
    QProcess importer;
    importer.setProcessEnvironment(environment);
    importer.start(QStringLiteral(HARVANE_CLI_PATH),
                   {QStringLiteral("herd"), QStringLiteral("import"), second,
                    QStringLiteral("--store"), url()});
    auto writer = server->prepare(QStringLiteral(
        "SELECT pid FROM pg_stat_activity WHERE application_name = ? AND backend_xid IS NOT NULL"));
    std::int64_t killed = 0;
    while (killed == 0 && importer.state() != QProcess::NotRunning) {
        writer->reset();
        writer->bindText(1, name);
        if (writer->next()) {
            auto kill =
                server->prepare(QStringLiteral("SELECT pg_terminate_backend(CAST(? AS integer))"));
            kill->bindInt(1, writer->intValue(0));
            ASSERT_TRUE(kill->next());
            killed = writer->intValue(0);
        } else {
            ASSERT_TRUE(writer->succeeded()) << server->errorText().toStdString();
            QThread::msleep(2);
        }
    }
    ASSERT_NE(killed, 0) << "the import ended before its connection could be killed";
    ASSERT_TRUE(importer.waitForFinished(120'000));
    const QString err =
        QString::fromUtf8(importer.readAllStandardOutput() + importer.readAllStandardError());
    EXPECT_EQ(importer.exitCode(), 1) << err.toStdString();
    EXPECT_TRUE(err.contains(QStringLiteral("Nothing of this was stored"))) << err.toStdString();
    EXPECT_EQ(herdFingerprint(url(), sessions), before);

    // Again, and it goes in whole, once.
    const Finished again =
        runHerd({QStringLiteral("import"), second, QStringLiteral("--store"), url()});
    EXPECT_EQ(again.exitCode, 0) << again.err.toStdString();
    EXPECT_TRUE(herdFingerprint(url(), sessions).endsWith(QStringLiteral("session 1 40000000")));
}

TEST_F(HerdServer, TheServerStoppedAndStartedWhileTheProgramRunsIsAMessageNotAHang)
{
    OwnCluster cluster;
    if (!cluster.made()) {
        if (herdTestServerRequired())
            FAIL() << "no cluster of its own: " << cluster.problem().toStdString();
        GTEST_SKIP() << "no cluster of its own: " << cluster.problem().toStdString();
    }
    ASSERT_TRUE(cluster.start());
    const LoggerSession one(12, 7, March, 200'000, 1);
    const LoggerSession two(13, 8, March, 200'000, 2);
    const QString a = one.save(path(QStringLiteral("a.bin")), 200'000);
    const QString b = two.save(path(QStringLiteral("b.bin")), 200'000);
    QString error;
    const auto location = StoreLocation::parse(cluster.url(QStringLiteral("herd")), &error);
    ASSERT_TRUE(location) << error.toStdString();
    auto opened = HerdStore::open(*location);
    ASSERT_TRUE(opened.store) << opened.error.toStdString();
    HerdStore& store = *opened.store;
    ASSERT_TRUE(store.importFile(a).ok());
    ASSERT_EQ(store.animals().size(), 1U);

    ASSERT_TRUE(cluster.stop());
    QElapsedTimer clock;
    clock.start();
    EXPECT_TRUE(store.animals().empty());
    EXPECT_FALSE(store.lastError().isEmpty());
    const ImportResult refused = store.importFile(b);
    EXPECT_FALSE(refused.ok());
    EXPECT_TRUE(refused.message.contains(QStringLiteral("Nothing of this was stored")))
        << refused.message.toStdString();
    // No wait on a server that is not there: a socket that is gone fails at once.
    EXPECT_LT(clock.elapsed(), 20'000);

    ASSERT_TRUE(cluster.start());
    // After a failed attempt to connect anew, the store tries again after
    // two seconds (so that a view's many statements fail at once, not each
    // after the connection's time limit); a user would try again later.
    QThread::msleep(2100);
    // The program goes on where it was, on a new connection.
    EXPECT_EQ(store.animals().size(), 1U) << store.lastError().toStdString();
    const ImportResult stored = store.importFile(b);
    EXPECT_TRUE(stored.ok()) << stored.message.toStdString();
    EXPECT_EQ(store.animals().size(), 2U);
}

TEST_F(HerdServer, AServerThatStopsAnsweringEndsTheWaitOnTime)
{
    // A statement on a server process that stopped: the deadline ends it,
    // and the next statement works on a new connection.
    QString error;
    const auto address = PostgresConnection::parseUrl(url(), &error);
    ASSERT_TRUE(address) << error.toStdString();
    PostgresConnection::Limits limits;
    limits.statementMilliseconds = 1000;
    limits.answerGraceMilliseconds = 1000;
    auto connection = PostgresConnection::open(*address, true, &error, limits);
    ASSERT_TRUE(connection) << error.toStdString();
    const int pid = connection->serverProcess();
    ASSERT_GT(pid, 0);
    // Inside a transaction (outside one, a read would be tried once more
    // on a new connection).
    ASSERT_TRUE(connection->beginRead());
    ASSERT_EQ(::kill(pid, SIGSTOP), 0);
    QElapsedTimer clock;
    clock.start();
    auto stalled = connection->prepare(QStringLiteral("SELECT 1"));
    EXPECT_FALSE(stalled->next());
    const qint64 waited = clock.elapsed();
    ::kill(pid, SIGCONT);
    connection->rollback();
    EXPECT_EQ(connection->failure(), HerdConnection::Failure::Lost);
    EXPECT_TRUE(connection->errorText().contains(QStringLiteral("no answer")))
        << connection->errorText().toStdString();
    EXPECT_LT(waited, 30'000);
    connection->clearError();
    auto next = connection->prepare(QStringLiteral("SELECT 2"));
    ASSERT_TRUE(next->next()) << connection->errorText().toStdString();
    EXPECT_EQ(next->intValue(0), 2);
    EXPECT_NE(connection->serverProcess(), pid);

    // A listener that never answers: connecting ends at the URL's connect_timeout.
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof local;
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&local), size), 0);
    ASSERT_EQ(::listen(listener, 4), 0);
    ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&local), &size), 0);
    const QString silent =
        QStringLiteral("postgresql://harvane@127.0.0.1:%1/herd?connect_timeout=2")
            .arg(ntohs(local.sin_port));
    clock.restart();
    const StoreConnection::Check check = StoreConnection::check(silent);
    const qint64 connecting = clock.elapsed();
    ::close(listener);
    EXPECT_FALSE(check.ok);
    EXPECT_TRUE(check.message.contains(QStringLiteral("cannot be reached")))
        << check.message.toStdString();
    EXPECT_LT(connecting, 15'000);
}

TEST_F(HerdServer, RolesWithoutSuperuserRightsWriteAndReadWhatTheirGrantsAllow)
{
    auto server = adminConnection();
    ASSERT_TRUE(server);
    const QString tag = herdTestSchema(folder).mid(5);
    const QString owner = QStringLiteral("herd_owner_") + tag;
    const QString writer = QStringLiteral("herd_writer_") + tag;
    const QString analyst = QStringLiteral("herd_analyst_") + tag;
    const QString schema = herdTestSchema(folder);
    struct Cleanup {
        PostgresConnection& server;
        QStringList roles;
        QString schema;
        ~Cleanup()
        {
            server.execute(QStringLiteral("DROP SCHEMA IF EXISTS %1 CASCADE").arg(schema));
            for (const QString& role : roles)
                server.execute(
                    QStringLiteral("DROP OWNED BY %1; DROP ROLE IF EXISTS %1").arg(role));
        }
    } cleanup{*server, {owner, writer, analyst}, schema};
    // What the README says a database's owner does: the herd's schema
    // belongs to a role of the program's; a second program's role and an
    // analyst's get grants.
    for (const QString& role : {owner, writer, analyst})
        ASSERT_TRUE(admin(*server, QStringLiteral("CREATE ROLE %1 LOGIN NOSUPERUSER NOCREATEDB "
                                                  "NOCREATEROLE")
                                       .arg(role)));
    ASSERT_TRUE(
        admin(*server, QStringLiteral("CREATE SCHEMA %1 AUTHORIZATION %2").arg(schema, owner)));
    const auto as = [&](const QString& role) {
        return withParameter(url(), QStringLiteral("user=") + role);
    };

    const LoggerSession first(12, 7, March, 100'000, 1);
    const LoggerSession second(13, 8, March, 100'000, 2);
    const QString a = first.save(path(QStringLiteral("a.bin")), 100'000);
    const QString b = second.save(path(QStringLiteral("b.bin")), 100'000);
    // The owner makes the store and imports.
    const Finished made =
        runHerd({QStringLiteral("import"), a, QStringLiteral("--store"), as(owner)});
    ASSERT_EQ(made.exitCode, 0) << made.err.toStdString();
    ASSERT_TRUE(admin(
        *server,
        QStringLiteral("SET ROLE %1; "
                       "GRANT USAGE ON SCHEMA %2 TO %3, %4; "
                       "GRANT SELECT, INSERT, UPDATE, DELETE ON ALL TABLES IN SCHEMA %2 TO %3; "
                       "GRANT USAGE ON ALL SEQUENCES IN SCHEMA %2 TO %3; "
                       "GRANT SELECT ON ALL TABLES IN SCHEMA %2 TO %4; RESET ROLE")
            .arg(owner, schema, writer, analyst)));
    // Another program's role with the writer's grants imports too.
    const Finished written =
        runHerd({QStringLiteral("import"), b, QStringLiteral("--store"), as(writer)});
    EXPECT_EQ(written.exitCode, 0) << written.err.toStdString();
    // The analyst reads everything and writes nothing.
    const Finished listed =
        runHerd({QStringLiteral("animals"), QStringLiteral("--store"), as(analyst)});
    EXPECT_EQ(listed.exitCode, 0) << listed.err.toStdString();
    EXPECT_EQ(listed.out.count(QLatin1Char('\n')), 3) << listed.out.toStdString();
    const LoggerSession third(14, 9, March, 50'000, 3);
    const Finished refused =
        runHerd({QStringLiteral("import"), third.save(path(QStringLiteral("c.bin")), 50'000),
                 QStringLiteral("--store"), as(analyst)});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_TRUE(refused.out.contains(QStringLiteral("cannot be written to")) ||
                refused.err.contains(QStringLiteral("cannot be written to")))
        << refused.out.toStdString() << refused.err.toStdString();
    const StoreConnection::Check check = StoreConnection::check(as(analyst));
    EXPECT_TRUE(check.ok && check.message.contains(QStringLiteral("may only read")))
        << check.message.toStdString();
    // The analyst takes the herd to a laptop, and again later: a store it
    // may only read is copied all the same, and the second copy replaces
    // the first.
    QTemporaryDir laptopFolder;
    const QString laptop = herdTestStoreUrl("sqlite", laptopFolder);
    for (int round = 0; round < 2; ++round) {
        const Finished copied = runHerd({QStringLiteral("copy"), QStringLiteral("--from"),
                                         as(analyst), QStringLiteral("--to"), laptop});
        EXPECT_EQ(copied.exitCode, 0) << "round " << round << ": " << copied.err.toStdString();
    }
    EXPECT_EQ(herdFingerprint(laptop), herdFingerprint(as(owner)));
    // A role that may not make a schema is told who can.
    const Finished noSchema = runHerd(
        {QStringLiteral("import"), a, QStringLiteral("--store"),
         withParameter(serverUrl(), QStringLiteral("user=%1&schema=%2_none").arg(writer, schema))});
    EXPECT_EQ(noSchema.exitCode, 1);
    EXPECT_TRUE(noSchema.err.contains(QStringLiteral("CREATE SCHEMA")))
        << noSchema.err.toStdString();
}

namespace {

// A store of either backend made at the schema version before this one's.
class HerdMigration : public HerdBackendTest {};

INSTANTIATE_TEST_SUITE_P(Backends, HerdMigration, ::testing::ValuesIn(herdTestBackends()),
                         herdBackendName);

// Copies from a SQLite store to either backend and back into a new file.
class HerdCopy : public HerdBackendTest {};

INSTANTIATE_TEST_SUITE_P(Backends, HerdCopy, ::testing::ValuesIn(herdTestBackends()),
                         herdBackendName);

// A query of many rows read as a stream (on a server: a binary COPY).
class HerdStream : public HerdBackendTest {};

INSTANTIATE_TEST_SUITE_P(Backends, HerdStream, ::testing::ValuesIn(herdTestBackends()),
                         herdBackendName);

// The rows of a statement run to its end, one line each ("NULL" for NULL).
QStringList rowsOf(HerdStatement& s, int columns)
{
    QStringList rows;
    while (s.next()) {
        QStringList values;
        for (int c = 0; c < columns; ++c)
            values << (s.isNull(c) ? QStringLiteral("NULL") : QString::number(s.intValue(c)));
        rows << values.join(QLatin1Char(' '));
    }
    return rows;
}

} // namespace

TEST_P(HerdStream, AStreamGivesTheRowsOfTheStatementAndLeavesTheConnectionReady)
{
    QString error;
    const auto location = StoreLocation::parse(url(), &error);
    ASSERT_TRUE(location) << error.toStdString();
    auto db = StoreConnection::open(*location, true, &error);
    ASSERT_TRUE(db) << error.toStdString();
    const QString integer = db->typeName(HerdConnection::Type::Integer);
    ASSERT_TRUE(db->execute(QStringLiteral("CREATE TABLE numbers (a %1 NOT NULL, b %1); "
                                           "INSERT INTO numbers VALUES (1, NULL), (-5, 32767), "
                                           "(3, -4611686018427387904), (7, 9000000000)")
                                .arg(integer)))
        << db->errorText().toStdString();
    // Integers of each width, NULL, and a negative parameter right after a
    // minus (no comment made of the two).
    const QString query = QStringLiteral(
        "SELECT a, b, a -?, CAST(a AS INTEGER), CAST(a AS SMALLINT) FROM numbers WHERE a >= ? "
        "ORDER BY 1");
    const QStringList all{QStringLiteral("-5 32767 0 -5 -5"), QStringLiteral("1 NULL 6 1 1"),
                          QStringLiteral("3 -4611686018427387904 8 3 3"),
                          QStringLiteral("7 9000000000 12 7 7")};
    auto stream = db->prepareStream(query);
    ASSERT_TRUE(stream);
    for (const std::int64_t from : {-5, 2, 100}) {
        SCOPED_TRACE(from);
        stream->reset();
        stream->bindInt(1, -5);
        stream->bindInt(2, from);
        const QStringList expected = all.mid(from == -5 ? 0 : from == 2 ? 2 : 4);
        EXPECT_EQ(rowsOf(*stream, 5).join(QLatin1Char('/')).toStdString(),
                  expected.join(QLatin1Char('/')).toStdString());
        EXPECT_TRUE(stream->succeeded());
        EXPECT_TRUE(db->ok()) << db->errorText().toStdString();
    }
    // Within a read transaction, left after its first row: the rest is
    // read away, and the connection goes on.
    ASSERT_TRUE(db->beginRead()) << db->errorText().toStdString();
    stream->reset();
    stream->bindInt(1, 0);
    stream->bindInt(2, -5);
    ASSERT_TRUE(stream->next());
    stream->reset();
    auto left = db->prepareStream(QStringLiteral("SELECT a FROM numbers ORDER BY a"));
    ASSERT_TRUE(left->next());
    left.reset();
    auto plain = db->prepare(QStringLiteral("SELECT COUNT(*) FROM numbers"));
    ASSERT_TRUE(plain->next()) << db->errorText().toStdString();
    EXPECT_EQ(plain->intValue(0), 4);
    plain.reset();
    EXPECT_TRUE(db->commit()) << db->errorText().toStdString();

    // A parameter that is no integer is refused, with the reason.
    auto text = db->prepareStream(QStringLiteral("SELECT a FROM numbers WHERE a = ?"));
    text->bindText(1, QStringLiteral("1"));
    if (GetParam() == "postgresql") {
        EXPECT_FALSE(text->next());
        EXPECT_FALSE(text->succeeded());
        EXPECT_TRUE(db->errorText().contains(QStringLiteral("not an integer")))
            << db->errorText().toStdString();
        db->clearError();

        // A server's error in the middle of the rows fails the stream with
        // the server's message; the connection goes on.
        ASSERT_TRUE(db->beginRead());
        auto failing = db->prepareStream(
            QStringLiteral("SELECT 10 / (x - 3) FROM generate_series(1, 5) AS x"));
        EXPECT_EQ(rowsOf(*failing, 1).size(), 2);
        EXPECT_FALSE(failing->succeeded());
        EXPECT_TRUE(db->errorText().contains(QStringLiteral("division by zero")))
            << db->errorText().toStdString();
        db->rollback();
        db->clearError();
        // A column that is no integer is an error, not a wrong number.
        auto words = db->prepareStream(QStringLiteral("SELECT 'x' FROM numbers"));
        EXPECT_FALSE(words->next());
        EXPECT_FALSE(words->succeeded());
        EXPECT_FALSE(db->ok());
        db->clearError();
        auto after = db->prepare(QStringLiteral("SELECT COUNT(*) FROM numbers"));
        ASSERT_TRUE(after->next()) << db->errorText().toStdString();
        EXPECT_EQ(after->intValue(0), 4);
    }
}

TEST_P(HerdMigration, AStoreOfThePreviousSchemaVersionIsBroughtUpToDate)
{
    QString error;
    const auto location = StoreLocation::parse(url(), &error);
    ASSERT_TRUE(location) << error.toStdString();
    {
        auto connection = StoreConnection::open(*location, true, &error);
        ASSERT_TRUE(connection) << error.toStdString();
        const HerdSchema::Result previous =
            HerdSchema::prepare(*connection, HerdSchema::CurrentVersion - 1);
        ASSERT_EQ(previous.outcome, HerdSchema::Outcome::Ready) << previous.error.toStdString();
        EXPECT_EQ(HerdSchema::version(*connection), HerdSchema::CurrentVersion - 1);
    }
    const LoggerSession session(12, 7, March, 100'000, 1);
    const Finished imported =
        runHerd({QStringLiteral("import"), session.save(path(QStringLiteral("a.bin")), 100'000),
                 QStringLiteral("--store"), url()});
    EXPECT_EQ(imported.exitCode, 0) << imported.err.toStdString();
    auto connection = StoreConnection::open(*location, false, &error);
    ASSERT_TRUE(connection) << error.toStdString();
    EXPECT_EQ(HerdSchema::version(*connection), HerdSchema::CurrentVersion);
    EXPECT_TRUE(herdFingerprint(url()).contains(QStringLiteral("Implant 7 / Logger 12")));
}

TEST_P(HerdCopy, AWholeStoreCopiedThereAndBackAgainAndAgainIsTheSameStore)
{
    QTemporaryDir laptopFolder;
    const QString laptop = herdTestStoreUrl("sqlite", laptopFolder);
    const QString target = url();
    const LoggerSession first(12, 7, March, 300'000, 1);
    const LoggerSession second(13, 8, March, 300'000, 2);
    const QString a = first.save(path(QStringLiteral("a.bin")), 200'000);
    const QString longer = first.save(path(QStringLiteral("a2.bin")), 300'000);
    const QString b = second.save(path(QStringLiteral("b.bin")), 300'000);
    ASSERT_EQ(runHerd({QStringLiteral("import"), a, b, QStringLiteral("--store"), laptop}).exitCode,
              0);
    ASSERT_EQ(runHerd({QStringLiteral("animal"), QStringLiteral("Implant 7 / Logger 12"),
                       QStringLiteral("--rename"), QStringLiteral("Berta"),
                       QStringLiteral("--store"), laptop})
                  .exitCode,
              0);
    const auto copy = [](const QString& from, const QString& to) {
        return runHerd(
            {QStringLiteral("copy"), QStringLiteral("--from"), from, QStringLiteral("--to"), to});
    };
    const QList<QByteArray> sessions{first.header(300'000), second.header(300'000)};
    const QString original = herdFingerprint(laptop, sessions);

    // There, and again: the same store, nothing twice.
    for (int round = 0; round < 2; ++round) {
        const Finished copied = copy(laptop, target);
        ASSERT_EQ(copied.exitCode, 0) << copied.err.toStdString();
        EXPECT_EQ(herdFingerprint(target, sessions), original) << "round " << round;
    }
    // What the laptop gained since comes along with the next copy.
    ASSERT_EQ(
        runHerd({QStringLiteral("import"), longer, QStringLiteral("--store"), laptop}).exitCode, 0);
    const QString grown = herdFingerprint(laptop, sessions);
    ASSERT_NE(grown, original);
    ASSERT_EQ(copy(laptop, target).exitCode, 0);
    EXPECT_EQ(herdFingerprint(target, sessions), grown);

    // The copy works as a store of its own: new imports get new IDs.
    const LoggerSession third(14, 9, March, 100'000, 3);
    const Finished more =
        runHerd({QStringLiteral("import"), third.save(path(QStringLiteral("c.bin")), 100'000),
                 QStringLiteral("--store"), target});
    EXPECT_EQ(more.exitCode, 0) << more.err.toStdString();
    const QString withThird = herdFingerprint(target, sessions);
    EXPECT_TRUE(withThird.contains(QStringLiteral("Implant 9 / Logger 14")));

    // And back into a new file.
    QTemporaryDir backFolder;
    const QString back = herdTestStoreUrl("sqlite", backFolder);
    const Finished returned = copy(target, back);
    ASSERT_EQ(returned.exitCode, 0) << returned.err.toStdString();
    EXPECT_EQ(herdFingerprint(back, sessions), withThird);

    // A store with other data is not overwritten: the laptop's own store
    // never held a copy of the target.
    const Finished refused = copy(target, laptop);
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_TRUE(refused.err.contains(QStringLiteral("holds other data")))
        << refused.err.toStdString();
    EXPECT_EQ(herdFingerprint(laptop, sessions), grown);
    // Nor is a store copied into itself.
    EXPECT_EQ(copy(target, target).exitCode, 1);
}
