#include "herd/HerdStorePrivate.h"

#include <algorithm>
#include <set>
#include <tuple>

using namespace HerdStoreDetail;

// --- Deployments ----------------------------------------------------------

std::vector<DeploymentRow> HerdStore::deploymentsWhere(const QString& condition, std::int64_t value,
                                                       std::optional<std::int64_t> second)
{
    std::vector<DeploymentRow> rows;
    HerdStatement* s = statement(QStringLiteral("SELECT %1 FROM deployment WHERE %2 ORDER BY "
                                                "from_utc, id")
                                     .arg(QLatin1String(DeploymentColumns), condition));
    if (s == nullptr)
        return rows;
    s->bindInt(1, value);
    if (second)
        s->bindInt(2, *second);
    while (s->next())
        rows.push_back(readDeployment(*s));
    return rows;
}

std::optional<std::int64_t> HerdStore::animalId(const QString& name)
{
    HerdStatement* s = statement(QStringLiteral("SELECT id FROM animal WHERE name = ?"));
    if (s == nullptr)
        return std::nullopt;
    s->bindText(1, name);
    if (!s->next())
        return std::nullopt;
    const std::int64_t id = s->intValue(0);
    s->reset();
    return id;
}

QString HerdStore::uniqueAnimalName(const QString& wanted)
{
    QString name = wanted;
    for (int n = 2; animalId(name); ++n)
        name = QStringLiteral("%1 (%2)").arg(wanted).arg(n);
    return name;
}

bool HerdStore::coverRecords(int loggerId, int implantId, const std::vector<std::int64_t>& times,
                             QStringList* animalsCreated)
{
    if (times.empty())
        return true;
    std::vector<DeploymentRow> deps =
        deploymentsWhere(QStringLiteral("logger_id = ? AND implant_id = ?"), loggerId, implantId);
    if (!m_connection->ok())
        return false;
    std::size_t i = 0;
    while (i < times.size()) {
        const std::int64_t t = times[i];
        const auto covering = std::find_if(deps.begin(), deps.end(),
                                           [t](const DeploymentRow& d) { return d.covers(t); });
        if (covering != deps.end()) {
            if (!covering->toUtc)
                break;
            while (i < times.size() && times[i] < *covering->toUtc)
                ++i;
            continue;
        }
        // Nothing covers t: the next deployment of the pair, if any, begins later.
        const auto next = std::find_if(deps.begin(), deps.end(),
                                       [t](const DeploymentRow& d) { return d.fromUtc > t; });
        if (next != deps.end() && next->fromAutomatic) {
            // An import began that deployment; these records come before it.
            HerdStatement* s =
                statement(QStringLiteral("UPDATE deployment SET from_utc = ? WHERE id = ?"));
            if (s == nullptr)
                return false;
            s->bindInt(1, t);
            s->bindInt(2, next->id);
            if (!s->run())
                return false;
            next->fromUtc = t;
            continue;
        }
        const QString name =
            uniqueAnimalName(QCoreApplication::translate("HerdStore", "Implant %1 / Logger %2")
                                 .arg(implantId)
                                 .arg(loggerId));
        const std::optional<std::int64_t> made = insertAnimal(name, true);
        if (!made)
            return false;
        const std::int64_t animalId = *made;
        HerdStatement* deploy = statement(QStringLiteral(
            "INSERT INTO deployment (animal_id, logger_id, implant_id, from_utc, to_utc, "
            "from_automatic, records, days) VALUES (?, ?, ?, ?, ?, 1, 0, 0) RETURNING id"));
        if (deploy == nullptr)
            return false;
        deploy->bindInt(1, animalId);
        deploy->bindInt(2, loggerId);
        deploy->bindInt(3, implantId);
        deploy->bindInt(4, t);
        const std::optional<std::int64_t> until =
            next != deps.end() ? std::optional(next->fromUtc) : std::nullopt;
        deploy->bindOptional(5, until);
        if (!deploy->next())
            return false;
        DeploymentRow row;
        row.id = deploy->intValue(0);
        deploy->reset();
        row.animalId = animalId;
        row.loggerId = loggerId;
        row.implantId = implantId;
        row.fromUtc = t;
        row.toUtc = until;
        row.fromAutomatic = true;
        deps.push_back(row);
        std::sort(deps.begin(), deps.end(), [](const DeploymentRow& a, const DeploymentRow& b) {
            return a.fromUtc < b.fromUtc;
        });
        if (animalsCreated != nullptr)
            animalsCreated->append(name);
    }
    return m_connection->ok();
}

