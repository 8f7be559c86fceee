#include "herd/HerdStorePrivate.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <set>

using namespace HerdStoreDetail;

// --- States, peaks and urgency ----------------------------------------------

QString AlertStates::name(AlertState state)
{
    switch (state) {
    case AlertState::Open:
        return QStringLiteral("open");
    case AlertState::Checked:
        return QStringLiteral("checked");
    case AlertState::Treated:
        return QStringLiteral("treated");
    case AlertState::NoIssue:
        break;
    }
    return QStringLiteral("no-issue");
}

std::optional<AlertState> AlertStates::fromName(const QString& name)
{
    for (const AlertState s :
         {AlertState::Open, AlertState::Checked, AlertState::Treated, AlertState::NoIssue})
        if (AlertStates::name(s) == name)
            return s;
    return std::nullopt;
}

QString AlertStates::caption(AlertState state)
{
    switch (state) {
    case AlertState::Open:
        return QCoreApplication::translate("AlertStates", "open");
    case AlertState::Checked:
        return QCoreApplication::translate("AlertStates", "checked");
    case AlertState::Treated:
        return QCoreApplication::translate("AlertStates", "treated");
    case AlertState::NoIssue:
        break;
    }
    return QCoreApplication::translate("AlertStates", "no issue");
}

QString AlertRow::peakText() const
{
    switch (kind) {
    case AlertKind::Fever:
    case AlertKind::FeverFixed:
        return QCoreApplication::translate("AlertRow", "%1 °C").arg(peak, 0, 'f', 2);
    case AlertKind::Calving:
        return QCoreApplication::translate("AlertRow", "−%1 °C").arg(peak, 0, 'f', 2);
    case AlertKind::Heat:
        return QCoreApplication::translate("AlertRow", "×%1").arg(peak, 0, 'f', 1);
    case AlertKind::NotHeard:
        return QCoreApplication::translate("AlertRow", "%1 h").arg(peak, 0, 'f', 0);
    case AlertKind::ImplantUnheard:
        break;
    }
    return QCoreApplication::translate("AlertRow", "%1 % of a day").arg(peak * 100, 0, 'f', 0);
}

namespace {

int kindRank(AlertKind kind)
{
    switch (kind) {
    case AlertKind::FeverFixed:
        return 6;
    case AlertKind::Fever:
    case AlertKind::Calving:
        return 5;
    case AlertKind::Heat:
        return 4;
    case AlertKind::ImplantUnheard:
        return 3;
    case AlertKind::NotHeard:
        break;
    }
    return 2;
}

// How far past its limit an alert went, comparable within one kind.
double severity(const AlertRow& a)
{
    switch (a.kind) {
    case AlertKind::Fever:
    case AlertKind::FeverFixed:
    case AlertKind::Heat:
        return a.threshold ? a.peak - *a.threshold : a.peak;
    case AlertKind::Calving:
    case AlertKind::NotHeard:
    case AlertKind::ImplantUnheard:
        break;
    }
    return a.peak;
}

} // namespace

bool AlertUrgency::before(const AlertRow& a, const AlertRow& b)
{
    const bool aOpen = a.state == AlertState::Open;
    const bool bOpen = b.state == AlertState::Open;
    if (aOpen != bOpen)
        return aOpen;
    if (a.ongoing != b.ongoing)
        return a.ongoing;
    // Alerts that ended more than two days apart: the newer first.
    if (std::abs(a.endUtc - b.endUtc) > 2 * Day)
        return a.endUtc > b.endUtc;
    if (kindRank(a.kind) != kindRank(b.kind))
        return kindRank(a.kind) > kindRank(b.kind);
    const double sa = severity(a);
    const double sb = severity(b);
    if (sa != sb)
        return sa > sb;
    if (a.raisedUtc != b.raisedUtc)
        return a.raisedUtc > b.raisedUtc;
    return a.id < b.id;
}

void AlertUrgency::sort(std::vector<AlertRow>& rows)
{
    std::sort(rows.begin(), rows.end(), before);
}

// --- Settings ---------------------------------------------------------------

