#include "link/SystemPortEnumerator.h"

#include "link/PortNames.h"

#include <QFileInfo>
#include <QSerialPortInfo>

QStringList SystemPortEnumerator::portNames() const
{
    QStringList names;
    const auto ports = QSerialPortInfo::availablePorts();
    for (const QSerialPortInfo& info : ports)
        names.append(info.portName());
    return sortedPortNames(names);
}

PortPresence SystemPortEnumerator::presence(const QString& portName) const
{
    std::vector<ListedPort> listed;
    const auto ports = QSerialPortInfo::availablePorts();
    for (const QSerialPortInfo& info : ports)
        listed.push_back({info.portName(), info.systemLocation()});
    const PortPresence presence = presenceAmongPorts(listed, portName);
    if (presence != PortPresence::Absent || portName.isEmpty())
        return presence;
    // Ports opened by full path (pseudo-terminals, /dev/serial/by-id links)
    // are not in the platform's list: they are there while the path is. So
    // is a device node the platform does not list, named as the serial port
    // opens it (ttyS5 is /dev/ttyS5).
    QString path = portName;
#ifdef Q_OS_UNIX
    if (!QFileInfo(portName).isAbsolute() && !portName.contains(QLatin1Char('/')))
        path = QStringLiteral("/dev/") + portName;
#endif
    if (!QFileInfo(path).isAbsolute())
        return presence;
    return QFileInfo::exists(path) ? PortPresence::Present : PortPresence::Absent;
}
