#pragma once

#include "herd/HerdConnection.h"
#include "herd/StoreLocation.h"

#include <memory>

// The connection to the store a location names, of the backend it names.
namespace StoreConnection {

// Nothing, with the message for the user, when the store cannot be opened
// (or, unless `create`, does not exist yet). `connectMilliseconds` bounds
// the wait for a server (0: its URL's connect_timeout, else 10 s).
std::unique_ptr<HerdConnection> open(const StoreLocation& location, bool create, QString* error,
                                     int connectMilliseconds = 0);

// What a setting's "Test" button says of a store URL: whether the store can
// be reached and what it holds, in one plain sentence. `create`: a store
// that does not exist yet is made (its schema on a server, its file).
struct Check {
    bool ok = false;
    QString message;
};
Check check(const QString& url, bool create = false, int connectMilliseconds = 0);

} // namespace StoreConnection
