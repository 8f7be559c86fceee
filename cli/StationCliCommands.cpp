#include "cli/StationCliCommands.h"

#include "cli/CliRunner.h"
#include "herd/HerdStore.h"
#include "herd/StoreLocation.h"
#include "link/QtPump.h"
#include "link/RoutingDeviceLink.h"
#include "logger/DataFolders.h"
#include "sim/SimulatedDeviceSet.h"
#include "station/HerdAlertSource.h"
#include "station/Station.h"
#include "station/StationLog.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QJsonDocument>

namespace {

const QCommandLineOption
    storeOption(QStringLiteral("store"),
                QCoreApplication::translate("StationCliCommands",
                                            "The herd store: sqlite:/path/herd.sqlite or a "
                                            "postgresql:// URL (default: the data root's)."),
                QStringLiteral("URL"));
const QCommandLineOption configOption(
    QStringLiteral("config"),
    QCoreApplication::translate(
        "StationCliCommands",
        "The station's configuration file (\"key = value\" lines; see the manual page)."),
    QStringLiteral("FILE"));
const QCommandLineOption
    statusOption(QStringLiteral("status"),
                 QCoreApplication::translate("StationCliCommands",
                                             "Print the running station's status file and end."));

int station(const QCommandLineParser& parser, const CliContext& cli)
{
    StationConfig config;
    if (parser.isSet(configOption)) {
        QString error;
        if (!config.read(parser.value(configOption), &error)) {
            cli.printError(error);
            return CliCommand::ExitFailure;
        }
    }
    if (!cli.port.isEmpty())
        config.port = cli.port;
    if (parser.isSet(storeOption))
        config.store = parser.value(storeOption);
    if (!cli.dataDir.isEmpty())
        config.dataDir = cli.dataDir;
    const DataFolders folders = DataFolders::resolve(config.dataDir, DataFolders::programFolder());

    if (parser.isSet(statusOption)) {
        const QString path =
            config.statusFile.isEmpty()
                ? QDir(folders.root()).filePath(QStringLiteral("Station/status.json"))
                : config.statusFile;
        QString error;
        const auto status = StationStatus::read(path, &error);
        if (!status) {
            cli.printError(error);
            return CliCommand::ExitFailure;
        }
        std::fputs(QJsonDocument(status->toJson()).toJson(QJsonDocument::Indented).constData(),
                   cli.out);
        std::fflush(cli.out);
        return CliCommand::ExitOk;
    }
    if (config.port.isEmpty())
        return CliRunner::usage(
            cli, QCoreApplication::translate(
                     "StationCliCommands", "'station' needs --port PORT (or port = in --config)"));

    QString error;
    const auto location = StoreLocation::resolve(config.store, folders.root(), &error);
    if (!location) {
        cli.printError(error);
        return CliCommand::ExitFailure;
    }
    QtPump pump;
    SimulatedDeviceSet simulated;
    simulated.setClocks(pump.currentDateTime(), pump.nowUs());
    RoutingDeviceLink link([&](const QString& name) { return simulated.makeLink(name, pump); });
    // Under systemd the log goes to the journal unless a file is named.
    const bool journal = !qEnvironmentVariableIsEmpty("JOURNAL_STREAM");
    const QString logPath =
        config.logFile == QLatin1String("-") || (config.logFile.isEmpty() && journal) ? QString()
        : config.logFile.isEmpty()
            ? QDir(folders.root()).filePath(QStringLiteral("Station/station.log"))
            : config.logFile;
    StationLog log(
        logPath, config.logMaxBytes, config.logKeep, [&pump] { return pump.currentDateTime(); },
        cli.err);
    // The herd's alert rules: what each import raises goes to the log and
    // to on_alert.
    HerdAlertSource alertSource;
    StationEnvironment environment{
        link, pump, folders,
        [&location](bool create, QString* problem) -> std::unique_ptr<HerdStore> {
            HerdStore::OpenOptions options;
            options.create = create;
            HerdStore::Opened opened = HerdStore::open(*location, options);
            if (!opened.store)
                *problem = opened.error;
            return std::move(opened.store);
        },
        &alertSource};
    Station station(std::move(environment), config, log);
    // SIGTERM (systemd's stop) and Ctrl-C wind the station down; a second
    // one while it does is not a reason to cut that short.
    cli.onInterrupt([&station] { station.stop(); });
    if (!logPath.isEmpty())
        cli.printError(
            QCoreApplication::translate("StationCliCommands", "Station on %1; log: %2; status: %3")
                .arg(config.port, QDir::toNativeSeparators(logPath),
                     QDir::toNativeSeparators(station.statusPath())));
    station.run();
    cli.onInterrupt({});
    return CliCommand::ExitOk;
}

} // namespace

std::vector<CliCommand> stationCliCommands()
{
    return {CliCommand{QStringLiteral("station"),
                       QCoreApplication::translate(
                           "StationCliCommands",
                           "Run the base station unattended: download every logger that comes "
                           "into range into the herd store, until stopped."),
                       false,
                       [](QCommandLineParser& parser) {
                           parser.addOption(storeOption);
                           parser.addOption(configOption);
                           parser.addOption(statusOption);
                       },
                       station}};
}
