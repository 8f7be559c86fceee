#include "sim/SimulatedHerd.h"

#include "sim/LoggerStreamGenerator.h"
#include "sim/SimulatedBaseStation.h"

#include <algorithm>
#include <random>

std::size_t SimulatedHerd::Session::bytesAt(std::int64_t world) const
{
    if (world < startWorld)
        return 0;
    const auto due = static_cast<std::size_t>((world - startWorld) / intervalSeconds);
    if (due == 0)
        return 0;
    return recordEnds[std::min(due, recordEnds.size()) - 1];
}

const SimulatedHerd::Session& SimulatedHerd::Logger::sessionAt(std::int64_t world) const
{
    return world >= eraseWorld && sessions.size() > 1 ? sessions[1] : sessions[0];
}

namespace {

SimulatedHerd::Session makeSession(const QDateTime& start, int intervalSteps, std::int64_t endWorld,
                                   std::uint32_t seed)
{
    SimulatedHerd::Session session;
    session.loggingStart = start;
    session.startWorld = start.toSecsSinceEpoch();
    session.intervalSeconds = intervalSteps * 15;
    const auto records = static_cast<std::size_t>(
        std::max<std::int64_t>(0, endWorld - session.startWorld) / session.intervalSeconds + 1);
    LoggerStreamGenerator generator(start, intervalSteps, seed);
    generator.setDrinking(true);
    session.memory = generator.generate(records * 20, &session.recordEnds);
    while (session.recordEnds.size() < records) {
        // Rarely, more heart-rate values than guessed: the rest of the run.
        std::vector<std::size_t> more;
        const auto extra = generator.generate(records * 4, &more);
        const std::size_t base = session.memory.size();
        session.memory.insert(session.memory.end(), extra.begin(), extra.end());
        for (const std::size_t end : more)
            session.recordEnds.push_back(base + end);
    }
    session.recordEnds.resize(records);
    session.memory.resize(session.recordEnds.back());
    return session;
}

} // namespace

SimulatedHerd::SimulatedHerd(SimulatedBaseStation& base, Settings settings)
    : m_base(base), m_settings(std::move(settings)),
      m_startWorld(m_settings.start.toSecsSinceEpoch())
{
    std::mt19937 random(m_settings.seed);
    const std::int64_t endWorld = m_startWorld + static_cast<std::int64_t>(m_settings.days) * 86400;
    static constexpr int Intervals[] = {2, 4, 4, 4, 8};
    for (int i = 0; i < m_settings.loggers; ++i) {
        Logger logger;
        logger.implantId = i + 1;
        logger.loggerId = 101 + i;
        const int mixed = Intervals[random() % std::size(Intervals)];
        const int steps = m_settings.intervalSteps > 0 ? m_settings.intervalSteps : mixed;
        const QDateTime began =
            m_settings.start.addSecs(-static_cast<qint64>(m_settings.backlogDays * 86400));
        logger.sessions.push_back(makeSession(began, steps, endWorld, m_settings.seed * 100 + i));
        if (i == m_settings.erasedLogger) {
            logger.eraseWorld =
                m_startWorld + static_cast<std::int64_t>(m_settings.eraseAtDay * 86400);
            logger.sessions.push_back(
                makeSession(QDateTime::fromSecsSinceEpoch(logger.eraseWorld + 600), steps, endWorld,
                            m_settings.seed * 100 + i + 50));
        }
        // Visits: a few a day, each 2 to 20 minutes, at random times.
        for (int day = 0; day < m_settings.days; ++day) {
            const int count =
                m_settings.visitsPerDayMin +
                static_cast<int>(random() % static_cast<unsigned>(m_settings.visitsPerDayMax -
                                                                  m_settings.visitsPerDayMin + 1));
            for (int v = 0; v < count; ++v) {
                const std::int64_t from = static_cast<std::int64_t>(day) * 86400 + random() % 86400;
                const int minutes =
                    m_settings.visitMinutesMin +
                    static_cast<int>(random() %
                                     static_cast<unsigned>(m_settings.visitMinutesMax -
                                                           m_settings.visitMinutesMin + 1));
                logger.visitsUs.emplace_back(deviceUsAt(m_startWorld + from),
                                             deviceUsAt(m_startWorld + from + minutes * 60));
            }
        }
        std::sort(logger.visitsUs.begin(), logger.visitsUs.end());
        m_loggers.push_back(std::move(logger));
    }

    while (m_base.loggerCount() < m_loggers.size())
        m_base.addLogger();
    m_shownBytes.assign(m_loggers.size(), SIZE_MAX);
    m_shownSession.assign(m_loggers.size(), -1);
    for (std::size_t i = 0; i < m_loggers.size(); ++i) {
        SimulatedLogger& device = m_base.logger(i);
        device.status()[46] = static_cast<std::uint8_t>(m_loggers[i].implantId);
        device.status()[47] = static_cast<std::uint8_t>(m_loggers[i].loggerId);
        device.status()[48] =
            static_cast<std::uint8_t>(m_loggers[i].sessions[0].intervalSeconds / 15);
        device.status()[50] |= 0x01; // logging
        device.setClock(m_settings.start, 0);
        update(i, 0);
    }
    m_base.setExtraLoggerIds({});
    m_base.radioFaults().dropPerMille = m_settings.dropPerMille;
    m_base.setReach([this](std::size_t index, std::int64_t us) { return inRange(index, us); });
    m_base.setUpdate([this](std::size_t index, std::int64_t us) { update(index, us); });
}

std::int64_t SimulatedHerd::worldAt(std::int64_t us) const
{
    return m_startWorld +
           static_cast<std::int64_t>(static_cast<double>(us) / 1e6 * m_settings.speed);
}

std::int64_t SimulatedHerd::deviceUsAt(std::int64_t world) const
{
    return static_cast<std::int64_t>(static_cast<double>(world - m_startWorld) * 1e6 /
                                     m_settings.speed);
}

std::int64_t SimulatedHerd::endUs() const
{
    return deviceUsAt(m_startWorld + static_cast<std::int64_t>(m_settings.days) * 86400);
}

bool SimulatedHerd::inRange(std::size_t index, std::int64_t us) const
{
    if (index >= m_loggers.size())
        return true;
    if (m_settings.alwaysInRange)
        return true;
    const auto& visits = m_loggers[index].visitsUs;
    return std::any_of(visits.begin(), visits.end(),
                       [us](const auto& v) { return us >= v.first && us < v.second; });
}

void SimulatedHerd::update(std::size_t index, std::int64_t us)
{
    if (index >= m_loggers.size())
        return;
    // The world stands still after its last day.
    const std::int64_t world = std::min(worldAt(us), worldAt(endUs()));
    const Logger& logger = m_loggers[index];
    const int session = world >= logger.eraseWorld && logger.sessions.size() > 1 ? 1 : 0;
    const Session& current = logger.sessions[static_cast<std::size_t>(session)];
    const std::size_t bytes = current.bytesAt(world);
    if (bytes == m_shownBytes[index] && session == m_shownSession[index])
        return;
    SimulatedLogger& device = m_base.logger(index);
    if (session != m_shownSession[index])
        device.setLoggingStart(current.loggingStart);
    device.setMemory(std::vector<std::uint8_t>(
        current.memory.begin(), current.memory.begin() + static_cast<std::ptrdiff_t>(bytes)));
    m_shownBytes[index] = bytes;
    m_shownSession[index] = session;
}
