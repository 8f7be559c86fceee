#include "herd/HerdOverview.h"

#include "herd/HerdStore.h"

#include <algorithm>
#include <unordered_map>

std::optional<std::size_t> HerdOverview::rowOf(std::int64_t animalId) const
{
    for (std::size_t row = 0; row < animals.size(); ++row)
        if (animals[row].id == animalId)
            return row;
    return std::nullopt;
}

HerdOverview HerdOverview::read(HerdStore& store, std::int64_t fromDay, std::int64_t toDay,
                                QString* error)
{
    HerdOverview overview;
    overview.animals = store.animals();
    if (!store.lastError().isEmpty()) {
        if (error != nullptr)
            *error = store.lastError();
        return overview;
    }
    overview.firstDay = fromDay;
    overview.dayCount = std::max<std::int64_t>(0, toDay - fromDay + 1);
    const std::size_t cells = overview.animals.size() * static_cast<std::size_t>(overview.dayCount);
    overview.dailyMax.assign(cells, Gap);
    overview.feverEpisodes.assign(cells, 0);
    if (overview.dayCount == 0 || overview.animals.empty())
        return overview;
    std::unordered_map<std::int64_t, std::size_t> rows;
    for (std::size_t row = 0; row < overview.animals.size(); ++row)
        rows[overview.animals[row].id] = row;
    const std::vector<DayHeat> days = store.dayHeat(fromDay, toDay);
    if (!store.lastError().isEmpty()) {
        if (error != nullptr)
            *error = store.lastError();
        return overview;
    }
    for (const DayHeat& day : days) {
        const auto row = rows.find(day.animalId);
        if (row == rows.end() || day.day < fromDay || day.day > toDay)
            continue;
        const std::size_t at = row->second * static_cast<std::size_t>(overview.dayCount) +
                               static_cast<std::size_t>(day.day - fromDay);
        if (day.bodyMaxRaw)
            overview.dailyMax[at] = std::max(overview.dailyMax[at], *day.bodyMaxRaw);
        overview.feverEpisodes[at] = static_cast<std::uint8_t>(
            std::min(255, overview.feverEpisodes[at] + day.feverEpisodes));
    }
    return overview;
}

std::pair<std::int64_t, std::int64_t>
HerdOverview::defaultSpan(const std::vector<AnimalRow>& animals, const HerdStore& store,
                          std::int64_t todayUtc, int days)
{
    std::optional<std::int64_t> newest;
    std::optional<std::int64_t> oldest;
    for (const AnimalRow& animal : animals) {
        if (animal.dataUntilUtc)
            newest = std::max(newest.value_or(*animal.dataUntilUtc), *animal.dataUntilUtc);
        for (const DeploymentRow& d : animal.deployments)
            if (d.firstUtc)
                oldest = std::min(oldest.value_or(*d.firstUtc), *d.firstUtc);
    }
    const std::int64_t last = store.zone().localDay(newest.value_or(todayUtc));
    // No empty days before the first data: a young herd fills the map.
    const std::int64_t first = oldest ? store.zone().localDay(*oldest) : last - days + 1;
    return {std::clamp(first, last - days + 1, last), last};
}