bool HerdStore::deleteDeployment(std::int64_t deploymentId)
{
    HerdStatement* a = statement(QStringLiteral("DELETE FROM day_summary WHERE deployment_id = ?"));
    if (a == nullptr)
        return false;
    a->bindInt(1, deploymentId);
    if (!a->run())
        return false;
    HerdStatement* b = statement(QStringLiteral("DELETE FROM deployment WHERE id = ?"));
    if (b == nullptr)
        return false;
    b->bindInt(1, deploymentId);
    return b->run();
}

bool HerdStore::addAnimal(const QString& name, QString* error)
{
    const QString wanted = name.trimmed();
    return writeTransaction(error, [&](QString& problem) {
        if (wanted.isEmpty()) {
            problem = QCoreApplication::translate("HerdStore", "An animal needs a name.");
            return false;
        }
        if (animalId(wanted)) {
            problem =
                QCoreApplication::translate("HerdStore", "There is already an animal named %1.")
                    .arg(wanted);
            return false;
        }
        return insertAnimal(wanted, false).has_value();
    });
}

std::optional<std::int64_t> HerdStore::insertAnimal(const QString& name, bool automatic)
{
    HerdStatement* s = statement(
        QStringLiteral("INSERT INTO animal (name, ear_tag, notes, created_utc, automatic) "
                       "VALUES (?, '', '', ?, ?) RETURNING id"));
    if (s == nullptr)
        return std::nullopt;
    s->bindText(1, name);
    s->bindInt(2, nowUtc());
    s->bindInt(3, automatic ? 1 : 0);
    if (!s->next())
        return std::nullopt;
    const std::int64_t id = s->intValue(0);
    s->reset();
    return id;
}

bool HerdStore::renameAnimal(const QString& name, const QString& newName, QString* error)
{
    const QString wanted = newName.trimmed();
    return writeTransaction(error, [&](QString& problem) {
        const auto id = requireAnimal(name, problem);
        if (!id)
            return false;
        if (wanted.isEmpty()) {
            problem = QCoreApplication::translate("HerdStore", "An animal needs a name.");
            return false;
        }
        if (wanted != name && animalId(wanted)) {
            problem =
                QCoreApplication::translate("HerdStore", "There is already an animal named %1.")
                    .arg(wanted);
            return false;
        }
        HerdStatement* s =
            statement(QStringLiteral("UPDATE animal SET name = ?, automatic = 0 WHERE id = ?"));
        if (s == nullptr)
            return false;
        s->bindText(1, wanted);
        s->bindInt(2, *id);
        return s->run();
    });
}

std::optional<std::int64_t> HerdStore::requireAnimal(const QString& name, QString& problem)
{
    const auto id = animalId(name);
    if (!id && m_connection->ok())
        problem =
            QCoreApplication::translate("HerdStore", "There is no animal named %1.").arg(name);
    return id;
}

bool HerdStore::updateAnimal(const QString& name, const QString& sql, const QString& value,
                             QString* error)
{
    return writeTransaction(error, [&](QString& problem) {
        const auto id = requireAnimal(name, problem);
        HerdStatement* s = id ? statement(sql) : nullptr;
        if (s == nullptr)
            return false;
        s->bindText(1, value);
        s->bindInt(2, *id);
        return s->run();
    });
}

bool HerdStore::setEarTag(const QString& name, const QString& earTag, QString* error)
{
    return updateAnimal(name, QStringLiteral("UPDATE animal SET ear_tag = ? WHERE id = ?"),
                        earTag.trimmed(), error);
}

bool HerdStore::setNotes(const QString& name, const QString& notes, QString* error)
{
    return updateAnimal(name, QStringLiteral("UPDATE animal SET notes = ? WHERE id = ?"), notes,
                        error);
}

