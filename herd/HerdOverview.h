#pragma once

#include "herd/HerdTypes.h"

#include <QString>

#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

class HerdStore;

// What the herd window shows, read from the store in one go: the animals
// (for the table) and, for a span of days, each animal's daily highest body
// temperature (for the heat map), from the daily summaries alone.
struct HerdOverview {
    // A day without a body temperature.
    static constexpr std::int16_t Gap = std::numeric_limits<std::int16_t>::min();

    std::vector<AnimalRow> animals; // in the store's order (by name)
    std::int64_t firstDay = 0;      // local days, counted from 1970-01-01
    std::int64_t dayCount = 0;
    // animals.size() rows of dayCount cells: the day's highest body
    // temperature (1/256 °C), or Gap.
    std::vector<std::int16_t> dailyMax;
    // The same cells' fever episodes that began that day.
    std::vector<std::uint8_t> feverEpisodes;

    [[nodiscard]] std::int16_t cell(std::size_t animal, std::int64_t day) const
    {
        return dailyMax[animal * static_cast<std::size_t>(dayCount) +
                        static_cast<std::size_t>(day - firstDay)];
    }
    // The row of an animal; none when it is not shown.
    [[nodiscard]] std::optional<std::size_t> rowOf(std::int64_t animalId) const;

    // Reads the animals and the days [fromDay, toDay]; the error is the
    // store's message when a read failed.
    static HerdOverview read(HerdStore& store, std::int64_t fromDay, std::int64_t toDay,
                             QString* error);
    // The days a window opens on: the last `days` days up to the newest
    // data (or today when there are none), none of them before the first
    // data.
    static std::pair<std::int64_t, std::int64_t> defaultSpan(const std::vector<AnimalRow>& animals,
                                                             const HerdStore& store,
                                                             std::int64_t todayUtc, int days);
};
