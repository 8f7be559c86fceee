#pragma once

#include <QString>

class HerdConnection;

// The herd store's tables, one place for every backend. The schema has a
// version, kept in the table schema_version (one row per migration applied);
// a store is brought up to CurrentVersion by applying, in order and each in
// its own transaction, the migrations from its version on. A store of a
// newer version than this program knows is refused, never touched.
namespace HerdSchema {

inline constexpr int CurrentVersion = 1;

enum class Outcome { Ready, Newer, Failed };

struct Result {
    Outcome outcome = Outcome::Failed;
    int foundVersion = 0;
    QString error;
};

// Creates or migrates the schema on `connection`. Two programs opening a new
// store at the same moment create it once: each migration runs in a write
// transaction that checks the version again.
Result prepare(HerdConnection& connection);
// Brings the store only up to `version` (the tests make stores of earlier
// versions this way).
Result prepare(HerdConnection& connection, int version);

// The version a store has (0 for an empty one); -1 when it cannot be read.
int version(HerdConnection& connection);

// SQL with the dialect's type names in place of {id}, {int}, {real}, {text},
// {blob} and {clustered}.
QString dialectSql(const HerdConnection& connection, const QString& sql);

} // namespace HerdSchema
