#pragma once

#include "cli/CliContext.h"
#include "herd/StoreLocation.h"

#include <memory>
#include <optional>

class DownloadArchive;
class QCommandLineOption;
class QCommandLineParser;

// The herd store options the commands share: --store URL, and for the
// commands that download, --no-store.
namespace CliStoreOptions {

const QCommandLineOption& storeOption();
const QCommandLineOption& noStoreOption();

// --store (and --no-store) for a command that downloads.
void addDownloadOptions(QCommandLineParser& parser);
// The store the command uses: --store, else HARVANE_STORE, else the one
// chosen in the program, else Herd/herd.sqlite under the data root.
std::optional<StoreLocation> location(const QCommandLineParser& parser, const CliContext& cli,
                                      QString* error);
// Where a download goes besides its file: none with --no-store or when the
// program's setting turned storing off.
std::shared_ptr<DownloadArchive> archive(const QCommandLineParser& parser, const CliContext& cli);
// The store downloads go to, by the same rules (none: they go to none, or
// its location is not valid): what an erase asks about.
std::optional<StoreLocation> storeInUse(const QCommandLineParser& parser, const CliContext& cli);

} // namespace CliStoreOptions
