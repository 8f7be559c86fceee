#include "data/ui/COmbrelRepeater.h"
#include <QCoreApplication>

#include "data/CVelmoraDoc.h"
#include "data/CsvExport.h"
#include "data/DataFile.h"
#include "data/render/PaneDrawing.h"
#include "data/ui/COmbrelRepeaterDataReadDlg.h"
#include "data/ui/LoggerHost.h"
#include "link/UserPrompts.h"
#include "logger/ui/COmbrelRepeaterAskBeforeErase.h"
#include "logger/ui/COmbrelRepeaterConfigDlg.h"
#include "logger/ui/COmbrelRepeaterSetZAxisThresDlg.h"

#include <QDateTime>
#include <QDialog>

COmbrelRepeater::COmbrelRepeater(LoggerHost& host) : m_host(host) {}

int COmbrelRepeater::ShowReadDataDialog()
{
    ReadDataProcedure::Hooks hooks;
    hooks.saveModified = [this] { return m_host.saveModified(); };
    hooks.installData = [this](DataDocument data, const QString& file) {
        m_host.document().installDownload(std::move(data), file);
    };
    hooks.archive = m_host.downloadArchive();
    COmbrelRepeaterDataReadDlg dialog(m_host.deviceContext(), std::move(hooks),
                                      m_host.dialogParent());
    return dialog.exec();
}

int COmbrelRepeater::ShowSettingsDialog()
{
    COmbrelRepeaterConfigDlg dialog(m_host.deviceContext(), m_host.dialogParent());
    return dialog.exec();
}

int COmbrelRepeater::ShowEraseDialog()
{
    COmbrelRepeaterAskBeforeErase dialog(m_host.deviceContext(), m_host.dialogParent());
    dialog.procedure().setNotStoredBytes(m_host.notStoredBytes());
    return dialog.exec();
}

int COmbrelRepeater::ShowHeadPositionDialog()
{
    COmbrelRepeaterSetZAxisThresDlg dialog(m_host.deviceContext(), m_host.dialogParent());
    return dialog.exec();
}

CivilTime COmbrelRepeater::pcClock() const
{
    return CivilTime::fromDateTime(m_host.currentDateTime());
}

void COmbrelRepeater::DrawRecordPane(QPainter& painter, const CVelmoraDoc& document)
{
    PaneDrawing::drawRecords(painter, document.data(), pcClock());
}

void COmbrelRepeater::DrawHeartRatePane(QPainter& painter, const CVelmoraDoc& document)
{
    PaneDrawing::drawGroups(painter, document.data(), pcClock());
}

bool COmbrelRepeater::SaveDataFile(const QString& path)
{
    CVelmoraDoc& document = m_host.document();
    UserPrompts& prompts = m_host.deviceContext().prompts;
    if (!document.hasData()) {
        prompts.showMessage(QCoreApplication::translate(
            "COmbrelRepeater", "No current logger data to be saved to file!"));
        return false;
    }
    // The data file and its two CSV files are replaced as one: never a data
    // file beside the CSV files of another.
    QString error;
    if (!CsvExport::save(path, document.data(), pcClock(), &error)) {
        prompts.showMessage(error);
        return false;
    }
    document.setModifiedFlag(false);
    return true;
}

bool COmbrelRepeater::OpenDataFile(const QString& path)
{
    DataFile::Loaded loaded = DataFile::load(path);
    if (!loaded.document) {
        m_host.deviceContext().prompts.showMessage(loaded.error);
        return false;
    }
    m_host.document().replaceData(std::move(*loaded.document), false);
    return true;
}
