#include "cli/CliRunner.h"
#include <QCoreApplication>

#include "cli/BaseCliCommands.h"
#include "cli/DataCliCommands.h"
#include "cli/DeviceCliCommands.h"
#include "cli/ExplorerCliCommands.h"
#include "cli/HerdCliCommands.h"
#include "cli/LoggerCliCommands.h"
#include "cli/LoggerToolsCliCommands.h"
#include "cli/StationCliCommands.h"

#include <QCommandLineParser>

namespace {

const QCommandLineOption portOption(
    QStringLiteral("port"),
    QCoreApplication::translate("CliRunner", "The serial port: ttyUSB0, COM3, /dev/pts/7, or "
                                             "sim:logger / sim:base for a simulated device."),
    QStringLiteral("PORT"));
const QCommandLineOption dataDirOption(
    QStringLiteral("data-dir"),
    QCoreApplication::translate("CliRunner", "Root folder for reports, logs and downloads."),
    QStringLiteral("DIR"));
const QCommandLineOption helpOption(QStringList{QStringLiteral("h"), QStringLiteral("help")},
                                    QCoreApplication::translate("CliRunner", "Show this help."));

bool takesValue(const QString& argument)
{
    return argument == QLatin1String("--port") || argument == QLatin1String("--data-dir") ||
           argument == QLatin1String("--store") || argument == QLatin1String("--config");
}

} // namespace

CliRunner::CliRunner(std::FILE* out, std::FILE* err, CliInterrupt* interrupt)
{
    m_cli.out = out;
    m_cli.err = err;
    m_cli.interrupt = interrupt;
    for (auto&& group :
         {deviceCliCommands(), loggerCliCommands(), loggerToolsCliCommands(), baseCliCommands(),
          dataCliCommands(), explorerCliCommands(), herdCliCommands(), stationCliCommands()})
        m_commands.insert(m_commands.end(), group.begin(), group.end());
}

QString CliRunner::commandName(const QStringList& arguments)
{
    // The command is the first argument that is neither an option nor an
    // option's value; global options may stand before or after it.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (takesValue(argument)) {
            ++i;
            continue;
        }
        if (!argument.startsWith(QLatin1Char('-')))
            return argument;
    }
    return {};
}

bool CliRunner::needsGui(const QStringList& arguments) const
{
    const CliCommand* command = findCommand(commandName(arguments));
    return command != nullptr && command->needsGui;
}

int CliRunner::run(const QStringList& arguments, QList<QByteArray> nativeArguments)
{
    const int status = runCommand(arguments, std::move(nativeArguments));
    // Every print flushes, so a write the output did not take has set the
    // stream's error by now.
    if (std::fflush(m_cli.out) == 0 && std::ferror(m_cli.out) == 0)
        return status;
    m_cli.printError(
        QCoreApplication::translate("CliRunner", "harvane-cli: Error: Can not write the output!"));
    return status == ExitOk ? ExitFailure : status;
}

int CliRunner::runCommand(const QStringList& arguments, QList<QByteArray> nativeArguments)
{
    m_cli.nativeArguments = std::move(nativeArguments);
    const QString commandName = CliRunner::commandName(arguments);

    if (commandName.isEmpty()) {
        if (arguments.contains(QStringLiteral("--version")) ||
            arguments.contains(QStringLiteral("-v"))) {
            m_cli.print(QStringLiteral("harvane-cli " HARVANE_VERSION));
            return ExitOk;
        }
        if (arguments.contains(QStringLiteral("--help")) ||
            arguments.contains(QStringLiteral("-h"))) {
            m_cli.print(overview());
            return ExitOk;
        }
        return usage(m_cli, QCoreApplication::translate("CliRunner", "no command given"));
    }
    const CliCommand* command = findCommand(commandName);
    if (command == nullptr)
        return usage(
            m_cli,
            QCoreApplication::translate("CliRunner", "unknown command '%1'").arg(commandName));

    QCommandLineParser parser;
    parser.setApplicationDescription(command->summary);
    parser.addOption(helpOption);
    parser.addOption(portOption);
    parser.addOption(dataDirOption);
    parser.addPositionalArgument(command->name, command->summary, command->name);
    if (command->addOptions)
        command->addOptions(parser);
    if (!parser.parse(arguments))
        return usage(m_cli, parser.errorText());
    if (parser.isSet(helpOption)) {
        QString help = parser.helpText();
        help.replace(QCoreApplication::translate("CliRunner", "[options] ") + command->name,
                     QCoreApplication::translate("CliRunner", "[--port PORT] [--data-dir DIR] ") +
                         command->name + QCoreApplication::translate("CliRunner", " [options]"));
        m_cli.print(help.trimmed());
        return ExitOk;
    }
    if (!command->takesArguments && parser.positionalArguments().size() > 1)
        return usage(m_cli, QCoreApplication::translate("CliRunner", "unexpected argument '%1'")
                                .arg(parser.positionalArguments()[1]));
    // Paths as the system gave them: a name that is not UTF-8 is used as it
    // is, never as Qt's approximation of it.
    m_cli.paths = std::make_shared<CommandLinePaths>(arguments, m_cli.nativeArguments);
    m_cli.port = parser.value(portOption);
    if (m_cli.port.contains(QLatin1Char('/')))
        m_cli.port =
            m_cli.paths->existingOption({QStringLiteral("port")}, m_cli.port).value_or(m_cli.port);
    m_cli.dataDir = parser.value(dataDirOption);
    if (!m_cli.dataDir.isEmpty()) {
        const auto dataDir =
            m_cli.paths->folderOption({QStringLiteral("data-dir")}, m_cli.dataDir, true);
        if (!dataDir) {
            m_cli.printError(
                QCoreApplication::translate("CliRunner", "Error: Can not make the folder %1!")
                    .arg(m_cli.dataDir));
            return ExitFailure;
        }
        m_cli.dataDir = *dataDir;
    }
    if (command->needsPort && m_cli.port.isEmpty())
        return usage(
            m_cli,
            QCoreApplication::translate("CliRunner", "'%1' needs --port PORT").arg(command->name));
    return command->execute(parser, m_cli);
}

int CliRunner::usage(const CliContext& cli, const QString& problem)
{
    cli.printError(QCoreApplication::translate("CliRunner", "harvane-cli: %1").arg(problem));
    cli.printError(QCoreApplication::translate(
        "CliRunner", "Try 'harvane-cli --help' or 'harvane-cli COMMAND --help'."));
    return ExitUsage;
}

QString CliRunner::overview() const
{
    QString text = QCoreApplication::translate(
        "CliRunner", "Usage: harvane-cli [--port PORT] [--data-dir DIR] COMMAND [options]\n"
                     "\n"
                     "Talks to a Harvane logger or base station on a serial port.\n"
                     "PORT is a port name (ttyUSB0, COM3), a device path (/dev/pts/7), or\n"
                     "sim:logger / sim:base for the built-in simulated devices.\n"
                     "\n"
                     "Commands:\n");
    for (const CliCommand& command : m_commands)
        text += QStringLiteral("  %1  %2\n").arg(command.name.leftJustified(16), command.summary);
    text += QCoreApplication::translate(
        "CliRunner", "\nEach command takes --help. Exit status: 0 done, 1 failed, 2 usage error.");
    return text;
}

const CliCommand* CliRunner::findCommand(const QString& name) const
{
    for (const CliCommand& command : m_commands) {
        if (command.name == name)
            return &command;
    }
    return nullptr;
}