AlertSettings HerdStore::alertSettings()
{
    AlertSettings settings;
    HerdStatement* s = statement(
        QStringLiteral("SELECT name, value FROM store_setting WHERE name LIKE 'alert.%'"));
    if (s == nullptr)
        return settings;
    while (s->next()) {
        const AlertParameter* p = AlertParameters::find(s->textValue(0).mid(6));
        bool ok = false;
        const double value = s->textValue(1).toDouble(&ok);
        if (p != nullptr && ok && value >= p->minimum && value <= p->maximum)
            settings.*(p->member) = value;
    }
    return settings;
}

bool HerdStore::setAlertParameter(const QString& name, double value, QString* error)
{
    const AlertParameter* p = AlertParameters::find(name);
    if (p == nullptr) {
        setError(
            error,
            QCoreApplication::translate("HerdStore", "There is no alert setting %1.").arg(name));
        return false;
    }
    if (!(value >= p->minimum && value <= p->maximum)) {
        setError(error,
                 QCoreApplication::translate("HerdStore", "%1 takes a value from %2 to %3 %4.")
                     .arg(name)
                     .arg(p->minimum)
                     .arg(p->maximum)
                     .arg(QString::fromUtf8(p->unit)));
        return false;
    }
    return writeTransaction(error, [&](QString&) {
        HerdStatement* s = statement(QStringLiteral(
            "INSERT INTO store_setting (name, value) VALUES (?, ?) ON CONFLICT (name) DO UPDATE "
            "SET value = excluded.value"));
        if (s == nullptr)
            return false;
        s->bindText(1, QStringLiteral("alert.") + name);
        s->bindText(2, QString::number(value, 'g', 10));
        return s->run() && reevaluateInTransaction({});
    });
}

bool HerdStore::resetAlertSettings(QString* error)
{
    return writeTransaction(error, [&](QString&) {
        HerdStatement* s =
            statement(QStringLiteral("DELETE FROM store_setting WHERE name LIKE 'alert.%'"));
        return s != nullptr && s->run() && reevaluateInTransaction({});
    });
}

bool HerdStore::setPregnancy(const QString& animal, bool pregnant,
                             std::optional<std::int64_t> expectedCalvingDay, QString* error)
{
    return writeTransaction(error, [&](QString& problem) {
        const auto id = requireAnimal(animal, problem);
        if (!id)
            return false;
        if (pregnant && !expectedCalvingDay) {
            problem = QCoreApplication::translate(
                "HerdStore", "A pregnant animal needs its expected calving date.");
            return false;
        }
        HerdStatement* s = statement(QStringLiteral(
            "UPDATE animal SET pregnant = ?, expected_calving_day = ? WHERE id = ?"));
        if (s == nullptr)
            return false;
        s->bindInt(1, pregnant ? 1 : 0);
        s->bindOptional(2, pregnant ? expectedCalvingDay : std::nullopt);
        s->bindInt(3, *id);
        return s->run() && reevaluateInTransaction({*id});
    });
}

// --- Evaluation -------------------------------------------------------------

namespace {

// The days of history the rules need before the first new record.
std::int64_t historyNeeded(const AlertSettings& s)
{
    const double days =
        std::max({s.feverBaselineDays + 1, s.heatBaselineDays + 1 + s.heatWindowHours / 24,
                  s.calvingReferenceDays + s.calvingWindowHours / 24 + 1, 2.0});
    return static_cast<std::int64_t>(std::ceil(days) + 2) * Day;
}

// Two findings of one kind are one alert when they overlap or nearly meet.
std::int64_t matchTolerance(AlertKind kind)
{
    switch (kind) {
    case AlertKind::Fever:
    case AlertKind::FeverFixed:
        return 2 * Hour;
    case AlertKind::Calving:
    case AlertKind::Heat:
        return 6 * Hour;
    case AlertKind::NotHeard:
    case AlertKind::ImplantUnheard:
        break;
    }
    return Day;
}

// The timeline's records in time order (sessions of one animal may
// interleave when a collar was moved back and forth).
struct SortedSeries {
    std::vector<std::int64_t> utc;
    std::vector<std::int16_t> body;
    std::vector<std::uint16_t> activity;
    std::vector<std::uint8_t> headChanges;

