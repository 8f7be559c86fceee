#include "cli/LoggerToolsCliCommands.h"
#include <QCoreApplication>

#include "cli/CliRunner.h"
#include "cli/CliStoreOptions.h"
#include "cli/PortSession.h"
#include "data/ReadDataProcedure.h"
#include "data/ReadDataView.h"
#include "data/TransferText.h"
#include "herd/HerdArchive.h"
#include "logger/EraseProcedure.h"
#include "logger/FrequencyCalibrationProcedure.h"
#include "logger/HeadThresholdProcedure.h"

#include <QCommandLineParser>
#include <QElapsedTimer>

namespace {

// Download progress on the error stream, when it is a terminal: a line that
// rewrites itself a few times a second.
class ConsoleReadDataView final : public ReadDataView {
public:
    explicit ConsoleReadDataView(const CliContext& cli)
        : m_cli(cli), m_terminal(cli.errorsOnTerminal())
    {
        m_clock.start();
    }
    void setBusy(bool busy) override
    {
        if (!busy && m_shown) {
            std::fputc('\n', m_cli.err);
            m_shown = false;
        }
    }
    void setAbortEnabled(bool) override {}
    void showSummary(const QString& text) override
    {
        QString plain = text;
        plain.remove(QLatin1Char('\r'));
        m_cli.printError(plain.trimmed());
    }
    void setProgressRange(std::uint32_t) override {}
    void showProgress(std::uint64_t, std::uint32_t stored, std::uint32_t total,
                      double rate) override
    {
        m_stored = stored;
        m_total = total;
        m_rate = rate;
        if (!m_terminal || (m_clock.elapsed() < 250 && stored < total))
            return;
        m_clock.restart();
        showLine(true);
    }
    void endProgress() override
    {
        // The last line stays, without a time left that no longer means anything.
        if (m_shown)
            showLine(false);
    }
    // The file is named on the output stream at the end.
    void showFileWritten(const QString&) override {}
    // A store that failed says so through the prompts as well.
    void showStored(const QString& text, bool stored) override
    {
        if (stored && !text.isEmpty())
            m_cli.printError(text);
    }
    void showNote(const QString& text) override
    {
        if (m_shown && !text.isEmpty()) {
            std::fputc('\n', m_cli.err);
            m_shown = false;
        }
        m_cli.printNote(text, m_note);
    }

private:
    void showLine(bool withTimeLeft)
    {
        const QString line = TransferText::describe(m_stored, m_total, m_rate, withTimeLeft);
        std::fprintf(m_cli.err, "\r%-70s", qPrintable(line));
        std::fflush(m_cli.err);
        m_shown = true;
    }
    void showRestOfDump(const QString& text, bool waiting) override
    {
        // The wait's text counts down: it is said once, and then what is
        // left when the wait is stopped.
        if (waiting == m_restWaiting && waiting)
            return;
        m_restWaiting = waiting;
        if (m_shown) {
            std::fputc('\n', m_cli.err);
            m_shown = false;
        }
        if (waiting) {
            // Another Ctrl-C stops this wait, not a download.
            m_cli.acceptAnotherInterrupt();
            m_cli.printError(text + QCoreApplication::translate("LoggerToolsCliCommands",
                                                                " (Ctrl-C stops waiting.)"));
        } else if (!text.isEmpty()) {
            m_cli.printError(text);
        }
    }