bool HerdStore::mergeAnimals(const QString& from, const QString& into, QString* error)
{
    return writeTransaction(error, [&](QString& problem) {
        const auto fromId = animalId(from);
        const auto intoId = animalId(into);
        if (!fromId || !intoId) {
            problem = QCoreApplication::translate("HerdStore", "There is no animal named %1.")
                          .arg(fromId ? into : from);
            return false;
        }
        if (*fromId == *intoId) {
            problem =
                QCoreApplication::translate("HerdStore", "An animal cannot be merged with itself.");
            return false;
        }
        HerdStatement* move =
            statement(QStringLiteral("UPDATE deployment SET animal_id = ? WHERE animal_id = ?"));
        if (move == nullptr)
            return false;
        move->bindInt(1, *intoId);
        move->bindInt(2, *fromId);
        if (!move->run())
            return false;
        // Deployments of one logger and implant that now meet or overlap on
        // the one animal become one.
        std::vector<DeploymentRow> deps =
            deploymentsWhere(QStringLiteral("animal_id = ?"), *intoId);
        std::sort(deps.begin(), deps.end(), [](const DeploymentRow& a, const DeploymentRow& b) {
            return std::tie(a.loggerId, a.implantId, a.fromUtc) <
                   std::tie(b.loggerId, b.implantId, b.fromUtc);
        });
        for (std::size_t i = 0; i + 1 < deps.size(); ++i) {
            DeploymentRow& a = deps[i];
            const DeploymentRow& b = deps[i + 1];
            if (a.loggerId != b.loggerId || a.implantId != b.implantId ||
                (a.toUtc && *a.toUtc < b.fromUtc))
                continue;
            const std::optional<std::int64_t> until =
                (!a.toUtc || !b.toUtc) ? std::nullopt : std::optional(std::max(*a.toUtc, *b.toUtc));
            if (!deleteDeployment(b.id))
                return false;
            HerdStatement* s = statement(QStringLiteral(
                "UPDATE deployment SET to_utc = ?, from_automatic = ? WHERE id = ?"));
            if (s == nullptr)
                return false;
            s->bindOptional(1, until);
            s->bindInt(2, a.fromAutomatic && b.fromAutomatic ? 1 : 0);
            s->bindInt(3, a.id);
            if (!s->run())
                return false;
            a.toUtc = until;
            if (!refreshDeployment(a.id, a.fromUtc, until.value_or(INT64_MAX)))
                return false;
            deps.erase(deps.begin() + static_cast<std::ptrdiff_t>(i + 1));
            --i;
        }
        HerdStatement* names = statement(QStringLiteral(
            "UPDATE animal SET ear_tag = CASE WHEN ear_tag = '' THEN (SELECT ear_tag FROM animal "
            "WHERE id = ?) ELSE ear_tag END, notes = CASE WHEN notes = '' THEN (SELECT notes FROM "
            "animal WHERE id = ?) WHEN (SELECT notes FROM animal WHERE id = ?) = '' THEN notes "
            "ELSE notes || ? || (SELECT notes FROM animal WHERE id = ?) END, automatic = 0 "
            "WHERE id = ?"));
        if (names == nullptr)
            return false;
        names->bindInt(1, *fromId);
        names->bindInt(2, *fromId);
        names->bindInt(3, *fromId);
        names->bindText(4, QStringLiteral("\n"));
        names->bindInt(5, *fromId);
        names->bindInt(6, *intoId);
        if (!names->run())
            return false;
        // Its alerts go with its records (marks kept) and are worked out
        // again on the merged series.
        HerdStatement* alerts =
            statement(QStringLiteral("UPDATE alert SET animal_id = ? WHERE animal_id = ?"));
        if (alerts == nullptr)
            return false;
        alerts->bindInt(1, *intoId);
        alerts->bindInt(2, *fromId);
        if (!alerts->run() || !forgetAnimalAlerts(*fromId))
            return false;
        HerdStatement* remove = statement(QStringLiteral("DELETE FROM animal WHERE id = ?"));
        if (remove == nullptr)
            return false;
        remove->bindInt(1, *fromId);
        return remove->run() && reevaluateInTransaction({*intoId});
    });
}