    explicit SortedSeries(HerdTimeline&& t)
    {
        if (std::is_sorted(t.recordUtc.begin(), t.recordUtc.end())) {
            utc = std::move(t.recordUtc);
            body = std::move(t.body);
            activity = std::move(t.activity);
            headChanges = std::move(t.headChanges);
            return;
        }
        std::vector<std::uint32_t> order(t.recordUtc.size());
        std::iota(order.begin(), order.end(), 0U);
        std::stable_sort(order.begin(), order.end(), [&t](std::uint32_t a, std::uint32_t b) {
            return t.recordUtc[a] < t.recordUtc[b];
        });
        utc.reserve(order.size());
        body.reserve(order.size());
        activity.reserve(order.size());
        headChanges.reserve(order.size());
        for (const std::uint32_t i : order) {
            utc.push_back(t.recordUtc[i]);
            body.push_back(t.body[i]);
            activity.push_back(t.activity[i]);
            headChanges.push_back(t.headChanges[i]);
        }
    }
    [[nodiscard]] AnimalSeries series() const { return {utc, body, activity, headChanges}; }
};

const char* const AlertColumns =
    "a.id, a.animal_id, n.name, n.ear_tag, a.kind, a.start_utc, a.end_utc, a.raised_utc, "
    "a.ongoing, a.peak, a.peak_utc, a.baseline, a.threshold, a.extra, a.state, a.note, "
    "a.marked_by, a.marked_utc, a.found_utc, a.updated_utc";

std::optional<double> optionalDouble(const HerdStatement& s, int column)
{
    return s.isNull(column) ? std::nullopt : std::optional<double>(s.doubleValue(column));
}

void bindDouble(HerdStatement& s, int index, std::optional<double> value)
{
    if (value && std::isfinite(*value))
        s.bindDouble(index, *value);
    else
        s.bindNull(index);
}

} // namespace

bool HerdStore::loadAnimal(HerdTimeline& timeline, std::int64_t animalId, std::int64_t fromUtc,
                           std::int64_t toUtc, const BlockCache* cache)
{
    for (const DeploymentRow& d : deploymentsWhere(QStringLiteral("animal_id = ?"), animalId)) {
        const std::int64_t from = std::max(fromUtc, d.fromUtc);
        const std::int64_t to = std::min(toUtc, d.toUtc ? *d.toUtc - 1 : INT64_MAX);
        if (!loadPair(timeline, d.loggerId, d.implantId, from, to, d.id, cache))
            return false;
    }
    return m_connection->ok();
}

bool HerdStore::evaluateAnimalAlerts(std::int64_t animalId, std::int64_t fromUtc,
                                     const BlockCache* cache, const AlertSettings& settings,
                                     std::vector<std::int64_t>* raised)
{
    AnimalFacts facts;
    {
        HerdStatement* s = statement(
            QStringLiteral("SELECT pregnant, expected_calving_day FROM animal WHERE id = ?"));
        if (s == nullptr)
            return false;
        s->bindInt(1, animalId);
        if (!s->next())
            return m_connection->ok();
        facts.pregnant = s->intValue(0) != 0;
        facts.expectedCalvingDay = s->optionalInt(1);
        s->reset();
    }
    const bool everything = fromUtc == INT64_MIN;
    HerdTimeline timeline;
    if (!loadAnimal(timeline, animalId, everything ? INT64_MIN : fromUtc - historyNeeded(settings),
                    INT64_MAX, cache))
        return false;
    const SortedSeries sorted(std::move(timeline));
    const AlertDetectors::Result found =
        AlertDetectors::all(sorted.series(), m_zone, facts, settings);
    // Alerts that end before the new data (less a day for what runs over
    // into them) are as they were.
    const std::int64_t considered = everything ? INT64_MIN : fromUtc - Day;
    std::vector<DetectedAlert> affected;
    for (const DetectedAlert& a : found.alerts)
        if (a.end >= considered)
            affected.push_back(a);
    if (!storeAlerts(animalId,
                     {AlertKind::Fever, AlertKind::FeverFixed, AlertKind::Calving, AlertKind::Heat,
                      AlertKind::ImplantUnheard},
                     affected, considered, raised))
        return false;

    // Drinking bouts of the days the new data touch.
    const std::int64_t firstDay = everything ? INT64_MIN : m_zone.localDay(considered);
    HerdStatement* clear =
        statement(QStringLiteral("DELETE FROM drinking_day WHERE animal_id = ? AND day >= ?"));
    if (clear == nullptr)
        return false;
    clear->bindInt(1, animalId);
    clear->bindInt(2, firstDay);
    if (!clear->run())
        return false;
    const auto days = AlertDetectors::boutsPerDay(found.drinking.drinks, m_zone);
    if (days.empty())
        return true;
    auto insert = m_connection->bulkInsert(
        QStringLiteral("drinking_day"),
        {QStringLiteral("animal_id"), QStringLiteral("day"), QStringLiteral("bouts")}, {});
    if (!insert)
        return false;
    for (const auto& [day, bouts] : days) {
        if (day < firstDay)
            continue;
        HerdStatement& row = insert->row();
        row.bindInt(1, animalId);
        row.bindInt(2, day);
        row.bindInt(3, bouts);
        if (!insert->add())
            return false;
    }
    return insert->finish();
}

