#pragma once

#include "station/StationAlerts.h"

struct AlertRow;

// The herd's own alert rules as the station's source: an import raises
// alerts as it stores what is new (ImportResult::alertsRaised), and the
// open ones are those nobody has marked yet.
class HerdAlertSource : public StationAlertSource {
public:
    std::vector<StationAlert> newAlertsAfterImport(HerdStore& store,
                                                   const ImportResult& import) override;
    std::vector<StationAlert> openAlerts(HerdStore& store) override;

    // One stored alert as the station passes it on.
    static StationAlert fromRow(const AlertRow& row);
};
