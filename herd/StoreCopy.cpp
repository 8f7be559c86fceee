#include "herd/StoreCopy.h"

#include "herd/HerdConnection.h"
#include "herd/HerdSchema.h"
#include "herd/StoreConnection.h"

#include <QCoreApplication>
#include <QUuid>

#include <algorithm>
#include <memory>

namespace {

// Settings that belong to a store itself and are not copied: who it is, and
// whose copy it holds.
const auto StoreIdSetting = QStringLiteral("store_id");
const auto CopiedFromSetting = QStringLiteral("copied_from");

QString setting(HerdConnection& connection, const QString& name)
{
    auto s = connection.prepare(QStringLiteral("SELECT value FROM store_setting WHERE name = ?"));
    if (!s)
        return {};
    s->bindText(1, name);
    return s->next() ? s->textValue(0) : QString();
}

bool putSetting(HerdConnection& connection, const QString& name, const QString& value, bool replace)
{
    auto s = connection.prepare(
        replace
            ? QStringLiteral("INSERT INTO store_setting (name, value) VALUES (?, ?) ON CONFLICT "
                             "(name) DO UPDATE SET value = excluded.value")
            : QStringLiteral("INSERT INTO store_setting (name, value) VALUES (?, ?) ON CONFLICT "
                             "(name) DO NOTHING"));
    if (!s)
        return false;
    s->bindText(1, name);
    s->bindText(2, value);
    return s->run();
}

// The store's own name among stores, given it the first time it is asked.
// A store that has none yet and may only be read (an analyst's role copying
// the herd to a laptop) is named by where it is, so that copying it again
// from there finds its earlier copy.
QString storeId(HerdConnection& connection, const StoreLocation& location)
{
    QString id = setting(connection, StoreIdSetting);
    if (!id.isEmpty() || !connection.ok())
        return id;
    if (connection.beginWrite() &&
        putSetting(connection, StoreIdSetting, QUuid::createUuid().toString(QUuid::WithoutBraces),
                   false) &&
        connection.commit())
        return setting(connection, StoreIdSetting);
    const bool readOnly = connection.failure() == HerdConnection::Failure::ReadOnly;
    connection.rollback();
    if (!readOnly)
        return {};
    connection.clearError();
    return QStringLiteral("location:") + location.shown;
}

// Opens a store of the current schema version, or says why not.
std::unique_ptr<HerdConnection> openStore(const StoreLocation& location, bool create,
                                          QString* error)
{
    auto connection = StoreConnection::open(location, create, error);
    if (!connection)
        return nullptr;
    const HerdSchema::Result schema = HerdSchema::prepare(*connection);
    if (schema.outcome == HerdSchema::Outcome::Newer) {
        *error = QCoreApplication::translate(
                     "HerdStore",
                     "The herd store %1 has schema version %2, newer than this Harvane knows "
                     "(%3): it was written by a newer Harvane, which is needed to open it.")
                     .arg(location.shown)
                     .arg(schema.foundVersion)
                     .arg(HerdSchema::CurrentVersion);
        return nullptr;
    }
    if (schema.outcome != HerdSchema::Outcome::Ready) {
        *error = QCoreApplication::translate("HerdStore", "The herd store %1 cannot be opened: %2")
                     .arg(location.shown, schema.error);
        return nullptr;
    }
    return connection;
}

// The rows of a table that a copy replaces: all but the store's own
// settings.
QString clearRows(const QString& table)
{
    return table == QLatin1String("store_setting")
               ? QStringLiteral("DELETE FROM store_setting WHERE name NOT IN ('store_id', "
                                "'copied_from')")
               : QStringLiteral("DELETE FROM %1").arg(table);
}

QString readRows(const QString& table, const QStringList& columns)
{
    const QString list = columns.join(QStringLiteral(", "));
    return table == QLatin1String("store_setting")
               ? QStringLiteral("SELECT %1 FROM store_setting WHERE name NOT IN ('store_id', "
                                "'copied_from')")
                     .arg(list)
               : QStringLiteral("SELECT %1 FROM %2").arg(list, table);
}

bool isData(const QString& table)
{
    return table != QLatin1String("schema_version") && table != QLatin1String("store_setting");
}

} // namespace