bool HerdStore::insertAlert(std::int64_t animalId, const DetectedAlert& d,
                            std::vector<std::int64_t>* raised)
{
    HerdStatement* i = statement(QStringLiteral(
        "INSERT INTO alert (animal_id, kind, start_utc, end_utc, raised_utc, ongoing, peak, "
        "peak_utc, baseline, threshold, extra, state, note, marked_by, marked_utc, found_utc, "
        "updated_utc) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, '', '', NULL, ?, ?) "
        "RETURNING id"));
    if (i == nullptr)
        return false;
    const std::int64_t now = nowUtc();
    i->bindInt(1, animalId);
    i->bindText(2, AlertKinds::name(d.kind));
    i->bindInt(3, d.start);
    i->bindInt(4, d.end);
    i->bindInt(5, d.raised);
    i->bindInt(6, d.ongoing ? 1 : 0);
    i->bindDouble(7, d.peak);
    i->bindInt(8, d.peakUtc);
    bindDouble(*i, 9, d.baseline);
    bindDouble(*i, 10, d.threshold);
    bindDouble(*i, 11, d.extra);
    i->bindText(12, AlertStates::name(AlertState::Open));
    i->bindInt(13, now);
    i->bindInt(14, now);
    if (!i->next())
        return false;
    if (raised != nullptr)
        raised->push_back(i->intValue(0));
    i->reset();
    return true;
}

bool HerdStore::storeAlerts(std::int64_t animalId, const std::vector<AlertKind>& kinds,
                            const std::vector<DetectedAlert>& found, std::int64_t fromUtc,
                            std::vector<std::int64_t>* raised)
{
    struct Stored {
        std::int64_t id;
        AlertKind kind;
        std::int64_t start;
        std::int64_t end;
        std::int64_t raisedAt;
        double peak;
        std::int64_t peakUtc;
        bool marked;
        bool matched = false;
    };
    std::vector<Stored> stored;
    {
        HerdStatement* s = statement(
            QStringLiteral("SELECT id, kind, start_utc, end_utc, raised_utc, peak, peak_utc, state "
                           "FROM alert WHERE animal_id = ? AND end_utc >= ? ORDER BY start_utc"));
        if (s == nullptr)
            return false;
        s->bindInt(1, animalId);
        s->bindInt(2, fromUtc);
        while (s->next()) {
            const auto kind = AlertKinds::fromName(s->textValue(1));
            if (!kind || std::find(kinds.begin(), kinds.end(), *kind) == kinds.end())
                continue;
            stored.push_back({s->intValue(0), *kind, s->intValue(2), s->intValue(3), s->intValue(4),
                              s->doubleValue(5), s->intValue(6),
                              s->textValue(7) != AlertStates::name(AlertState::Open)});
        }
        if (!m_connection->ok())
            return false;
    }
    const std::int64_t now = nowUtc();
    for (const DetectedAlert& d : found) {
        const std::int64_t tolerance = matchTolerance(d.kind);
        const auto same = std::find_if(stored.begin(), stored.end(), [&](const Stored& s) {
            return !s.matched && s.kind == d.kind && d.start <= s.end + tolerance &&
                   d.end >= s.start - tolerance;
        });
        if (same != stored.end()) {
            same->matched = true;
            // What lay before the span worked out again stays as it was.
            const bool older = same->start < fromUtc;
            const bool olderPeak = same->peakUtc < fromUtc && same->peak > d.peak;
            HerdStatement* u = statement(QStringLiteral(
                "UPDATE alert SET start_utc = ?, end_utc = ?, raised_utc = ?, ongoing = ?, peak = "
                "?, peak_utc = ?, baseline = CASE WHEN ? = 1 THEN baseline ELSE ? END, threshold "
                "= CASE WHEN ? = 1 THEN threshold ELSE ? END, extra = ?, updated_utc = ? WHERE id "
                "= ?"));
            if (u == nullptr)
                return false;
            u->bindInt(1, older ? std::min(same->start, d.start) : d.start);
            u->bindInt(2, d.end);
            u->bindInt(3, older ? std::min(same->raisedAt, d.raised) : d.raised);
            u->bindInt(4, d.ongoing ? 1 : 0);
            u->bindDouble(5, olderPeak ? same->peak : d.peak);
            u->bindInt(6, olderPeak ? same->peakUtc : d.peakUtc);
            u->bindInt(7, older ? 1 : 0);
            bindDouble(*u, 8, d.baseline);
            u->bindInt(9, older ? 1 : 0);
            bindDouble(*u, 10, d.threshold);
            bindDouble(*u, 11, d.extra);
            u->bindInt(12, now);
            u->bindInt(13, same->id);
            if (!u->run())
                return false;
            continue;
        }
        if (!insertAlert(animalId, d, raised))
            return false;
    }
    // Alerts the data no longer show: gone, unless a person marked them
    // (then kept, as ended).
    for (const Stored& s : stored) {
        if (s.matched)
            continue;
        HerdStatement* u =
            statement(s.marked ? QStringLiteral("UPDATE alert SET ongoing = 0 WHERE id = ?")
                               : QStringLiteral("DELETE FROM alert WHERE id = ?"));
        if (u == nullptr)
            return false;
        u->bindInt(1, s.id);
        if (!u->run())
            return false;
    }
    return true;
}

