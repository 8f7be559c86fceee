#pragma once

#include <QString>

// What the settings procedure asks of the window that shows it. The dialog
// binds these to its controls; the command-line tool has no controls and
// answers them trivially.
class LoggerSettingsView {
public:
    virtual ~LoggerSettingsView() = default;

    // Takes the values from the fields into the form; false (after its own
    // message, with the focus on the field) when a field breaks its rule.
    virtual bool takeValues() = 0;
    // Shows the form's values in the fields and lamps.
    virtual void showValues() = 0;
    // Disables the busy set, and the surveillance buttons with it when asked.
    virtual void disableBusySet(bool surveillanceButtonsToo) = 0;
    virtual void applyReadyRule() = 0;
    virtual void enableSurveillanceButtons() = 0;
    // Back to the opening state: default values, only Read Settings and Exit
    // usable. The surveillance list keeps its lines.
    virtual void reset() = 0;
    virtual void setAnimation(bool running) = 0;
    // The surveillance button's caption: "Stop Surveilance" while a run is on.
    virtual void setSurveillanceCaption(const QString& caption) = 0;
    // Appends a line to the surveillance list and selects it.
    virtual void appendLogLine(const QString& line) = 0;
    // A note on something beside the job that went wrong while the job itself
    // went on (the list of the loggers read before could not be written);
    // empty: none. Shown until the next run.
    virtual void showNote(const QString& text) = 0;
    // What the last action came to, in a sentence shown in the window (empty:
    // nothing to say). Where there is no window, nothing.
    virtual void showOutcome(const QString& text) { Q_UNUSED(text); }
};
