#include "base/ui/LoggerControlGroup.h"

#include "base/ui/ImplantIdField.h"
#include "base/ui/KnownLoggerBox.h"
#include "logger/KnownLoggers.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

LoggerControlGroup::LoggerControlGroup(const QString& buttonCaption, const DataFolders& folders,
                                       std::function<bool()> mayStart, QWidget* parent)
    : QGroupBox(tr("Logger Control"), parent)
{
    m_button = new QPushButton(buttonCaption, this);
    m_button->setAutoDefault(false);
    m_implant = new ImplantIdField(this);
    m_known = new KnownLoggerBox(folders, this);
    m_connection = new QLabel(this);
    m_connection->setWordWrap(true);
    m_connection->hide();
    m_note = new QLabel(this);
    m_note->setWordWrap(true);
    m_note->hide();
    m_button->setObjectName(QStringLiteral("ReadButton"));
    m_implant->setObjectName(QStringLiteral("PickImplantField"));
    m_known->setObjectName(QStringLiteral("KnownLoggers"));
    m_connection->setObjectName(QStringLiteral("ConnectionText"));
    m_note->setObjectName(QStringLiteral("NoteText"));

    if (const auto last = KnownLoggers(folders).lastPickedImplant())
        m_implant->setValue(*last);
    m_implant->setTakenHandler([this, &folders](int implant) {
        const KnownLoggers known(folders);
        if (!known.setLastPickedImplant(implant))
            showNote(known.failureNote());
    });
    connect(m_known, &KnownLoggerBox::implantChosen, this,
            [this](int implant) { m_implant->setText(QString::number(implant)); });
    connect(m_implant, &QLineEdit::returnPressed, this, [this, mayStart = std::move(mayStart)] {
        if (!m_button->isEnabled() || !mayStart())
            return;
        // The button keeps the focus, so that it stops what it starts.
        m_button->setFocus();
        m_button->click();
    });

    // Room for any implant ID, however narrow the group.
    m_implant->setMinimumWidth(m_implant->fontMetrics().horizontalAdvance(QStringLiteral("00000")) +
                               16);
    auto* pick = new QHBoxLayout;
    pick->setContentsMargins(0, 0, 0, 0);
    pick->addWidget(m_implant);
    pick->addWidget(m_known, 1);
    auto* layout = new QFormLayout(this);
    layout->addRow(m_button);
    layout->addRow(tr("Pick Implant ID:"), pick);
    layout->addRow(m_connection);
    layout->addRow(m_note);
}

void LoggerControlGroup::showConnectionLine()
{
    m_connection->setMinimumHeight(2 * m_connection->fontMetrics().lineSpacing() + 4);
    m_connection->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_connection->show();
}

void LoggerControlGroup::setConnectionText(const QString& text)
{
    m_connection->setText(text);
}

void LoggerControlGroup::showNote(const QString& text)
{
    m_note->setText(text);
    m_note->setVisible(!text.isEmpty());
}