bool HerdStore::evaluateNotHeard(const AlertSettings& settings, std::vector<std::int64_t>* raised)
{
    std::optional<std::int64_t> herdNewest;
    struct Animal {
        std::int64_t id;
        std::int64_t last;
        bool wearing;
    };
    std::vector<Animal> animals;
    {
        HerdStatement* s = statement(QStringLiteral(
            "SELECT animal_id, MAX(last_utc), MAX(CASE WHEN to_utc IS NULL THEN 1 ELSE 0 END) "
            "FROM deployment WHERE last_utc IS NOT NULL GROUP BY animal_id"));
        if (s == nullptr)
            return false;
        while (s->next()) {
            animals.push_back({s->intValue(0), s->intValue(1), s->intValue(2) != 0});
            herdNewest = std::max(herdNewest.value_or(INT64_MIN), s->intValue(1));
        }
        if (!m_connection->ok())
            return false;
    }
    std::map<std::int64_t, std::vector<std::int64_t>> openAlerts; // animal: (alert IDs)
    {
        HerdStatement* s = statement(QStringLiteral(
            "SELECT animal_id, id, start_utc FROM alert WHERE kind = ? AND ongoing = 1"));
        if (s == nullptr)
            return false;
        s->bindText(1, AlertKinds::name(AlertKind::NotHeard));
        while (s->next())
            openAlerts[s->intValue(0)].push_back(s->intValue(1));
        if (!m_connection->ok())
            return false;
    }
    for (const Animal& a : animals) {
        std::vector<DetectedAlert> found;
        if (a.wearing && herdNewest)
            if (const auto d = AlertDetectors::notHeard(a.last, *herdNewest, settings))
                found.push_back(*d);
        const auto open = openAlerts.find(a.id);
        if (found.empty() && open == openAlerts.end())
            continue;
        // A silence that ended: its alert stops going on.
        if (open != openAlerts.end())
            for (const std::int64_t id : open->second) {
                HerdStatement* u = statement(
                    QStringLiteral("UPDATE alert SET ongoing = 0 WHERE id = ? AND start_utc <> ?"));
                if (u == nullptr)
                    return false;
                u->bindInt(1, id);
                u->bindInt(2, found.empty() ? INT64_MIN : found.front().start);
                if (!u->run())
                    return false;
            }
        if (found.empty())
            continue;
        // The same silence is the same alert: it goes on growing.
        const DetectedAlert& d = found.front();
        HerdStatement* u = statement(QStringLiteral(
            "UPDATE alert SET end_utc = ?, ongoing = 1, peak = ?, peak_utc = ?, updated_utc = ? "
            "WHERE animal_id = ? AND kind = ? AND start_utc = ? RETURNING id"));
        if (u == nullptr)
            return false;
        u->bindInt(1, d.end);
        u->bindDouble(2, d.peak);
        u->bindInt(3, d.peakUtc);
        u->bindInt(4, nowUtc());
        u->bindInt(5, a.id);
        u->bindText(6, AlertKinds::name(AlertKind::NotHeard));
        u->bindInt(7, d.start);
        const bool known = u->next();
        u->reset();
        if (!m_connection->ok())
            return false;
        if (!known && !insertAlert(a.id, d, raised))
            return false;
    }
    return true;
}

