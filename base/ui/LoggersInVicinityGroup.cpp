#include "base/ui/LoggersInVicinityGroup.h"

#include "widgets/LogListWidget.h"

#include <QPushButton>

LoggersInVicinityGroup::LoggersInVicinityGroup(
    DeviceContext context, ReportWatch::Settings settings,
    std::function<void(bool enabled)> setDialogControlsEnabled, BusyAnimation* animation,
    QWidget* parent)
    : QGroupBox(tr("Loggers in vicinity"), parent),
      m_setDialogControlsEnabled(std::move(setDialogControlsEnabled)),
      m_controls(this, {.startCaption = settings.idleCaption,
                        .listName = QStringLiteral("VicinityList"),
                        .startName = QStringLiteral("ObservationButton"),
                        .animation = animation})
{
    m_controls.list()->setMinimumHeight(110);
    m_controls.fill(this);
    m_watch = std::make_unique<ReportWatch>(
        std::move(context), static_cast<ReportWatchView&>(*this), std::move(settings));
    connect(m_controls.startButton(), &QPushButton::clicked, this, [this] { m_watch->press(); });
}

LoggersInVicinityGroup::~LoggersInVicinityGroup() = default;

void LoggersInVicinityGroup::setButtonsEnabled(bool enabled)
{
    m_controls.setButtonsEnabled(enabled);
}

void LoggersInVicinityGroup::setControlsEnabled(bool enabled)
{
    m_setDialogControlsEnabled(enabled);
}

void LoggersInVicinityGroup::setCaption(const QString& caption)
{
    m_controls.setCaption(caption);
}

void LoggersInVicinityGroup::setAnimation(bool running)
{
    m_controls.setAnimation(running);
}

void LoggersInVicinityGroup::appendLine(const QString& line)
{
    m_controls.appendLine(line);
}
