#include "cli/CliStoreOptions.h"

#include "herd/HerdArchive.h"
#include "herd/HerdSettings.h"
#include "logger/DataFolders.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QCoreApplication>

namespace CliStoreOptions {

const QCommandLineOption& storeOption()
{
    static const QCommandLineOption option(
        QStringLiteral("store"),
        QCoreApplication::translate("CliStoreOptions",
                                    "The herd store: sqlite:/path/herd.sqlite or "
                                    "postgresql://[USER@]HOST[:PORT]/DB[?schema=NAME] (a "
                                    "password from libpq's password file or environment, "
                                    "PGSERVICE and the service file too; default: "
                                    "HARVANE_STORE, else the one chosen in the program, else "
                                    "Herd/herd.sqlite in the data folder)."),
        QStringLiteral("URL"));
    return option;
}

const QCommandLineOption& noStoreOption()
{
    static const QCommandLineOption option(
        QStringLiteral("no-store"),
        QCoreApplication::translate("CliStoreOptions",
                                    "Do not store the download in the herd (only its data file)."));
    return option;
}

void addDownloadOptions(QCommandLineParser& parser)
{
    parser.addOption(storeOption());
    parser.addOption(noStoreOption());
}

namespace {

HerdSettings settingsFor(const CliContext& cli)
{
    return HerdSettings(DataFolders::resolve(cli.dataDir, DataFolders::programFolder()).root());
}

} // namespace

std::optional<StoreLocation> location(const QCommandLineParser& parser, const CliContext& cli,
                                      QString* error)
{
    return settingsFor(cli).location(parser.value(storeOption()), error);
}

namespace {

// Whether downloads are stored: not with --no-store; an explicit --store
// stores even when the program's setting is off.
bool storing(const QCommandLineParser& parser, const HerdSettings& settings)
{
    // (optionNames: the options given, so that a command without --no-store
    // is not asked about it.)
    const QStringList given = parser.optionNames();
    if (given.contains(noStoreOption().names().constFirst()))
        return false;
    return given.contains(storeOption().names().constFirst()) || settings.importDownloads();
}

} // namespace

std::shared_ptr<DownloadArchive> archive(const QCommandLineParser& parser, const CliContext& cli)
{
    const HerdSettings settings = settingsFor(cli);
    if (!storing(parser, settings))
        return nullptr;
    QString error;
    auto where = settings.location(parser.value(storeOption()), &error);
    return std::make_shared<HerdArchive>(std::move(where), error);
}

std::optional<StoreLocation> storeInUse(const QCommandLineParser& parser, const CliContext& cli)
{
    const HerdSettings settings = settingsFor(cli);
    if (!storing(parser, settings))
        return std::nullopt;
    QString error;
    return settings.location(parser.value(storeOption()), &error);
}

} // namespace CliStoreOptions