bool HerdStore::reevaluateInTransaction(const std::vector<std::int64_t>& animalIds)
{
    const AlertSettings settings = alertSettings();
    std::vector<std::int64_t> ids = animalIds;
    if (ids.empty()) {
        HerdStatement* s = statement(QStringLiteral("SELECT id FROM animal ORDER BY id"));
        if (s == nullptr)
            return false;
        while (s->next())
            ids.push_back(s->intValue(0));
    }
    for (const std::int64_t id : ids)
        if (!evaluateAnimalAlerts(id, INT64_MIN, nullptr, settings, nullptr))
            return false;
    return evaluateNotHeard(settings, nullptr);
}

bool HerdStore::forgetAnimalAlerts(std::int64_t animalId)
{
    for (const char* sql : {"DELETE FROM alert WHERE animal_id = ?",
                            "DELETE FROM drinking_day WHERE animal_id = ?"}) {
        HerdStatement* s = statement(QString::fromLatin1(sql));
        if (s == nullptr)
            return false;
        s->bindInt(1, animalId);
        if (!s->run())
            return false;
    }
    return true;
}

bool HerdStore::reevaluateAlerts(std::optional<std::int64_t> animalId, QString* error)
{
    return writeTransaction(error, [&](QString& problem) {
        if (animalId) {
            HerdStatement* s = statement(QStringLiteral("SELECT id FROM animal WHERE id = ?"));
            if (s == nullptr)
                return false;
            s->bindInt(1, *animalId);
            const bool known = s->next();
            s->reset();
            if (!known) {
                problem = QCoreApplication::translate("HerdStore", "There is no such animal.");
                return false;
            }
            return reevaluateInTransaction({*animalId});
        }
        return reevaluateInTransaction({});
    });
}

// --- Reading and marking ----------------------------------------------------

std::vector<AlertRow> HerdStore::readAlerts(const QString& condition,
                                            const std::vector<std::int64_t>& values)
{
    std::vector<AlertRow> rows;
    HerdStatement* s =
        statement(QStringLiteral("SELECT %1 FROM alert a JOIN animal n ON n.id = a.animal_id%2")
                      .arg(QLatin1String(AlertColumns),
                           condition.isEmpty() ? QString() : QLatin1String(" WHERE ") + condition));
    if (s == nullptr)
        return rows;
    for (std::size_t i = 0; i < values.size(); ++i)
        s->bindInt(static_cast<int>(i) + 1, values[i]);
    while (s->next()) {
        AlertRow r;
        r.id = s->intValue(0);
        r.animalId = s->intValue(1);
        r.animal = s->textValue(2);
        r.earTag = s->textValue(3);
        const auto kind = AlertKinds::fromName(s->textValue(4));
        if (!kind)
            continue;
        r.kind = *kind;
        r.startUtc = s->intValue(5);
        r.endUtc = s->intValue(6);
        r.raisedUtc = s->intValue(7);
        r.ongoing = s->intValue(8) != 0;
        r.peak = s->doubleValue(9);
        r.peakUtc = s->intValue(10);
        r.baseline = optionalDouble(*s, 11);
        r.threshold = optionalDouble(*s, 12);
        r.extra = optionalDouble(*s, 13);
        r.state = AlertStates::fromName(s->textValue(14)).value_or(AlertState::Open);
        r.note = s->textValue(15);
        r.markedBy = s->textValue(16);
        r.markedUtc = s->optionalInt(17);
        r.foundUtc = s->intValue(18);
        r.updatedUtc = s->intValue(19);
        rows.push_back(std::move(r));
    }
    AlertUrgency::sort(rows);
    return rows;
}