bool HerdStore::startDeployment(const QString& animal, int loggerId, int implantId,
                                std::int64_t fromUtc, std::optional<std::int64_t> toUtc,
                                QString* error, QStringList* changes)
{
    QStringList done;
    const bool ok = writeTransaction(error, [&](QString& problem) {
        done.clear();
        const auto id = requireAnimal(animal, problem);
        if (!id)
            return false;
        if (toUtc && *toUtc <= fromUtc) {
            problem =
                QCoreApplication::translate("HerdStore", "A deployment must end after it begins.");
            return false;
        }
        const std::int64_t end = toUtc.value_or(INT64_MAX);
        std::vector<DeploymentRow> deps = deploymentsWhere(
            QStringLiteral("logger_id = ? AND implant_id = ?"), loggerId, implantId);
        std::vector<std::pair<std::int64_t, std::pair<std::int64_t, std::int64_t>>> refresh;
        std::set<std::int64_t> emptiedAnimals;
        for (const DeploymentRow& d : deps) {
            const std::int64_t dEnd = d.toUtc.value_or(INT64_MAX);
            if (dEnd <= fromUtc || d.fromUtc >= end)
                continue; // no overlap
            const QString owner = [&] {
                HerdStatement* s =
                    statement(QStringLiteral("SELECT name FROM animal WHERE id = ?"));
                if (s == nullptr)
                    return QString();
                s->bindInt(1, d.animalId);
                return s->next() ? s->textValue(0) : QString();
            }();
            if (d.fromUtc < fromUtc && dEnd <= end) {
                // Running when the new one begins: it ends then.
                HerdStatement* s =
                    statement(QStringLiteral("UPDATE deployment SET to_utc = ? WHERE id = ?"));
                if (s == nullptr)
                    return false;
                s->bindInt(1, fromUtc);
                s->bindInt(2, d.id);
                if (!s->run())
                    return false;
                refresh.push_back({d.id, {fromUtc, dEnd}});
                done << QCoreApplication::translate(
                            "HerdStore", "%1 no longer wears logger %2 with implant %3 from %4 on.")
                            .arg(owner)
                            .arg(loggerId)
                            .arg(implantId)
                            .arg(formatUtcAsLocal(m_zone, fromUtc));
            } else if (d.fromUtc >= fromUtc && d.fromAutomatic) {
                // Begun by an import: it gives way.
                if (dEnd <= end) {
                    if (!deleteDeployment(d.id))
                        return false;
                    emptiedAnimals.insert(d.animalId);
                } else {
                    HerdStatement* s = statement(
                        QStringLiteral("UPDATE deployment SET from_utc = ? WHERE id = ?"));
                    if (s == nullptr)
                        return false;
                    s->bindInt(1, end);
                    s->bindInt(2, d.id);
                    if (!s->run())
                        return false;
                    refresh.push_back({d.id, {d.fromUtc, end}});
                }
                done << QCoreApplication::translate(
                            "HerdStore",
                            "%1's records of logger %2 with implant %3 from %4 on go to %5.")
                            .arg(owner)
                            .arg(loggerId)
                            .arg(implantId)
                            .arg(formatUtcAsLocal(m_zone, d.fromUtc), animal);
            } else {
                problem = QCoreApplication::translate(
                              "HerdStore",
                              "Logger %1 with implant %2 is deployed on %3 from %4%5: end that "
                              "deployment first, or give an end that comes before it.")
                              .arg(loggerId)
                              .arg(implantId)
                              .arg(owner, formatUtcAsLocal(m_zone, d.fromUtc),
                                   d.toUtc ? QCoreApplication::translate("HerdStore", " to %1")
                                                 .arg(formatUtcAsLocal(m_zone, *d.toUtc))
                                           : QString());
                return false;
            }
        }
        HerdStatement* insert = statement(QStringLiteral(
            "INSERT INTO deployment (animal_id, logger_id, implant_id, from_utc, to_utc, "
            "from_automatic, records, days) VALUES (?, ?, ?, ?, ?, 0, 0, 0) RETURNING id"));
        if (insert == nullptr)
            return false;
        insert->bindInt(1, *id);
        insert->bindInt(2, loggerId);
        insert->bindInt(3, implantId);
        insert->bindInt(4, fromUtc);
        insert->bindOptional(5, toUtc);
        if (!insert->next())
            return false;
        const std::int64_t newId = insert->intValue(0);
        insert->reset();
        done << QCoreApplication::translate("HerdStore",
                                            "%1 wears logger %2 with implant %3 from %4%5.")
                    .arg(animal)
                    .arg(loggerId)
                    .arg(implantId)
                    .arg(formatUtcAsLocal(m_zone, fromUtc),
                         toUtc ? QCoreApplication::translate("HerdStore", " to %1")
                                     .arg(formatUtcAsLocal(m_zone, *toUtc))
                               : QString());
        for (const auto& [dep, span] : refresh)
            if (!refreshDeployment(dep, span.first, span.second))
                return false;
        if (!refreshDeployment(newId, fromUtc, end))
            return false;
        // The alerts of every animal whose records moved.
        std::vector<std::int64_t> touched{*id};
        for (const auto& [dep, span] : refresh)
            for (const DeploymentRow& d : deploymentsWhere(QStringLiteral("id = ?"), dep))
                if (std::find(touched.begin(), touched.end(), d.animalId) == touched.end())
                    touched.push_back(d.animalId);
        for (const std::int64_t a : emptiedAnimals)
            if (std::find(touched.begin(), touched.end(), a) == touched.end())
                touched.push_back(a);
        if (!reevaluateInTransaction(touched))
            return false;
        // Animals an import made whose only records went to this one.
        for (const std::int64_t a : emptiedAnimals) {
            HerdStatement* gone = statement(QStringLiteral(
                "SELECT 1 FROM animal WHERE id = ? AND automatic = 1 AND NOT EXISTS (SELECT 1 "
                "FROM deployment WHERE animal_id = animal.id)"));
            if (gone == nullptr)
                return false;
            gone->bindInt(1, a);
            const bool goes = gone->next();
            gone->reset();
            if (goes && !forgetAnimalAlerts(a))
                return false;
            HerdStatement* s = statement(QStringLiteral(
                "DELETE FROM animal WHERE id = ? AND automatic = 1 AND NOT EXISTS (SELECT 1 FROM "
                "deployment WHERE animal_id = animal.id)"));
            if (s == nullptr)
                return false;
            s->bindInt(1, a);
            if (!s->run())
                return false;
        }
        return true;
    });
    if (ok && changes != nullptr)
        *changes << done;
    return ok;
}

