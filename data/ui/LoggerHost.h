#pragma once

#include "link/DeviceContext.h"
#include "logger/EraseProcedure.h"

#include <memory>

class DownloadArchive;
class CVelmoraDoc;
class QDateTime;
class QWidget;

// What the logger type needs from the window that hosts it, and no more: the
// port, prompts and folders its dialogs work with, the document it opens,
// saves and fills, the question to save changes first, the parent of its
// dialogs and the PC's clock. The main window implements it; the logger type
// never sees the window itself.
class LoggerHost {
public:
    [[nodiscard]] virtual DeviceContext deviceContext() = 0;
    [[nodiscard]] virtual CVelmoraDoc& document() const = 0;
    // Asks to save a modified document; false when the user cancels.
    virtual bool saveModified() = 0;
    [[nodiscard]] virtual QWidget* dialogParent() = 0;
    // The PC's local time.
    [[nodiscard]] virtual QDateTime currentDateTime() const = 0;
    // Where each download goes once its file is written (the herd store);
    // none: nowhere.
    [[nodiscard]] virtual std::shared_ptr<DownloadArchive> downloadArchive() { return nullptr; }
    // What Erase Memory asks the herd store before it erases; none: nothing.
    [[nodiscard]] virtual EraseProcedure::NotStoredBytes notStoredBytes() { return {}; }

protected:
    LoggerHost() = default;
    ~LoggerHost() = default;
    LoggerHost(const LoggerHost&) = default;
    LoggerHost& operator=(const LoggerHost&) = default;
};
