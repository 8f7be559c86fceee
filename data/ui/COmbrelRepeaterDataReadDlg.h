#pragma once

#include "data/ReadDataProcedure.h"
#include "data/ReadDataView.h"

#include "widgets/ExitGuardedDialog.h"

#include <functional>
#include <memory>

class BusyAnimation;
class DataFolders;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

// "Harvane – Read data": downloads the logger's memory over the cable.
class COmbrelRepeaterDataReadDlg final : public ExitGuardedDialog, private ReadDataView {
    Q_OBJECT
public:
    COmbrelRepeaterDataReadDlg(DeviceContext context, ReadDataProcedure::Hooks hooks,
                               QWidget* parent = nullptr);
    ~COmbrelRepeaterDataReadDlg() override;

    [[nodiscard]] ReadDataProcedure& procedure() { return *m_procedure; }
    QPushButton* readButton() const { return m_read; }
    QPushButton* exitButton() const { return m_exit; }
    QPushButton* okButton() const { return m_ok; }
    QPushButton* abortButton() const { return m_abort; }
    QProgressBar* progressBar() const { return m_progress; }
    QLabel* progressText() const { return m_progressText; }
    QPlainTextEdit* summaryText() const { return m_summary; }
    BusyAnimation* animation() const { return m_animation; }
    // "Saved as ..." once a data file is written, with its folder button.
    QLabel* fileText() const { return m_fileText; }
    QPushButton* openFolderButton() const { return m_openFolder; }
    // What "Open folder" does with the folder; unset, the desktop's file manager.
    void setFolderOpener(std::function<void(const QString& folder)> opener)
    {
        m_openFolderWith = std::move(opener);
    }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void setBusy(bool busy) override;
    void setAbortEnabled(bool enabled) override;
    void showSummary(const QString& text) override;
    void setProgressRange(std::uint32_t total) override;
    void showProgress(std::uint64_t bytesRead, std::uint32_t stored, std::uint32_t total,
                      double bytesPerSecond) override;
    void endProgress() override;
    void showFileWritten(const QString& path) override;
    void showNote(const QString& text) override;
    void showStored(const QString& text, bool stored) override;
    QString progressLine(bool withTimeLeft) const;
    void openFolder();
    void showRestOfDump(const QString& text, bool waiting) override;

    const DataFolders& m_folders;
    std::unique_ptr<ReadDataProcedure> m_procedure;
    QPushButton* m_read = nullptr;
    QPushButton* m_exit = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_abort = nullptr;
    QProgressBar* m_progress = nullptr;
    QLabel* m_progressText = nullptr;
    QPlainTextEdit* m_summary = nullptr;
    BusyAnimation* m_animation = nullptr;
    QLabel* m_fileText = nullptr;
    QPushButton* m_openFolder = nullptr;
    std::function<void(const QString&)> m_openFolderWith;
    QString m_file;
    std::uint32_t m_total = 0;
    std::uint32_t m_stored = 0;
    double m_rate = 0;
    QString m_progressLine; // what the rest of a dump shows over, given back after it
    bool m_restShown = false;
};
