#pragma once

#include <QObject>
#include <QStringList>

#include <memory>

class PortEnumerator;
class Pump;
class PumpTimer;

// Tells the main window when serial devices come and go. It compares the
// port list every interval: cheap, and the same on every platform (device
// notices from udev or the like are not to be had everywhere). Ports the
// platform does not list (a pseudo-terminal, a /dev path typed by the user)
// are watched by their presence, so that their going away is seen too.
class PortWatcher final : public QObject {
    Q_OBJECT
public:
    static constexpr std::uint32_t DefaultIntervalMs = 1500;

    PortWatcher(const PortEnumerator& ports, Pump& pump, QObject* parent = nullptr);
    ~PortWatcher() override;

    void start(std::uint32_t intervalMs = DefaultIntervalMs);
    void stop();

    // The unlisted ports to watch besides the platform's list.
    void setExtraPorts(const QStringList& names);

    // Compares the list now; emits what changed since the last look, then
    // polled().
    void poll();

Q_SIGNALS:
    void deviceArrived();
    void deviceRemoved();
    // Every look, changed or not: the moment to check on the open port.
    void polled();

private:
    [[nodiscard]] QStringList presentPorts() const;

    const PortEnumerator& m_ports;
    std::unique_ptr<PumpTimer> m_timer;
    QStringList m_extra;
    QStringList m_last;
};
