#pragma once

#include "base/ui/KnownLoggerBox.h"
#include "herd/HerdSettings.h"
#include "herd/HerdStore.h"
#include "herd/ui/HerdWindow.h"
#include "logger/EraseProcedure.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

class CDataExplorerWnd;
class DataFolders;
class DownloadArchive;
class QAction;
class QMainWindow;
class QMenu;
class QMenuBar;
class QToolBar;
class UserPrompts;

// What the herd's menu entries need from the program's main window.
struct HerdHost {
    QMainWindow& window;
    UserPrompts& prompts;
    const DataFolders& folders;
    // Opens the Data Explorer (or brings it up) and returns it.
    std::function<CDataExplorerWnd*()> showExplorer;
    // The PC's clock, UTC seconds.
    std::function<std::int64_t()> nowUtc;
    // Asks for files or folders to import; empty when cancelled. The
    // platform's file dialog when unset.
    std::function<QStringList()> choosePaths = {};
};

// The herd in the program: View > Herd and its toolbar button, File >
// "Import into Herd...", the Herd menu (the window, Store...), files and
// folders dropped on the main window, and what the download and erase
// dialogs ask of the store. The main window makes one and adds its entries
// to its menus.
class HerdActions final : public QObject {
    Q_OBJECT
public:
    HerdActions(HerdHost host, QObject* parent = nullptr);
    ~HerdActions() override;

    // Adds File > "Import into Herd...", View > Herd, and the Herd menu
    // before `before` (the Help menu) of the menu bar.
    void addToMenus(QMenuBar* bar, QMenu* file, QMenu* view, QMenu* before);
    // The toolbar button, with its label beside the icon.
    void addToToolBar(QToolBar* toolbar);
    // Imports files and folders dropped on `target`.
    void acceptDrops(QWidget* target);

    [[nodiscard]] QAction* herdAction() const { return m_herd; }
    [[nodiscard]] QAction* importAction() const { return m_import; }
    [[nodiscard]] QAction* storeAction() const { return m_store; }
    [[nodiscard]] HerdSettings& settings() { return m_settings; }
    [[nodiscard]] HerdWindow* herdWindow() const { return m_window; }

    // The store in use; none (with the message) when it cannot be opened.
    HerdStore::Opened openStore() const;
    // Where each download goes (none when storing is turned off).
    [[nodiscard]] std::shared_ptr<DownloadArchive> downloadArchive() const;
    [[nodiscard]] EraseProcedure::NotStoredBytes notStoredBytes() const;
    // The animals of the herd, for "Pick Implant ID:".
    [[nodiscard]] std::function<std::vector<KnownAnimal>()> knownAnimals() const;

    // View > Herd.
    HerdWindow* showHerdWindow();
    // Imports files and folders and shows what came of it; returns that text.
    QString importPaths(const QStringList& paths);
    // Shows the animal's timeline in the Data Explorer at the local day.
    bool openTimeline(std::int64_t animalId, std::int64_t day);
    // Shows an alert of the worklist on the animal's timeline: its span,
    // with the rule's baseline and threshold drawn.
    bool showAlert(const AlertTimelineRequest& request);
    // Herd > Store...
    void chooseStore();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void importChosen();
    // The animal's timeline in the explorer, at a local day or at an alert
    // (with its rule drawn); false when it cannot be read (the message was
    // shown).
    bool showAnimal(std::int64_t animalId, std::optional<std::int64_t> day,
                    const AlertTimelineRequest* alert);

    HerdHost m_host;
    HerdSettings m_settings;
    QAction* m_herd = nullptr;
    QAction* m_import = nullptr;
    QAction* m_store = nullptr;
    QPointer<HerdWindow> m_window;
};
