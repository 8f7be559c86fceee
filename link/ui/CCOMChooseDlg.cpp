#include "link/ui/CCOMChooseDlg.h"

#include "link/PortEnumerator.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

CCOMChooseDlg::CCOMChooseDlg(PortLister ports, ChooseHandler onChoose, QWidget* parent)
    : QDialog(parent), m_ports(std::move(ports)), m_onChoose(std::move(onChoose))
{
    setWindowTitle(tr("COM pick"));
    m_list = new QComboBox(this);
    m_list->setObjectName(QStringLiteral("PortChoice"));
    // A port the system does not list can be typed in.
    m_list->setEditable(true);
    m_list->setInsertPolicy(QComboBox::NoInsert);
    // No completion as you type: /dev/ttyS1 must not become a listed
    // /dev/ttyS10 on Enter.
    m_list->setCompleter(nullptr);
    m_list->setMinimumWidth(180);
    m_list->lineEdit()->setPlaceholderText(tr("/dev/pts/7, ttyS0, COM7"));
    fill();
    m_exit = new QPushButton(tr("Exit"), this);
    m_exit->setObjectName(QStringLiteral("ExitButton"));
    // Enter belongs to the port field: it opens what was typed, and must not
    // close the dialog as well.
    m_exit->setAutoDefault(false);
    connect(m_exit, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_list, &QComboBox::activated, this,
            [this](int index) { choose(m_list->itemText(index), index); });
    connect(m_list->lineEdit(), &QLineEdit::returnPressed, this, [this] {
        const QString typed = m_list->currentText().trimmed();
        // A listed name comes as a choice of its entry (activated).
        if (!typed.isEmpty() && m_list->findText(typed) < 0)
            choose(typed, -1);
    });
    auto* hint =
        new QLabel(tr("Not in the list? Type the port's name or path and press Enter."), this);
    hint->setWordWrap(true);
    auto* row = new QHBoxLayout;
    row->addWidget(m_list, 1);
    row->addWidget(m_exit);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addWidget(hint);
}

CCOMChooseDlg::CCOMChooseDlg(const PortEnumerator& ports, ChooseHandler onChoose, QWidget* parent)
    : CCOMChooseDlg([&ports] { return ports.portNames(); }, std::move(onChoose), parent)
{}

void CCOMChooseDlg::fill()
{
    const QSignalBlocker blocker(m_list);
    m_list->clear();
    if (m_ports)
        m_list->addItems(m_ports());
    // The current port is not preselected.
    m_list->setCurrentIndex(-1);
    m_list->clearEditText();
}

void CCOMChooseDlg::choose(const QString& name, int index)
{
    if (m_onChoose)
        m_onChoose(name, index);
    // A typed port that opened is in the list now; one that failed stays
    // typed, to be corrected.
    if (index >= 0)
        return;
    const QStringList now = m_ports ? m_ports() : QStringList();
    if (!now.contains(name))
        return;
    fill();
    const QSignalBlocker blocker(m_list);
    m_list->setCurrentIndex(m_list->findText(name));
}
