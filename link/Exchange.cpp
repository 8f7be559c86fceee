#include "link/Exchange.h"
#include <QCoreApplication>

#include "link/CommandCode.h"
#include "link/DeviceLink.h"
#include "link/Pump.h"
#include "link/UserPrompts.h"

#include <algorithm>

namespace {
constexpr std::size_t IdentifyReplyLength = 4;
// The second drain of settleLine reads what has piled up in large pieces, so
// that the bytes it counts tell how fast the device sends.
constexpr std::size_t StreamDrainChunk = 2000;
// A device that filled three quarters of the line's capacity over two
// seconds was not pausing between packets: it streams.
constexpr double StreamingShare = 0.75;
// What a logger or base station answers to a switch command: two bytes,
// within 200 ms.
constexpr std::uint32_t SwitchReplyWaitMs = 200;
} // namespace

Exchange::Exchange(DeviceLink& link, Pump& pump, UserPrompts& prompts)
    : m_link(link), m_pump(pump), m_prompts(prompts)
{}

void Exchange::pumpWait(std::uint32_t ms)
{
    m_pump.wait(ms);
}

std::size_t Exchange::drainInput(std::uint32_t waitMs, std::size_t chunk)
{
    bool gaveUp = false;
    return drain(waitMs, chunk, &gaveUp);
}

std::size_t Exchange::drain(std::uint32_t waitMs, std::size_t chunk, bool* gaveUp)
{
    std::vector<std::uint8_t> buffer(chunk == 0 ? 1 : chunk);
    std::size_t discarded = 0;
    *gaveUp = false;
    const std::int64_t giveUpUs = m_pump.nowUs() + std::int64_t{DrainLimitMs} * 1000;
    for (;;) {
        // Nothing will come from a port that has gone: no wait for it.
        if (!m_link.isOpen())
            return discarded;
        m_pump.wait(waitMs);
        const std::size_t got = m_link.read(buffer);
        if (got == 0)
            return discarded;
        discarded += got;
        if (m_pump.nowUs() >= giveUpUs) {
            *gaveUp = true;
            return discarded;
        }
    }
}

void Exchange::switchOffActivities(std::optional<DeviceKind> device)
{
    using namespace CommandCode;
    std::vector<std::uint8_t> codes;
    if (device != DeviceKind::BaseStation)
        codes.insert(codes.end(), {Surveillance, CalibrationLog});
    if (device != DeviceKind::Logger)
        codes.insert(codes.end(), {VicinityObservation, ImplantSurveillance});
    for (const std::uint8_t code : codes) {
        if (!m_link.isOpen())
            return;
        write({code, Off});
        m_pump.wait(SwitchReplyWaitMs);
    }
}

LineState Exchange::settleLine(std::uint32_t waitMs, std::size_t chunk,
                               std::optional<DeviceKind> device)
{
    bool gaveUp = false;
    drain(waitMs, chunk, &gaveUp);
    return gaveUp ? switchOffAndSettle(waitMs, device) : LineState::Quiet;
}

LineState Exchange::switchOffAndSettle(std::uint32_t waitMs, std::optional<DeviceKind> device)
{
    // A device left running: a logger's live packets, a base station's
    // reports. Whatever it was, it is told to stop.
    switchOffActivities(device);
    const std::int64_t startUs = m_pump.nowUs();
    bool gaveUp = false;
    const std::size_t bytes = drain(std::max<std::uint32_t>(waitMs, 1), StreamDrainChunk, &gaveUp);
    if (!gaveUp)
        return LineState::Quiet;
    const double seconds = static_cast<double>(m_pump.nowUs() - startUs) / 1e6;
    const double capacity = seconds * DeviceLink::LineBytesPerSecond;
    return static_cast<double>(bytes) >= StreamingShare * capacity ? LineState::Streaming
                                                                   : LineState::Talking;
}

bool Exchange::linkLost() const
{
    return !m_link.isOpen();
}

