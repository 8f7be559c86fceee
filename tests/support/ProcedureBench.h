#pragma once

#include "link/DeviceContext.h"
#include "logger/DataFolders.h"
#include "sim/SimulatedDeviceLink.h"
#include "sim/SimulatedPump.h"
#include "tests/support/ScriptedPrompts.h"

#include <QTemporaryDir>

#include <cstdint>
#include <vector>

// What a procedure needs to run without its dialog: a simulated device on an
// open link, simulated time, scripted prompts and a scratch data folder.
template <typename Device> struct ProcedureBench {
    SimulatedPump pump;
    ScriptedPrompts prompts;
    Device device;
    SimulatedDeviceLink link{device, pump};
    QTemporaryDir dataRoot;
    DataFolders folders{dataRoot.path()};

    explicit ProcedureBench(const QDateTime& now) : pump(now)
    {
        link.open(QStringLiteral("sim:device"));
    }
    DeviceContext context() { return DeviceContext{link, pump, prompts, folders}; }

    // A memory of `n` bytes that are not all alike.
    static std::vector<std::uint8_t> pattern(std::size_t n)
    {
        std::vector<std::uint8_t> bytes(n);
        for (std::size_t i = 0; i < n; ++i)
            bytes[i] = static_cast<std::uint8_t>(i * 7 + 3);
        return bytes;
    }
};
