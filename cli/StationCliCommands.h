#pragma once

#include "cli/CliCommand.h"

#include <vector>

// station: the base station as an unattended station.
std::vector<CliCommand> stationCliCommands();
