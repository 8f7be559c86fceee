#pragma once

#include <QJsonObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

class HerdStore;
class Pump;
struct ImportResult;

// One alert as the station passes it on: to the log, to the status file
// and, as JSON on its standard input, to the farm's own command.
struct StationAlert {
    QString kind;   // e.g. "fever"
    QString animal; // as the herd store names it
    int loggerId = -1;
    int implantId = -1;
    QString since;       // when it began, ISO 8601 UTC, or empty
    QString text;        // one line for a person
    QJsonObject details; // anything else the alert source knows

    [[nodiscard]] QJsonObject toJson() const;
    static StationAlert fromJson(const QJsonObject& object);
};

// Where the station's alerts come from: asked after each import that
// stored something new. The herd's alert rules plug in here; until they do,
// the station runs without a source and raises none.
class StationAlertSource {
public:
    virtual ~StationAlertSource() = default;
    // The alerts that this import raised (not those raised before).
    virtual std::vector<StationAlert> newAlertsAfterImport(HerdStore& store,
                                                           const ImportResult& import) = 0;
    // The alerts still open, for the status file.
    virtual std::vector<StationAlert> openAlerts(HerdStore& store) = 0;
};

// Runs the farm's command (`on_alert`) for one alert: the alert as JSON on
// its standard input. A command that fails, cannot be started or does not
// end within its time is reported (and a hanging one killed); it never
// stops the station. Every wait goes through the pump.
class AlertCommand {
public:
    AlertCommand(QString commandLine, int timeoutSeconds, Pump& pump);

    [[nodiscard]] bool configured() const { return !m_commandLine.isEmpty(); }
    // True when the command ran and exited with 0; else false with what went
    // wrong in `problem`.
    bool run(const StationAlert& alert, QString* problem);

private:
    QString m_commandLine;
    int m_timeoutSeconds;
    Pump& m_pump;
};
