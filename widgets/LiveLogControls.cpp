#include "widgets/LiveLogControls.h"

#include "widgets/BusyAnimation.h"
#include "widgets/LogListWidget.h"

#include <QCoreApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

LiveLogControls::LiveLogControls(QWidget* parent, const Options& options)
    : m_list(new LogListWidget(parent)), m_start(new QPushButton(options.startCaption, parent)),
      m_deleteLog(
          new QPushButton(QCoreApplication::translate("LiveLogControls", "Delete Log"), parent)),
      m_animation(options.animation)
{
    m_list->setObjectName(options.listName);
    m_start->setObjectName(options.startName);
    m_deleteLog->setObjectName(options.deleteLogName);
    if (!options.autoDefault) {
        m_start->setAutoDefault(false);
        m_deleteLog->setAutoDefault(false);
    }
    if (m_animation == nullptr) {
        m_animation = new BusyAnimation(parent);
        m_animation->setFixedSize(80, 48);
    }
    QObject::connect(m_deleteLog, &QPushButton::clicked, m_list, &LogListWidget::clear);
}

void LiveLogControls::fill(QGroupBox* group)
{
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_start);
    buttons->addWidget(m_deleteLog);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(group);
    layout->addWidget(m_list);
    layout->addLayout(buttons);
}

void LiveLogControls::setCaption(const QString& caption)
{
    m_start->setText(caption);
}

void LiveLogControls::setAnimation(bool running)
{
    if (running)
        m_animation->start();
    else
        m_animation->stop();
}

void LiveLogControls::appendLine(const QString& line, bool select)
{
    m_list->appendLine(line, select);
}

void LiveLogControls::setButtonsEnabled(bool enabled)
{
    m_start->setEnabled(enabled);
    m_deleteLog->setEnabled(enabled);
}
