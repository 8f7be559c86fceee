#include "link/PortWatcher.h"

#include "link/PortEnumerator.h"
#include "link/Pump.h"

PortWatcher::PortWatcher(const PortEnumerator& ports, Pump& pump, QObject* parent)
    : QObject(parent), m_ports(ports), m_timer(pump.createTimer([this] { poll(); })),
      m_last(ports.portNames())
{}

PortWatcher::~PortWatcher() = default;

void PortWatcher::start(std::uint32_t intervalMs)
{
    m_last = presentPorts();
    m_timer->start(intervalMs);
}

void PortWatcher::stop()
{
    m_timer->stop();
}

void PortWatcher::setExtraPorts(const QStringList& names)
{
    // What is there now counts as known: only later changes are news. A
    // port no longer watched is forgotten, not reported as gone.
    for (const QString& name : names) {
        if (!m_extra.contains(name) && !m_last.contains(name) &&
            m_ports.presence(name) != PortPresence::Absent)
            m_last.append(name);
    }
    for (const QString& name : std::as_const(m_extra)) {
        if (!names.contains(name))
            m_last.removeAll(name);
    }
    m_extra = names;
}

QStringList PortWatcher::presentPorts() const
{
    QStringList names = m_ports.portNames();
    for (const QString& extra : m_extra) {
        // An unknown state is no news either way.
        if (!names.contains(extra) && m_ports.presence(extra) != PortPresence::Absent)
            names.append(extra);
    }
    return names;
}

void PortWatcher::poll()
{
    const QStringList now = presentPorts();
    bool arrived = false;
    bool removed = false;
    for (const QString& name : now)
        arrived = arrived || !m_last.contains(name);
    for (const QString& name : m_last)
        removed = removed || !now.contains(name);
    m_last = now;
    if (removed)
        Q_EMIT deviceRemoved();
    if (arrived)
        Q_EMIT deviceArrived();
    Q_EMIT polled();
}