    const CliContext& m_cli;
    bool m_terminal;
    bool m_shown = false;
    bool m_restWaiting = false;
    QElapsedTimer m_clock;
    QString m_note;
    std::uint32_t m_stored = 0;
    std::uint32_t m_total = 0;
    double m_rate = 0;
};

int readData(const QCommandLineParser& parser, const CliContext& cli)
{
    PortSession session(cli);
    if (!session.open())
        return CliCommand::ExitFailure;
    ConsoleReadDataView view(cli);
    ReadDataProcedure::Hooks hooks;
    hooks.files = cli.paths ? cli.paths->fileSystem() : hooks.files;
    const QString out = parser.value(QStringLiteral("output"));
    if (!out.isEmpty()) {
        const auto target =
            cli.paths ? cli.paths->fileOption({QStringLiteral("o"), QStringLiteral("output")}, out)
                      : std::optional<QString>(out);
        if (!target) {
            cli.printError(QCoreApplication::translate("LoggerToolsCliCommands",
                                                       "Error: Can not write the data file %1!")
                               .arg(out));
            return CliCommand::ExitFailure;
        }
        hooks.targetPath = *target;
    }
    hooks.archive = CliStoreOptions::archive(parser, cli);
    ReadDataProcedure procedure(session.context(), view, std::move(hooks));
    cli.onInterrupt([&procedure] { procedure.abort(); });
    const bool written = procedure.readData();
    cli.onInterrupt({});
    if (!written)
        return CliCommand::ExitFailure;
    // The file is kept whatever happened, and named, so that the part that
    // arrived can be used; but only a whole download counts as done, so that
    // `read-data && erase --yes` never erases what was not read.
    cli.print(procedure.lastFilePath());
    // A download the herd was to keep and did not is not done either.
    return procedure.lastComplete() && !cli.interrupted() && procedure.lastStored() != false
               ? CliCommand::ExitOk
               : CliCommand::ExitFailure;
}

int eraseMemory(const QCommandLineParser& parser, const CliContext& cli)
{
    PortSession session(cli, parser.isSet(QStringLiteral("yes")));
    session.prompts.setDataLossFlag(QStringLiteral("--even-if-not-downloaded"),
                                    parser.isSet(QStringLiteral("even-if-not-downloaded")));
    if (!session.open())
        return CliCommand::ExitFailure;
    EraseProcedure::View view;
    int shown = -1;
    const bool terminal = cli.errorsOnTerminal();
    view.showCountdown = [&](int seconds) {
        if (terminal && seconds >= 0 && seconds != shown) {
            std::fprintf(cli.err, "\rErasing, at most %3d s left", seconds);
            std::fflush(cli.err);
        } else if (terminal && seconds < 0 && shown >= 0) {
            std::fputc('\n', cli.err);
        }
        shown = seconds;
    };
    EraseProcedure procedure(session.context(), std::move(view));
    // Bytes the herd store does not hold are asked about before they go.
    if (const auto store = CliStoreOptions::storeInUse(parser, cli))
        procedure.setNotStoredBytes([where = *store](const QByteArray& status) {
            return HerdArchive::bytesNotStored(where, status);
        });
    if (!procedure.erase())
        return CliCommand::ExitFailure;
    cli.print(QCoreApplication::translate("LoggerToolsCliCommands", "Memory erased"));
    return CliCommand::ExitOk;
}

int headTilt(const QCommandLineParser&, const CliContext& cli)
{
    PortSession session(cli);
    if (!session.open())
        return CliCommand::ExitFailure;
    HeadThresholdProcedure procedure(session.context());
    const auto tilt = procedure.readTilt();
    if (!tilt)
        return CliCommand::ExitFailure;
    cli.print(QString::number(*tilt));
    return CliCommand::ExitOk;
}

int setThreshold(const QCommandLineParser& parser, const CliContext& cli)
{
    const QStringList positional = parser.positionalArguments();
    bool ok = false;
    const int value = positional.value(1).toInt(&ok);
    if (positional.size() != 2 || !ok || value < -32768 || value > 32767)
        return CliRunner::usage(cli,
                                QCoreApplication::translate(
                                    "LoggerToolsCliCommands",
                                    "set-threshold takes one whole number from -32768 to 32767"));
    PortSession session(cli);
    if (!session.open())
        return CliCommand::ExitFailure;
    HeadThresholdProcedure procedure(session.context());
    if (!procedure.writeThreshold([value] { return static_cast<std::int16_t>(value); }))
        return CliCommand::ExitFailure;
    cli.print(
        QCoreApplication::translate("LoggerToolsCliCommands", "Head position threshold %1 written")
            .arg(value));
    return CliCommand::ExitOk;
}

int frequencyRead(const QCommandLineParser&, const CliContext& cli)
{
    PortSession session(cli);
    if (!session.open())
        return CliCommand::ExitFailure;
    FrequencyCalibrationProcedure::View view;
    int lines = 0;
    view.addLine = [&](const QString& line, bool) {
        cli.print(line);
        ++lines;
    };
    FrequencyCalibrationProcedure procedure(session.context(), std::move(view));
    procedure.readOffset();
    return lines == 2 ? CliCommand::ExitOk : CliCommand::ExitFailure;
}

} // namespace

std::vector<CliCommand> loggerToolsCliCommands()
{
    return {
        CliCommand{QStringLiteral("read-data"),
                   QCoreApplication::translate(
                       "LoggerToolsCliCommands",
                       "Download the logger's memory into a data file (ReadData/...)."),
                   true,
                   [](QCommandLineParser& parser) {
                       parser.addOption(
                           {{QStringLiteral("o"), QStringLiteral("output")},
                            QCoreApplication::translate("LoggerToolsCliCommands",
                                                        "Write the data file here instead."),
                            QStringLiteral("OUT.bin")});
                       CliStoreOptions::addDownloadOptions(parser);
                   },
                   readData},
        CliCommand{
            QStringLiteral("erase"),
            QCoreApplication::translate("LoggerToolsCliCommands",
                                        "Erase the logger's data memory."),
            true,
            [](QCommandLineParser& parser) {
                parser.addOption(
                    {QStringLiteral("yes"),
                     QCoreApplication::translate("LoggerToolsCliCommands",
                                                 "Answer Yes to \"Are you really sure to erase the "
                                                 "whole data memory?\".")});
                parser.addOption({QStringLiteral("even-if-not-downloaded"),
                                  QCoreApplication::translate(
                                      "LoggerToolsCliCommands",
                                      "Answer Yes to \"N bytes of this logger's memory have never "
                                      "been downloaded. Erase anyway?\" (asked when the herd store "
                                      "does not hold them).")});
                parser.addOption(CliStoreOptions::storeOption());
            },
            eraseMemory},
        CliCommand{QStringLiteral("head-tilt"),
                   QCoreApplication::translate("LoggerToolsCliCommands",
                                               "Read the head-tilt acceleration."),
                   true,
                   {},
                   headTilt},
        CliCommand{QStringLiteral("set-threshold"),
                   QCoreApplication::translate("LoggerToolsCliCommands",
                                               "Write the head-position decision threshold."),
                   true,
                   [](QCommandLineParser& parser) {
                       parser.addPositionalArgument(
                           QStringLiteral("N"),
                           QCoreApplication::translate("LoggerToolsCliCommands", "The threshold."));
                   },
                   setThreshold, true},
        CliCommand{QStringLiteral("freq-read"),
                   QCoreApplication::translate("LoggerToolsCliCommands",
                                               "Read the receiver's centre frequency and offset."),
                   true,
                   {},
                   frequencyRead},
    };
}