bool HerdStore::endDeployment(const QString& animal, std::int64_t atUtc,
                              std::optional<int> loggerId, QString* error, QStringList* changes)
{
    QStringList done;
    const bool ok = writeTransaction(error, [&](QString& problem) {
        done.clear();
        const auto id = requireAnimal(animal, problem);
        if (!id)
            return false;
        bool any = false;
        for (const DeploymentRow& d : deploymentsWhere(QStringLiteral("animal_id = ?"), *id)) {
            if (loggerId && d.loggerId != *loggerId)
                continue;
            if (d.fromUtc >= atUtc || (d.toUtc && *d.toUtc <= atUtc))
                continue;
            HerdStatement* s =
                statement(QStringLiteral("UPDATE deployment SET to_utc = ? WHERE id = ?"));
            if (s == nullptr)
                return false;
            s->bindInt(1, atUtc);
            s->bindInt(2, d.id);
            if (!s->run() || !refreshDeployment(d.id, atUtc, d.toUtc.value_or(INT64_MAX)))
                return false;
            done << QCoreApplication::translate(
                        "HerdStore", "%1 no longer wears logger %2 with implant %3 from %4 on.")
                        .arg(animal)
                        .arg(d.loggerId)
                        .arg(d.implantId)
                        .arg(formatUtcAsLocal(m_zone, atUtc));
            any = true;
        }
        if (!any) {
            problem = loggerId
                          ? QCoreApplication::translate("HerdStore", "%1 wore no logger %2 at %3.")
                                .arg(animal)
                                .arg(*loggerId)
                                .arg(formatUtcAsLocal(m_zone, atUtc))
                          : QCoreApplication::translate("HerdStore", "%1 wore no logger at %2.")
                                .arg(animal, formatUtcAsLocal(m_zone, atUtc));
            return false;
        }
        return reevaluateInTransaction({*id});
    });
    if (ok && changes != nullptr)
        *changes << done;
    return ok;
}
