#pragma once

#include "herd/StoreLocation.h"

#include <QString>
#include <QStringList>

// A whole herd store copied into another, of either backend: a laptop's
// SQLite file onto the server, or the server's herd into a file.
//
// The copy replaces what the target holds, in one transaction, with
// everything the source holds (every table and column of its schema
// version, the IDs kept), from one consistent state of the source. So it
// may be run again and again: the target then holds the source as it is
// now, nothing twice. A target that holds anything else is refused and
// left alone: a copy goes only into an empty store or into one this same
// source was copied into before.
namespace StoreCopy {

struct Result {
    bool copied = false;
    QString message;      // what was done, or why not, for the user
    qint64 rows = 0;      // rows written into the target
    QStringList perTable; // "table: N rows"
};

Result copy(const StoreLocation& from, const StoreLocation& to);

} // namespace StoreCopy
