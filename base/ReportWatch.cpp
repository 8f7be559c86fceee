#include "base/ReportWatch.h"
#include <QCoreApplication>

#include "base/BaseReport.h"
#include "base/BaseReportReader.h"
#include "base/ReportWatchView.h"
#include "link/CommandCode.h"
#include "link/Pump.h"
#include "logger/LiveLog.h"

namespace {

ReportWatch::Settings vicinity(IdentifyTiming identify, std::uint32_t switchWaitMs)
{
    ReportWatch::Settings settings;
    settings.switchCode = CommandCode::VicinityObservation;
    settings.identify = identify;
    settings.switchWaitMs = switchWaitMs;
    settings.pollWaitMs = 1;
    settings.reportSize = BaseReport::LoggerReportSize;
    settings.discardAfterStart = 14;
    settings.logName = QStringLiteral("InVicinityLog");
    settings.idleCaption = QCoreApplication::translate("ReportWatch", "Start Observation");
    settings.runningCaption = QCoreApplication::translate("ReportWatch", "Stop Observation");
    settings.fileErrorCaption = settings.idleCaption;
    settings.lockBeforeIdentify = true;
    settings.line = [](std::span<const std::uint8_t> report, const QDateTime& time) {
        return std::optional(BaseReport::loggerLine(report, time));
    };
    return settings;
}

} // namespace

ReportWatch::Settings ReportWatch::vicinityInReadData()
{
    return vicinity({10, 100}, 100);
}

ReportWatch::Settings ReportWatch::vicinityInReadSettings()
{
    return vicinity({100, 200}, 200);
}

ReportWatch::Settings ReportWatch::implantSurveillance()
{
    Settings settings;
    settings.switchCode = CommandCode::ImplantSurveillance;
    settings.identify = {100, 100};
    settings.switchWaitMs = 200;
    settings.pollWaitMs = 100;
    settings.reportSize = BaseReport::ImplantReportSize;
    settings.discardAfterStart = 8;
    settings.logName = QStringLiteral("ImplantLog");
    settings.idleCaption = QCoreApplication::translate("ReportWatch", "Start Surveillance");
    settings.runningCaption = QCoreApplication::translate("ReportWatch", "Stop Surveilance");
    settings.fileErrorCaption = QCoreApplication::translate("ReportWatch", "Start Surveilance");
    settings.lockBeforeIdentify = false;
    settings.line = &BaseReport::implantLine;
    return settings;
}

ReportWatch::ReportWatch(DeviceContext context, ReportWatchView& view, Settings settings)
    : ToggleFeature(context, settings.identify), m_context(std::move(context)), m_view(view),
      m_settings(std::move(settings))
{}

void ReportWatch::beginPress()
{
    if (m_settings.lockBeforeIdentify)
        m_view.setControlsEnabled(false);
}

void ReportWatch::showIdle()
{
    m_view.setAnimation(false);
    m_view.setCaption(m_settings.idleCaption);
    m_view.setControlsEnabled(true);
}

void ReportWatch::showStopping()
{
    m_view.setCaption(m_settings.idleCaption);
}

void ReportWatch::switchReports(bool on)
{
    exchange().write({m_settings.switchCode, on ? CommandCode::On : CommandCode::Off});
    exchange().pumpWait(m_settings.switchWaitMs);
    exchange().read(2);
}

void ReportWatch::run()
{
    BaseReportReader reader(m_context.link, m_context.pump, m_settings.reportSize);
    LiveLog::Steps steps;
    steps.switchStream = [this](bool on) { switchReports(on); };
    steps.switchOffAtOnce = [this] { exchange().write({m_settings.switchCode, CommandCode::Off}); };
    steps.discardAfterStart = m_settings.discardAfterStart;
    steps.pollWaitMs = m_settings.pollWaitMs;
    steps.poll = [this, &reader] {
        QStringList lines;
        if (const auto report = reader.poll())
            if (const auto line = m_settings.line(*report, m_context.pump.currentDateTime()))
                lines << *line;
        return lines;
    };
    steps.logName = m_settings.logName;
    steps.appendLine = [this](const QString& line) { m_view.appendLine(line); };
    steps.showRunning = [this] {
        m_view.runStarted();
        m_view.setCaption(m_settings.runningCaption);
        m_view.setAnimation(true);
        m_view.setControlsEnabled(false);
    };
    steps.showFileNotMade = [this] {
        m_view.setAnimation(false);
        m_view.setCaption(m_settings.fileErrorCaption);
        m_view.setControlsEnabled(true);
    };
    steps.showStopped = [this] {
        m_view.setCaption(m_settings.idleCaption);
        m_view.setControlsEnabled(true);
        m_view.setAnimation(false);
    };
    steps.logOpened = [this](const QString& path) {
        m_lastLog = path;
        m_lastLogComplete = false;
    };
    steps.linkLost = [this] { reportLinkLost(); };

    const LiveLog::Outcome outcome =
        LiveLog(m_context, exchange()).run(steps, [this] { return stopRequested(); });
    if (!outcome.fileMade)
        return;
    m_lastLog = outcome.logPath;
    m_lastLogComplete = outcome.complete;
}
