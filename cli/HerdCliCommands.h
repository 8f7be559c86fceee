#pragma once

#include "cli/CliCommand.h"

#include <vector>

// herd: the herd store. `herd import PATH...`, `herd animals`, `herd
// animal NAME ...`, `herd deploy ...`, `herd deployments`, `herd
// downloads`, `herd export ... -o DIR`, `herd time-zone [ZONE]`; each with
// --store URL (else HARVANE_STORE, else Herd/herd.sqlite under the data root).
std::vector<CliCommand> herdCliCommands();
