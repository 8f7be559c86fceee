#pragma once

#include <QString>

#include <cstdint>

// What the read-data procedure shows, bound to the dialog's controls (or to
// the terminal by the command-line tool).
class ReadDataView {
public:
    virtual ~ReadDataView() = default;

    // Busy: "Read data", "OK" and "Exit" disabled, the animation running,
    // "Abort" usable once the dump runs.
    virtual void setBusy(bool busy) = 0;
    virtual void setAbortEnabled(bool enabled) = 0;
    virtual void showSummary(const QString& text) = 0;
    virtual void setProgressRange(std::uint32_t total) = 0;
    // Bytes read so far (stored or not), bytes stored of N, and the rate and
    // time left measured so far (rate 0: not known yet).
    virtual void showProgress(std::uint64_t bytesRead, std::uint32_t stored, std::uint32_t total,
                              double bytesPerSecond) = 0;
    // The dump has ended (whole, stalled or aborted): no time is left.
    virtual void endProgress() = 0;
    // A note on something beside the job that went wrong while the job itself
    // went on (the list of the loggers read before could not be written);
    // empty: none. Shown until the next run.
    virtual void showNote(const QString& text) = 0;
    // Where the data file went; empty while there is none.
    virtual void showFileWritten(const QString& path) = 0;
    // What became of the download in the herd store (`stored`, or why not:
    // that is also shown as a message); empty: nothing to say. Shown until
    // the next run.
    virtual void showStored(const QString& text, bool stored)
    {
        Q_UNUSED(text);
        Q_UNUSED(stored);
    }
    // After an Abort: what the logger still sends, while the procedure
    // waits for it (`waiting`: "Abort" now stops the wait), and afterwards
    // when it stopped waiting before the logger was done (empty: it was, and
    // the progress shows again).
    virtual void showRestOfDump(const QString& text, bool waiting)
    {
        Q_UNUSED(text);
        Q_UNUSED(waiting);
    }
};
