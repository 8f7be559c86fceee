#include "herd/ui/HerdStoreDialog.h"

#include "herd/HerdStore.h"
#include "link/UserPrompts.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

HerdStoreDialog::HerdStoreDialog(HerdSettings& settings, UserPrompts& prompts, QWidget* parent)
    : QDialog(parent), m_settings(settings), m_prompts(prompts)
{
    setObjectName(QStringLiteral("HerdStoreDialog"));
    setWindowTitle(tr("Harvane - Herd Store"));
    m_current = new QLabel(this);
    m_current->setObjectName(QStringLiteral("HerdStoreCurrent"));
    m_current->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_current->setWordWrap(true);
    m_url = new QLineEdit(this);
    m_url->setObjectName(QStringLiteral("HerdStoreUrl"));
    m_url->setPlaceholderText(tr("/path/herd.sqlite or postgresql://user@host/db"));
    m_url->setMinimumWidth(420);
    auto* browse = new QPushButton(tr("Browse..."), this);
    browse->setObjectName(QStringLiteral("HerdStoreBrowse"));
    browse->setAutoDefault(false);
    m_import = new QCheckBox(tr("Store every download in the herd as it is written"), this);
    m_import->setObjectName(QStringLiteral("HerdImportDownloads"));
    m_import->setChecked(m_settings.importDownloads());
    auto* row = new QHBoxLayout;
    row->addWidget(m_url, 1);
    row->addWidget(browse);
    auto* form = new QFormLayout;
    form->addRow(tr("In use:"), m_current);
    form->addRow(tr("Use instead:"), row);
    form->addRow(QString(), m_import);
    auto* note = new QLabel(tr("A SQLite file is made when it does not exist. A server "
                               "(postgresql://) is tried before it is kept; its password is "
                               "never shown."),
                            this);
    note->setWordWrap(true);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(tr("Test and use"));
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("HerdStoreApply"));
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(note);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &HerdStoreDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(browse, &QPushButton::clicked, this, [this] {
        const QString suggestion = m_url->text().isEmpty() ? m_settings.dataRoot() : m_url->text();
        const QString file =
            chooseFile ? chooseFile(suggestion)
                       : QFileDialog::getSaveFileName(this, tr("Herd store"), suggestion,
                                                      tr("SQLite herd stores (*.sqlite)"), nullptr,
                                                      QFileDialog::DontConfirmOverwrite);
        if (!file.isEmpty())
            m_url->setText(file);
    });
    showCurrent();
}

void HerdStoreDialog::showCurrent()
{
    QString error;
    const auto location = m_settings.location({}, &error);
    QString text = location ? HerdSettings::shownLocation(*location) : error;
    if (!qEnvironmentVariableIsEmpty(StoreLocation::EnvironmentVariable))
        text += QLatin1Char('\n') +
                tr("(named by the HARVANE_STORE environment variable for this run; a store chosen "
                   "here is used when it is not set)");
    m_current->setText(text);
}

bool HerdStoreDialog::apply()
{
    const QString wanted = m_url->text().trimmed();
    if (!wanted.isEmpty()) {
        QString error;
        const auto location = StoreLocation::parse(wanted, &error);
        if (!location) {
            m_prompts.showMessage(error);
            return false;
        }
        HerdStore::Opened opened = HerdStore::open(*location);
        if (!opened.store) {
            m_prompts.showMessage(tr("The herd store %1 cannot be used: %2")
                                      .arg(HerdSettings::shownLocation(*location), opened.error));
            return false;
        }
        if (!m_settings.setStoreUrl(location->url, &error)) {
            m_prompts.showMessage(error);
            return false;
        }
    }
    QString error;
    if (m_import->isChecked() != m_settings.importDownloads() &&
        !m_settings.setImportDownloads(m_import->isChecked(), &error)) {
        m_prompts.showMessage(error);
        return false;
    }
    showCurrent();
    return true;
}

void HerdStoreDialog::accept()
{
    if (apply())
        QDialog::accept();
}