std::vector<AlertRow> HerdStore::alerts(const AlertQuery& query)
{
    m_connection->clearError();
    m_lastError.clear();
    QStringList conditions;
    std::vector<std::int64_t> values;
    if (query.sinceUtc) {
        conditions << QStringLiteral("a.end_utc >= ?");
        values.push_back(*query.sinceUtc);
    }
    if (query.animalId) {
        conditions << QStringLiteral("a.animal_id = ?");
        values.push_back(*query.animalId);
    }
    if (query.unmarkedOnly)
        conditions << QString::fromLatin1("a.state = 'open'");
    if (!query.kinds.empty()) {
        QStringList names;
        for (const AlertKind k : query.kinds)
            names << QLatin1Char('\'') + AlertKinds::name(k) + QLatin1Char('\'');
        conditions << QString::fromLatin1("a.kind IN (%1)").arg(names.join(QLatin1Char(',')));
    }
    if (!m_connection->beginRead()) {
        m_lastError = storeFailure();
        return {};
    }
    std::vector<AlertRow> rows = readAlerts(conditions.join(QLatin1String(" AND ")), values);
    if (!m_connection->ok()) {
        m_lastError = storeFailure();
        rows.clear();
    }
    m_connection->rollback();
    return rows;
}

std::vector<AlertRow> HerdStore::alertsByIds(const std::vector<std::int64_t>& ids)
{
    std::vector<AlertRow> rows;
    m_connection->clearError();
    m_lastError.clear();
    if (ids.empty())
        return rows;
    if (!m_connection->beginRead()) {
        m_lastError = storeFailure();
        return rows;
    }
    for (const std::int64_t id : ids)
        for (AlertRow& r : readAlerts(QStringLiteral("a.id = ?"), {id}))
            rows.push_back(std::move(r));
    if (!m_connection->ok())
        m_lastError = storeFailure();
    m_connection->rollback();
    AlertUrgency::sort(rows);
    return rows;
}

std::optional<AlertRow> HerdStore::alert(std::int64_t id)
{
    std::vector<AlertRow> rows = alertsByIds({id});
    if (rows.empty()) {
        if (m_lastError.isEmpty())
            m_lastError = QCoreApplication::translate("HerdStore", "There is no alert %1.").arg(id);
        return std::nullopt;
    }
    return std::move(rows.front());
}

bool HerdStore::markAlert(std::int64_t id, AlertState state, const QString& note, const QString& by,
                          QString* error)
{
    return writeTransaction(error, [&](QString& problem) {
        HerdStatement* s = statement(QStringLiteral(
            "UPDATE alert SET state = ?, note = ?, marked_by = ?, marked_utc = ? WHERE id = ? "
            "RETURNING id"));
        if (s == nullptr)
            return false;
        s->bindText(1, AlertStates::name(state));
        s->bindText(2, note);
        s->bindText(3, by);
        s->bindInt(4, nowUtc());
        s->bindInt(5, id);
        const bool found = s->next();
        s->reset();
        if (!found && m_connection->ok()) {
            problem = QCoreApplication::translate("HerdStore", "There is no alert %1.").arg(id);
            return false;
        }
        return found;
    });
}

std::vector<DrinkingDay> HerdStore::drinkingDays(std::int64_t animalId, std::int64_t fromDay,
                                                 std::int64_t toDay)
{
    std::vector<DrinkingDay> days;
    m_connection->clearError();
    HerdStatement* s = statement(QStringLiteral(
        "SELECT day, bouts FROM drinking_day WHERE animal_id = ? AND day >= ? AND day <= ? ORDER "
        "BY day"));
    if (s == nullptr) {
        m_lastError = storeFailure();
        return days;
    }
    s->bindInt(1, animalId);
    s->bindInt(2, fromDay);
    s->bindInt(3, toDay);
    while (s->next())
        days.push_back({s->intValue(0), static_cast<int>(s->intValue(1))});
    if (!m_connection->ok())
        m_lastError = storeFailure();
    return days;
}

