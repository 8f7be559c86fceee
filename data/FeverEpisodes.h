#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

class RecordIndex;

// What counts as a fever episode.
struct FeverCriteria {
    // A reading counts when it is higher than this.
    double aboveCelsius = 39.5;
    // An episode lasts at least this long, from its first reading above to
    // its last.
    std::int64_t minimumSeconds = 2 * 3600;
    // Readings below the threshold, records without a body temperature or no
    // records at all for up to this long do not end an episode.
    std::int64_t toleratedGapSeconds = 3600;
};

// A span in which the body temperature stays above the threshold.
struct FeverEpisode {
    std::int64_t start = 0; // the first reading above
    std::int64_t end = 0;   // the last reading above
    std::int16_t peakRaw = 0;
    std::int64_t peakTime = 0;
    std::size_t readingsAbove = 0;

    [[nodiscard]] double hours() const { return static_cast<double>(end - start) / 3600.0; }
    [[nodiscard]] double peakCelsius() const { return peakRaw / 256.0; }
    [[nodiscard]] bool contains(std::int64_t time) const { return time >= start && time <= end; }
};

// The walk that makes episodes of readings above a limit, given in time
// order: an episode opens at a reading above and goes on as long as the
// next reading above comes within the tolerated gap; it counts when it
// lasts the minimum time. The fixed rule below and the herd's rules against
// an animal's own baseline (whose limit changes from day to day) share it.
class FeverEpisodeWalker {
public:
    explicit FeverEpisodeWalker(const FeverCriteria& criteria) : m_criteria(criteria) {}
    // A reading found above its limit.
    void above(std::int64_t time, std::int16_t raw);
    // A reading left out (one taken while the animal drank): it neither
    // counts nor makes a gap that ends the open episode.
    void leftOut(std::int64_t time);
    // The episodes, the open one closed.
    [[nodiscard]] std::vector<FeverEpisode> finish();

private:
    void close();

    FeverCriteria m_criteria;
    std::vector<FeverEpisode> m_episodes;
    std::optional<FeverEpisode> m_open;
    std::int64_t m_lastSeen = 0; // the open episode's last reading above or left out
};

// Walks the body temperatures in time order against the fixed threshold.
namespace FeverEpisodes {
[[nodiscard]] std::vector<FeverEpisode> find(const RecordIndex& index,
                                             const FeverCriteria& criteria = {});
// The same over columns already in time order (raw 1/256 °C, 0 or below for
// no reading); readings marked in `leftOut` (when given) are left out.
[[nodiscard]] std::vector<FeverEpisode> find(std::span<const std::int64_t> times,
                                             std::span<const std::int16_t> body,
                                             const FeverCriteria& criteria = {},
                                             std::span<const std::uint8_t> leftOut = {});
} // namespace FeverEpisodes