void Exchange::write(std::span<const std::uint8_t> bytes)
{
    m_link.write(bytes);
}

void Exchange::write(std::initializer_list<std::uint8_t> bytes)
{
    m_link.write(std::span<const std::uint8_t>(bytes.begin(), bytes.size()));
}

std::vector<std::uint8_t> Exchange::read(std::size_t length)
{
    std::vector<std::uint8_t> reply(length);
    reply.resize(m_link.read(reply));
    return reply;
}

std::vector<std::uint8_t> Exchange::request(std::span<const std::uint8_t> command,
                                            std::uint32_t waitMs, std::size_t replyLength)
{
    write(command);
    m_pump.wait(waitMs);
    return read(replyLength);
}

std::vector<std::uint8_t> Exchange::request(std::initializer_list<std::uint8_t> command,
                                            std::uint32_t waitMs, std::size_t replyLength)
{
    return request(std::span<const std::uint8_t>(command.begin(), command.size()), waitMs,
                   replyLength);
}

IdentifyResult Exchange::identify(DeviceKind expected, IdentifyTiming timing)
{
    LineState line = settleLine(timing.drainWaitMs, 26, expected);
    auto reply = std::vector<std::uint8_t>();
    bool askedAgain = false;
    for (;;) {
        if (line == LineState::Streaming) {
            // Whatever the identify read now would be the stream's bytes,
            // not an answer.
            m_prompts.showMessage(stillSendingMessage());
            return IdentifyResult::StillSending;
        }
        reply = request({CommandCode::Identify}, timing.replyWaitMs, IdentifyReplyLength);
        // Bytes that are no identify reply at all, after a drain that found
        // the line quiet: a device talking in gaps longer than that drain's
        // wait (reports every 25 ms against a 10 ms wait). It is switched off
        // and asked once more; a device that answers as another kind is not.
        if (askedAgain || line != LineState::Quiet || reply.empty() || kindFromIdentifyReply(reply))
            break;
        askedAgain = true;
        line = switchOffAndSettle(std::max<std::uint32_t>(timing.drainWaitMs, 100), expected);
    }
    if (reply.empty()) {
        m_prompts.showMessage(noCommunicationMessage(expected));
        return IdentifyResult::NoReply;
    }
    if (kindFromIdentifyReply(reply) != expected) {
        m_prompts.showMessage(wrongDeviceMessage(expected));
        return IdentifyResult::WrongDevice;
    }
    return IdentifyResult::Identified;
}

std::optional<DeviceKind> Exchange::kindFromIdentifyReply(std::span<const std::uint8_t> reply)
{
    // Byte 0 and byte 3 carry nothing the program uses; a short reply that
    // still holds the echo and the type byte counts.
    if (reply.size() < 3 || reply[1] != CommandCode::Identify)
        return std::nullopt;
    switch (reply[2]) {
    case static_cast<std::uint8_t>(DeviceKind::Logger):
        return DeviceKind::Logger;
    case static_cast<std::uint8_t>(DeviceKind::BaseStation):
        return DeviceKind::BaseStation;
    default:
        return std::nullopt;
    }
}

QString Exchange::noCommunicationMessage(DeviceKind expected)
{
    return expected == DeviceKind::Logger
               ? QCoreApplication::translate("Exchange",
                                             "No communication, please check connection to logger!")
               : QCoreApplication::translate(
                     "Exchange", "No communication, please check connection to base station!");
}

QString Exchange::wrongDeviceMessage(DeviceKind expected)
{
    return expected == DeviceKind::Logger
               ? QCoreApplication::translate("Exchange",
                                             "Please connect a logger to use this feature!")
               : QCoreApplication::translate("Exchange",
                                             "Please connect a base station to use this feature!");
}

QString Exchange::stillSendingMessage()
{
    return QCoreApplication::translate(
        "Exchange",
        "The device is still sending without a pause, as a logger sends the rest of its memory "
        "after a download was aborted, and cannot answer until it has finished. Try again "
        "later, or switch the logger off and on to end it.");
}
