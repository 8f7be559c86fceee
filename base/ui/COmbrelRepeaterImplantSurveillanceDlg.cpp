#include "base/ui/COmbrelRepeaterImplantSurveillanceDlg.h"

#include "widgets/BusyAnimation.h"
#include "widgets/LogListWidget.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

COmbrelRepeaterImplantSurveillanceDlg::COmbrelRepeaterImplantSurveillanceDlg(DeviceContext context,
                                                                             QWidget* parent)
    : ExitGuardedDialog(parent),
      m_controls(this, {.startCaption = tr("Start Surveillance"),
                        .listName = QStringLiteral("PacketList"),
                        .startName = QStringLiteral("SurveillanceButton")})
{
    setWindowTitle(tr("Implant Surveillance"));
    auto* heading = new QLabel(tr("Type   Date/Time   ImplantID     BodyTemperature"), this);
    m_controls.list()->setMinimumSize(460, 240);
    m_exit = new QPushButton(tr("Exit"), this);
    setExitButton(m_exit);
    m_cancel = new QPushButton(tr("Cancel"), this);
    m_exit->setObjectName(QStringLiteral("ExitButton"));
    m_cancel->setObjectName(QStringLiteral("CancelButton"));
    m_cancel->hide();
    for (QPushButton* button : {m_exit, m_cancel})
        button->setAutoDefault(false);

    auto* side = new QVBoxLayout;
    side->addWidget(m_controls.startButton());
    side->addWidget(m_controls.deleteLogButton());
    side->addWidget(m_controls.animation(), 0, Qt::AlignHCenter);
    side->addStretch();
    side->addWidget(m_cancel);
    side->addWidget(m_exit);
    auto* grid = new QGridLayout(this);
    grid->addWidget(heading, 0, 0);
    grid->addWidget(m_controls.list(), 1, 0);
    grid->addLayout(side, 1, 1);

    m_watch =
        std::make_unique<ReportWatch>(std::move(context), static_cast<ReportWatchView&>(*this),
                                      ReportWatch::implantSurveillance());
    connect(m_controls.startButton(), &QPushButton::clicked, this, [this] { m_watch->press(); });
    connect(m_exit, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
}

COmbrelRepeaterImplantSurveillanceDlg::~COmbrelRepeaterImplantSurveillanceDlg() = default;

void COmbrelRepeaterImplantSurveillanceDlg::setControlsEnabled(bool enabled)
{
    m_exit->setEnabled(enabled);
    m_cancel->setEnabled(enabled);
}

void COmbrelRepeaterImplantSurveillanceDlg::setCaption(const QString& caption)
{
    m_controls.setCaption(caption);
}

void COmbrelRepeaterImplantSurveillanceDlg::setAnimation(bool running)
{
    m_controls.setAnimation(running);
}

void COmbrelRepeaterImplantSurveillanceDlg::appendLine(const QString& line)
{
    m_controls.appendLine(line);
}
