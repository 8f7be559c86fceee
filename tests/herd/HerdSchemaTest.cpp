#include "herd/HerdSchema.h"
#include "herd/HerdStore.h"
#include "herd/SqliteConnection.h"
#include "herd/StoreLocation.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

StoreLocation location(const QString& url)
{
    QString error;
    const auto parsed = StoreLocation::parse(url, &error);
    EXPECT_TRUE(parsed) << error.toStdString();
    return parsed.value_or(StoreLocation{});
}

} // namespace

TEST(HerdSchema, ANewStoreRecordsItsVersionAndTimeZone)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Herd/herd.sqlite"));
    HerdStore::OpenOptions options;
    options.timeZoneForNewStore = "Europe/Berlin";
    auto opened = HerdStore::open(location(QStringLiteral("sqlite:") + path), options);
    ASSERT_TRUE(opened.store) << opened.error.toStdString();
    EXPECT_EQ(opened.store->zone().id(), QByteArray("Europe/Berlin"));
    opened.store.reset();

    QString error;
    auto connection = SqliteConnection::open(path, false, &error);
    ASSERT_TRUE(connection) << error.toStdString();
    EXPECT_EQ(HerdSchema::version(*connection), HerdSchema::CurrentVersion);
    // Opening again changes nothing: one row per migration, the zone kept.
    connection.reset();
    options.timeZoneForNewStore = "America/New_York";
    opened = HerdStore::open(location(QStringLiteral("sqlite:") + path), options);
    ASSERT_TRUE(opened.store);
    EXPECT_EQ(opened.store->zone().id(), QByteArray("Europe/Berlin"));
    opened.store.reset();
    connection = SqliteConnection::open(path, false, &error);
    auto rows = connection->prepare(QStringLiteral("SELECT COUNT(*) FROM schema_version"));
    ASSERT_TRUE(rows && rows->next());
    EXPECT_EQ(rows->intValue(0), HerdSchema::CurrentVersion);
}

TEST(HerdSchema, AStoreOfANewerVersionIsRefusedAndLeftAlone)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("herd.sqlite"));
    ASSERT_TRUE(HerdStore::open(location(path)).store);
    {
        QString error;
        auto connection = SqliteConnection::open(path, false, &error);
        ASSERT_TRUE(connection->execute(
            QStringLiteral("INSERT INTO schema_version VALUES (%1, 0, 'future')")
                .arg(HerdSchema::CurrentVersion + 1)));
    }
    QFile before(path);
    ASSERT_TRUE(before.open(QIODevice::ReadOnly));
    const QByteArray bytes = before.readAll();
    before.close();

    const auto opened = HerdStore::open(location(path));
    EXPECT_FALSE(opened.store);
    EXPECT_TRUE(opened.error.contains(QStringLiteral("newer"))) << opened.error.toStdString();
    EXPECT_TRUE(opened.error.contains(QString::number(HerdSchema::CurrentVersion + 1)));
    QFile after(path);
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), bytes);
}

TEST(HerdSchema, FilesThatAreNoStoreAndUrlsOfNoKnownKindAreRefusedWithAMessage)
{
    QTemporaryDir dir;
    const QString text = dir.filePath(QStringLiteral("notes.sqlite"));
    QFile file(text);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(4096, 'x'));
    file.close();
    auto opened = HerdStore::open(location(text));
    EXPECT_FALSE(opened.store);
    EXPECT_TRUE(opened.error.contains(text)) << opened.error.toStdString();

    opened = HerdStore::open(location(dir.path()));
    EXPECT_FALSE(opened.store);

    QString error;
    EXPECT_FALSE(StoreLocation::parse(QStringLiteral("mysql://host/db"), &error));
    EXPECT_FALSE(error.isEmpty());
    const auto server = StoreLocation::parse(QStringLiteral("postgresql://u@host/herd"), &error);
    ASSERT_TRUE(server);
    EXPECT_EQ(server->kind, StoreLocation::Kind::PostgreSql);
    EXPECT_FALSE(HerdStore::open(*server).store);
}

TEST(HerdSchema, TheStoreIsChosenByOptionThenEnvironmentThenDataRoot)
{
    QString error;
    qunsetenv(StoreLocation::EnvironmentVariable);
    auto chosen = StoreLocation::resolve({}, QStringLiteral("/data"), &error);
    ASSERT_TRUE(chosen);
    EXPECT_EQ(chosen->path, QStringLiteral("/data/Herd/herd.sqlite"));
    qputenv(StoreLocation::EnvironmentVariable, "sqlite:///elsewhere/h.sqlite");
    chosen = StoreLocation::resolve({}, QStringLiteral("/data"), &error);
    EXPECT_EQ(chosen->path, QStringLiteral("/elsewhere/h.sqlite"));
    chosen = StoreLocation::resolve(QStringLiteral("sqlite:/given.sqlite"), QStringLiteral("/data"),
                                    &error);
    EXPECT_EQ(chosen->path, QStringLiteral("/given.sqlite"));
    qunsetenv(StoreLocation::EnvironmentVariable);
}