std::optional<AlertExplanation> HerdStore::explainAlert(std::int64_t id)
{
    std::optional<AlertRow> row = alert(id);
    if (!row)
        return std::nullopt;
    const AlertSettings settings = alertSettings();
    AlertExplanation out;
    out.alert = *row;
    out.fromUtc = row->startUtc - Day / 2;
    out.toUtc = row->endUtc + Day / 2;
    AnimalFacts facts;
    if (const auto animal = this->animal(row->animal)) {
        facts.pregnant = animal->pregnant;
        facts.expectedCalvingDay = animal->expectedCalvingDay;
    }
    m_connection->clearError();
    if (!m_connection->beginRead()) {
        m_lastError = storeFailure();
        return std::nullopt;
    }
    HerdTimeline timeline;
    const bool loaded = loadAnimal(timeline, row->animalId, out.fromUtc - historyNeeded(settings),
                                   out.toUtc, nullptr);
    m_connection->rollback();
    if (!loaded) {
        m_lastError = storeFailure();
        return std::nullopt;
    }
    const SortedSeries sorted(std::move(timeline));
    const AnimalSeries series = sorted.series();
    const DrinkingResult drinks = AlertDetectors::drinking(series, settings);
    const std::span<const std::int16_t> body(drinks.body);
    AlertTrace trace;
    const auto fmt = [](double v) { return QString::number(v, 'g', 4); };
    switch (row->kind) {
    case AlertKind::Fever:
        AlertDetectors::feverAgainstBaseline(series.utc, body, drinks.leftOut, m_zone, settings,
                                             &trace);
        out.rule = QCoreApplication::translate(
                       "HerdStore",
                       "At least %1 °C above the animal's mean of the previous %2 days, for at "
                       "least %3 h; drinking spans left out.")
                       .arg(fmt(settings.feverRiseC), fmt(settings.feverBaselineDays),
                            fmt(settings.feverMinimumHours));
        break;
    case AlertKind::FeverFixed:
        for (std::size_t i = 0; i < series.size(); ++i)
            if (body[i] > 0) {
                trace.utc.push_back(series.utc[i]);
                trace.value.push_back(body[i] / 256.0);
                trace.baseline.push_back(std::nan(""));
                trace.threshold.push_back(settings.fixedAboveC);
                trace.extra.push_back(std::nan(""));
            }
        out.rule = QCoreApplication::translate(
                       "HerdStore", "Above %1 °C for at least %2 h; drinking spans left out.")
                       .arg(fmt(settings.fixedAboveC), fmt(settings.fixedMinimumHours));
        break;
    case AlertKind::Calving:
        AlertDetectors::calving(series.utc, body, m_zone, facts, settings, &trace);
        out.rule = QCoreApplication::translate(
                       "HerdStore",
                       "The mean of the last %1 h at least %2 °C below the mean of the %3 days "
                       "before; only for animals marked pregnant whose calving is expected "
                       "within %4 days.")
                       .arg(fmt(settings.calvingWindowHours), fmt(settings.calvingDropC),
                            fmt(settings.calvingReferenceDays), fmt(settings.calvingWindowDays));
        break;
    case AlertKind::Heat:
        AlertDetectors::heat(series, settings, &trace);
        out.rule = QCoreApplication::translate(
                       "HerdStore",
                       "Activity over the last %1 h at least %2 times the mean of the same "
                       "hours on the previous %3 days, for at least %4 h; head-position changes "
                       "beside it.")
                       .arg(fmt(settings.heatWindowHours), fmt(settings.heatFactor),
                            fmt(settings.heatBaselineDays), fmt(settings.heatMinimumHours));
        break;
    case AlertKind::NotHeard:
        out.rule =
            QCoreApplication::translate(
                "HerdStore", "No record for more than %1 h while the herd's newest data go on.")
                .arg(fmt(settings.notHeardHours));
        break;
    case AlertKind::ImplantUnheard:
        out.rule = QCoreApplication::translate("HerdStore",
                                               "The implant unheard for more than %1 % of a day.")
                       .arg(fmt(settings.unheardShare * 100));
        break;
    }
    // Only what lies in view.
    for (std::size_t i = 0; i < trace.utc.size(); ++i) {
        if (trace.utc[i] < out.fromUtc || trace.utc[i] > out.toUtc)
            continue;
        out.trace.utc.push_back(trace.utc[i]);
        out.trace.value.push_back(trace.value[i]);
        out.trace.baseline.push_back(trace.baseline[i]);
        out.trace.threshold.push_back(trace.threshold[i]);
        out.trace.extra.push_back(trace.extra[i]);
    }
    for (const DrinkSpan& d : drinks.drinks)
        if (d.end >= out.fromUtc && d.start <= out.toUtc)
            out.drinks.push_back(d);
    return out;
}
