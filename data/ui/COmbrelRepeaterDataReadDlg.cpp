#include "data/ui/COmbrelRepeaterDataReadDlg.h"

#include "data/TransferText.h"
#include "logger/DataFolders.h"
#include "widgets/BusyAnimation.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QUrl>

COmbrelRepeaterDataReadDlg::COmbrelRepeaterDataReadDlg(DeviceContext context,
                                                       ReadDataProcedure::Hooks hooks,
                                                       QWidget* parent)
    : ExitGuardedDialog(parent), m_folders(context.folders)
{
    setWindowTitle(tr("Harvane – Read data"));
    m_read = new QPushButton(tr("Read data"), this);
    m_exit = new QPushButton(tr("Exit"), this);
    setExitButton(m_exit);
    m_abort = new QPushButton(tr("Abort"), this);
    m_read->setObjectName(QStringLiteral("ReadDataButton"));
    m_exit->setObjectName(QStringLiteral("ExitButton"));
    m_abort->setObjectName(QStringLiteral("AbortButton"));
    m_abort->setEnabled(false);
    // The default button: Enter closes the dialog once it has been enabled
    // at the end of the first read, and does nothing before. It is never
    // shown, and Qt presses no hidden default button: keyPressEvent does.
    m_ok = new QPushButton(tr("OK"), this);
    m_ok->setObjectName(QStringLiteral("OkButton"));
    m_ok->setDefault(true);
    m_ok->setEnabled(false);
    m_ok->hide();
    for (QPushButton* button : {m_read, m_exit, m_abort})
        button->setAutoDefault(false);
    m_animation = new BusyAnimation(this);
    m_animation->setFixedSize(80, 48);
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("ProgressBar"));
    m_progress->setRange(0, 1);
    m_progress->setValue(0);
    m_progress->setTextVisible(false);
    m_progressText = new QLabel(this);
    m_progressText->setMinimumWidth(360);
    m_summary = new QPlainTextEdit(this);
    m_summary->setObjectName(QStringLiteral("SummaryText"));
    m_summary->setReadOnly(true);
    m_summary->setMinimumSize(420, 120);
    m_fileText = new QLabel(this);
    m_fileText->setObjectName(QStringLiteral("FileText"));
    m_fileText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_fileText->setWordWrap(true);
    m_openFolder = new QPushButton(tr("Open folder"), this);
    m_openFolder->setObjectName(QStringLiteral("OpenFolderButton"));
    m_openFolder->setAutoDefault(false);
    m_fileText->hide();
    m_openFolder->hide();

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_read);
    buttons->addWidget(m_abort);
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_exit);
    auto* layout = new QGridLayout(this);
    layout->addWidget(m_summary, 0, 0, 1, 2);
    layout->addWidget(m_animation, 0, 2, Qt::AlignTop);
    layout->addWidget(m_progress, 1, 0, 1, 3);
    layout->addWidget(m_progressText, 2, 0, 1, 3);
    auto* file = new QHBoxLayout;
    file->addWidget(m_fileText, 1);
    file->addWidget(m_openFolder);
    layout->addLayout(file, 3, 0, 1, 3);
    layout->addLayout(buttons, 4, 0, 1, 3);

    m_procedure = std::make_unique<ReadDataProcedure>(
        std::move(context), static_cast<ReadDataView&>(*this), std::move(hooks));
    connect(m_read, &QPushButton::clicked, this, [this] { m_procedure->readData(); });
    connect(m_abort, &QPushButton::clicked, this, [this] { m_procedure->abort(); });
    connect(m_exit, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_openFolder, &QPushButton::clicked, this, &COmbrelRepeaterDataReadDlg::openFolder);
}

COmbrelRepeaterDataReadDlg::~COmbrelRepeaterDataReadDlg() = default;

void COmbrelRepeaterDataReadDlg::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (m_ok->isEnabled())
            m_ok->click();
        event->accept();
        return;
    }
    ExitGuardedDialog::keyPressEvent(event);
}

void COmbrelRepeaterDataReadDlg::setBusy(bool busy)
{
    m_read->setEnabled(!busy);
    m_ok->setEnabled(!busy);
    m_exit->setEnabled(!busy);
    if (busy)
        m_animation->start();
    else
        m_animation->stop();
}

void COmbrelRepeaterDataReadDlg::setAbortEnabled(bool enabled)
{
    m_abort->setEnabled(enabled);
}

void COmbrelRepeaterDataReadDlg::showSummary(const QString& text)
{
    m_summary->setPlainText(text);
}

void COmbrelRepeaterDataReadDlg::showNote(const QString& text)
{
    // Under the logger's summary, which the next read replaces.
    if (!text.isEmpty())
        m_summary->appendPlainText(QLatin1Char('\n') + text);
}

void COmbrelRepeaterDataReadDlg::showStored(const QString& text, bool /*stored*/)
{
    // What became of the download in the herd, under the summary as well.
    if (!text.isEmpty())
        m_summary->appendPlainText(QLatin1Char('\n') + text);
}

void COmbrelRepeaterDataReadDlg::setProgressRange(std::uint32_t total)
{
    m_total = total;
    m_restShown = false; // a new read: what an earlier one left is over
    m_progressText->setWordWrap(false);
    // In bytes: the largest memory (67 104 864) fits an int with room to
    // spare, and a small one still moves. An empty one shows as done.
    m_progress->setRange(0, qMax<int>(1, static_cast<int>(total)));
    m_progress->setValue(0);
}

void COmbrelRepeaterDataReadDlg::showProgress(std::uint64_t bytesRead, std::uint32_t stored,
                                              std::uint32_t total, double bytesPerSecond)
{
    m_progress->setValue(total == 0 ? 1
                                    : static_cast<int>(std::min<std::uint64_t>(bytesRead, total)));
    m_stored = stored;
    m_total = total;
    m_rate = bytesPerSecond;
    m_progressText->setText(progressLine(true));
}

void COmbrelRepeaterDataReadDlg::endProgress()
{
    // The rate stays as it was measured; a time left no longer means anything.
    m_progressText->setText(progressLine(false));
}

QString COmbrelRepeaterDataReadDlg::progressLine(bool withTimeLeft) const
{
    return TransferText::describe(m_stored, m_total, m_rate, withTimeLeft);
}

void COmbrelRepeaterDataReadDlg::showFileWritten(const QString& path)
{
    m_file = path;
    m_fileText->setText(
        path.isEmpty() ? QString()
                       : tr("Saved as %1").arg(QDir::toNativeSeparators(m_folders.shown(path))));
    m_fileText->setVisible(!path.isEmpty());
    m_openFolder->setVisible(!path.isEmpty());
}

void COmbrelRepeaterDataReadDlg::openFolder()
{
    if (m_file.isEmpty())
        return;
    const QString folder = QFileInfo(m_file).absolutePath();
    if (m_openFolderWith)
        m_openFolderWith(folder);
    else
        QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
}

void COmbrelRepeaterDataReadDlg::showRestOfDump(const QString& text, bool waiting)
{
    // While the procedure waits for the rest of the dump, "Abort" stops
    // the wait.
    m_abort->setText(waiting ? tr("Stop Waiting") : tr("Abort"));
    if (!m_restShown)
        m_progressLine = m_progressText->text();
    m_restShown = !text.isEmpty();
    m_progressText->setWordWrap(m_restShown);
    m_progressText->setText(m_restShown ? text : m_progressLine);
}
