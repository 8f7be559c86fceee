#pragma once

#include "herd/HerdConnection.h"
#include "herd/StoreLocation.h"

#include <memory>

// The connection to the store a location names, of the backend it names.
namespace StoreConnection {

inline constexpr int DefaultConnectMilliseconds = 10'000;

// Nothing, with the message for the user, when the store cannot be opened
// (or, unless `create`, does not exist yet). `connectMilliseconds` bounds
// the wait for a server.
std::unique_ptr<HerdConnection> open(const StoreLocation& location, bool create, QString* error,
                                     int connectMilliseconds = DefaultConnectMilliseconds);

} // namespace StoreConnection