StoreCopy::Result StoreCopy::copy(const StoreLocation& from, const StoreLocation& to)
{
    Result result;
    const auto refuse = [&result](const QString& message) {
        result.message = message;
        return result;
    };
    QString error;
    auto source = openStore(from, false, &error);
    if (!source)
        return refuse(error);
    auto target = openStore(to, true, &error);
    if (!target)
        return refuse(error);
    const auto failed = [&](HerdConnection& connection, const StoreLocation& location) {
        const QString why = connection.errorText();
        source->rollback();
        target->rollback();
        return refuse(
            QCoreApplication::translate(
                "StoreCopy", "The copy from %1 to %2 failed at %3: %4. The target is as it was.")
                .arg(from.shown, to.shown, location.shown, why));
    };

    const QString sourceId = storeId(*source, from);
    if (sourceId.isEmpty())
        return failed(*source, from);
    const QString targetId = storeId(*target, to);
    if (targetId.isEmpty())
        return failed(*target, to);
    if (sourceId == targetId)
        return refuse(QCoreApplication::translate("StoreCopy", "%1 and %2 are the same herd store.")
                          .arg(from.shown, to.shown));

    // The target first, so that no import there comes between the check
    // and the copy; then one consistent state of the source.
    if (!target->beginWrite())
        return failed(*target, to);
    if (!source->beginRead())
        return failed(*source, from);
    QStringList tables = source->tableNames();
    tables.removeAll(QStringLiteral("schema_version"));
    const QStringList targetTables = target->tableNames();
    if (tables.isEmpty() || !source->ok())
        return failed(*source, from);
    for (const QString& table : tables)
        if (!targetTables.contains(table))
            return failed(*target, to);

    // Only into an empty store, or into an earlier copy of this one.
    bool empty = true;
    for (const QString& table : targetTables) {
        if (!isData(table))
            continue;
        auto any = target->prepare(QStringLiteral("SELECT 1 FROM %1 LIMIT 1").arg(table));
        if (!any)
            return failed(*target, to);
        empty = empty && !any->next();
        if (!any->succeeded())
            return failed(*target, to);
    }
    const QString copiedFrom = setting(*target, CopiedFromSetting);
    if (!empty && copiedFrom != sourceId) {
        source->rollback();
        target->rollback();
        return refuse(QCoreApplication::translate(
                          "StoreCopy",
                          "The herd store %1 holds other data already: a copy goes only into an "
                          "empty store or into one that %2 was copied into before. Nothing was "
                          "copied.")
                          .arg(to.shown, from.shown));
    }

    // What the target held goes (tables that refer to others first), then
    // everything of the source, table by table in the order they were made.
    for (auto table = tables.crbegin(); table != tables.crend(); ++table)
        if (!target->execute(clearRows(*table)))
            return failed(*target, to);
    for (const QString& table : tables) {
        const QStringList columns = source->columnNames(table);
        const QStringList targetColumns = target->columnNames(table);
        if (columns.isEmpty() || std::any_of(columns.begin(), columns.end(), [&](const QString& c) {
                return !targetColumns.contains(c);
            }))
            return failed(*target, to);
        auto read = source->prepare(readRows(table, columns));
        auto write = target->bulkInsert(table, columns, {});
        if (!read || !write)
            return failed(read ? *target : *source, read ? to : from);
        qint64 rows = 0;
        while (read->next()) {
            HerdStatement& row = write->row();
            for (int c = 0; c < columns.size(); ++c) {
                const int index = c + 1;
                switch (read->valueType(c)) {
                case HerdStatement::Value::Null:
                    row.bindNull(index);
                    break;
                case HerdStatement::Value::Integer:
                    row.bindInt(index, read->intValue(c));
                    break;
                case HerdStatement::Value::Real:
                    row.bindDouble(index, read->doubleValue(c));
                    break;
                case HerdStatement::Value::Text:
                    row.bindText(index, read->textValue(c));
                    break;
                case HerdStatement::Value::Blob:
                    row.bindBlob(index, read->blobValue(c));
                    break;
                }
            }
            if (!write->add())
                return failed(*target, to);
            ++rows;
        }
        if (!read->succeeded())
            return failed(*source, from);
        if (!write->finish() || !target->continueIdsAfter(table))
            return failed(*target, to);
        result.rows += rows;
        result.perTable << QStringLiteral("%1: %2").arg(table).arg(rows);
    }
    if (!putSetting(*target, CopiedFromSetting, sourceId, true))
        return failed(*target, to);
    source->rollback(); // it only read
    if (!target->commit())
        return failed(*target, to);
    result.copied = true;
    result.message = QCoreApplication::translate("StoreCopy", "%1 copied to %2: %3 rows.")
                         .arg(from.shown, to.shown)
                         .arg(result.rows);
    return result;
}
