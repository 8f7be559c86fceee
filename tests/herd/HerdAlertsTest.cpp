// Alerts in the store: worked out at import for what is new, identities
// and marks kept, the not-heard rule across the herd, the migration that
// brings them, the command line and the ICAR export.

#include "tests/herd/HerdFixture.h"
#include "tests/herd/IcarFacts.h"

#include "herd/HerdSchema.h"
#include "herd/IcarExport.h"
#include "herd/SqliteConnection.h"
#include "station/HerdAlertSource.h"

#include <QJsonDocument>
#include <QProcess>

namespace {

const QDateTime March(QDate(2024, 3, 1), QTime(0, 0, 0));

// A session whose cow has a fever (+1.5 °C, 30 h from day 14 06:00), and
// the byte counts at which downloads of it end at chosen moments.
struct FeverSession : LoggerSession {
    QDateTime feverStart = March.addDays(14).addSecs(6 * 3600);

    FeverSession(int logger, int implant, int days, bool fever, std::uint32_t seed)
        : LoggerSession(logger, implant, March, 0, seed)
    {
        LoggerStreamGenerator generator(March, 4, seed);
        if (fever)
            generator.addFever(feverStart, 30, 1.5);
        // About 16 bytes a record at one record a minute.
        memory = generator.generate(static_cast<std::size_t>(days) * 1440 * 17);
        memory.resize(bytesUntil(March.addDays(days)));
    }

    // The length of a download whose last record is the last one before
    // `until` (the logger's clock).
    std::size_t bytesUntil(const QDateTime& until) const
    {
        const std::int64_t limit = CivilTime::fromDateTime(until).seconds();
        std::size_t lo = 0;
        std::size_t hi = memory.size();
        while (hi - lo > 16) {
            const std::size_t mid = (lo + hi) / 2;
            const RecordIndex index(download(mid), CivilTime());
            const auto span = index.timeSpan();
            if (span.second < limit)
                lo = mid;
            else
                hi = mid;
        }
        return lo;
    }
};

std::vector<AlertRow> ofKind(const std::vector<AlertRow>& rows, AlertKind kind)
{
    std::vector<AlertRow> out;
    for (const AlertRow& r : rows)
        if (r.kind == kind)
            out.push_back(r);
    return out;
}

bool contains(const std::vector<std::int64_t>& ids, std::int64_t id)
{
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

} // namespace

TEST_P(HerdStoreTest, AnImportRaisesOnlyWhatIsNewAndNewDataKeepAnAlertsIdentityAndMark)
{
    const FeverSession cow(12, 7, 25, true, 3);
    const QString early =
        cow.save(path(QStringLiteral("a.bin")), cow.bytesUntil(March.addDays(12)));
    const QString during =
        cow.save(path(QStringLiteral("b.bin")), cow.bytesUntil(cow.feverStart.addSecs(12 * 3600)));
    const QString later = cow.save(path(QStringLiteral("c.bin")), cow.memory.size());

    ImportResult first = import(early);
    ASSERT_TRUE(first.ok()) << first.message.toStdString();
    EXPECT_TRUE(ofKind(store->alertsByIds(first.alertsRaised), AlertKind::Fever).empty());
    EXPECT_TRUE(ofKind(store->alerts(), AlertKind::Fever).empty());

    // The fever is under way when the second download ends: raised, going on.
    ImportResult second = import(during);
    ASSERT_TRUE(second.ok()) << second.message.toStdString();
    const auto raised = store->alertsByIds(second.alertsRaised);
    const auto fevers = ofKind(raised, AlertKind::Fever);
    ASSERT_EQ(fevers.size(), 1U);
    const AlertRow fever = fevers.front();
    EXPECT_TRUE(fever.ongoing);
    EXPECT_EQ(ofKind(raised, AlertKind::FeverFixed).size(), 1U);
    const std::int64_t feverUtc =
        store->zone().toUtc(CivilTime::fromDateTime(cow.feverStart).seconds());
    // The rise takes two hours; 0.8 °C above the baseline comes within it.
    EXPECT_GT(fever.startUtc, feverUtc);
    EXPECT_LT(fever.startUtc, feverUtc + 2 * 3600);
    ASSERT_TRUE(fever.baseline && fever.threshold);
    EXPECT_NEAR(*fever.baseline, 38.5, 0.1);
    EXPECT_NEAR(*fever.threshold, *fever.baseline + 0.8, 1e-6);
    QString error;
    ASSERT_TRUE(store->markAlert(fever.id, AlertState::Treated, QStringLiteral("penicillin"),
                                 QStringLiteral("Dr. Vet"), &error))
        << error.toStdString();

    // The rest of the fever arrives: nothing raised again, the same alert
    // grows and ends, marked as it was.
    ImportResult third = import(later);
    ASSERT_TRUE(third.ok()) << third.message.toStdString();
    EXPECT_TRUE(ofKind(store->alertsByIds(third.alertsRaised), AlertKind::Fever).empty());
    EXPECT_FALSE(contains(third.alertsRaised, fever.id));
    auto after = store->alert(fever.id);
    ASSERT_TRUE(after);
    EXPECT_FALSE(after->ongoing);
    EXPECT_GT(after->endUtc, feverUtc + 28 * 3600);
    EXPECT_EQ(after->startUtc, fever.startUtc);
    EXPECT_EQ(after->state, AlertState::Treated);
    EXPECT_EQ(after->note, QStringLiteral("penicillin"));
    EXPECT_EQ(after->markedBy, QStringLiteral("Dr. Vet"));
    ASSERT_TRUE(after->markedUtc);
    EXPECT_EQ(ofKind(store->alerts(), AlertKind::Fever).size(), 1U);

    // The same file again changes nothing; other settings work every alert
    // out again and the mark stays.
    EXPECT_TRUE(import(later).alertsRaised.empty());
    ASSERT_TRUE(store->setAlertParameter(QStringLiteral("fever.rise_c"), 1.0, &error))
        << error.toStdString();
    after = store->alert(fever.id);
    ASSERT_TRUE(after);
    EXPECT_EQ(after->state, AlertState::Treated);
    EXPECT_NEAR(*after->threshold, *after->baseline + 1.0, 1e-6);
    EXPECT_NEAR(store->alertSettings().feverRiseC, 1.0, 1e-12);
    EXPECT_FALSE(store->setAlertParameter(QStringLiteral("fever.rise_c"), 50, &error));
    EXPECT_FALSE(store->setAlertParameter(QStringLiteral("no.such"), 1, &error));

    // The worklist leaves marked alerts out; an explanation draws the rule.
    AlertQuery open;
    open.unmarkedOnly = true;
    for (const AlertRow& r : store->alerts(open))
        EXPECT_NE(r.id, fever.id);
    const auto why = store->explainAlert(fever.id);
    ASSERT_TRUE(why);
    EXPECT_LE(why->fromUtc, after->startUtc);
    EXPECT_GE(why->toUtc, after->endUtc);
    ASSERT_FALSE(why->trace.utc.empty());
    std::size_t above = 0;
    for (std::size_t i = 0; i < why->trace.utc.size(); ++i) {
        EXPECT_NEAR(why->trace.threshold[i], why->trace.baseline[i] + 1.0, 1e-6);
        if (why->trace.value[i] >= why->trace.threshold[i])
            ++above;
    }
    EXPECT_GT(above, 20U * 60U);
    EXPECT_FALSE(why->rule.isEmpty());
    EXPECT_FALSE(store->markAlert(999'999, AlertState::Checked, {}, {}, &error));
}

TEST_P(HerdStoreTest, AnAnimalNotHeardWhileTheHerdsDownloadsGoOnIsRaisedUntilItsDataComeBack)
{
    const FeverSession quiet(12, 7, 14, false, 5);
    const FeverSession busy(13, 8, 14, false, 6);
    const QString shortFile =
        quiet.save(path(QStringLiteral("quiet1.bin")), quiet.bytesUntil(March.addDays(10)));
    ASSERT_TRUE(import(shortFile).ok());
    const ImportResult other =
        import(busy.save(path(QStringLiteral("busy.bin")), busy.memory.size()));
    ASSERT_TRUE(other.ok());
    const auto raised = ofKind(store->alertsByIds(other.alertsRaised), AlertKind::NotHeard);
    ASSERT_EQ(raised.size(), 1U);
    EXPECT_TRUE(raised[0].ongoing);
    EXPECT_NEAR(raised[0].peak, 4 * 24, 1.0);
    EXPECT_EQ(raised[0].animal, store->animals().front().name);

    const ImportResult back =
        import(quiet.save(path(QStringLiteral("quiet2.bin")), quiet.memory.size()));
    ASSERT_TRUE(back.ok());
    EXPECT_FALSE(contains(back.alertsRaised, raised[0].id));
    const auto after = store->alert(raised[0].id);
    ASSERT_TRUE(after);
    EXPECT_FALSE(after->ongoing);
    EXPECT_TRUE(ofKind(store->alertsByIds(back.alertsRaised), AlertKind::NotHeard).empty());
}

TEST_P(HerdStoreTest, PregnancyIsAnAnimalFieldAndTheExportIsValidIcar)
{
    const FeverSession cow(12, 7, 20, true, 9);
    ASSERT_TRUE(import(cow.save(path(QStringLiteral("a.bin")), cow.memory.size())).ok());
    const QString name = onlyAnimal().name;
    QString error;
    EXPECT_FALSE(store->setPregnancy(name, true, std::nullopt, &error));
    const std::int64_t due = store->zone().localDay(
        store->zone().toUtc(CivilTime::fromDateTime(March.addDays(30)).seconds()));
    ASSERT_TRUE(store->setPregnancy(name, true, due, &error)) << error.toStdString();
    EXPECT_TRUE(onlyAnimal().pregnant);
    EXPECT_EQ(onlyAnimal().expectedCalvingDay, due);
    ASSERT_TRUE(store->setPregnancy(name, false, std::nullopt, &error));
    EXPECT_FALSE(onlyAnimal().pregnant);
    EXPECT_FALSE(onlyAnimal().expectedCalvingDay);

    std::vector<AlertRow> rows = store->alerts();
    ASSERT_FALSE(rows.empty());
    // One of each kind, to see every mapping.
    for (const AlertKind k : AlertKinds::All) {
        AlertRow r = rows.front();
        r.kind = k;
        r.ongoing = k == AlertKind::Heat;
        r.state = k == AlertKind::Calving ? AlertState::Checked : AlertState::Open;
        r.markedBy = k == AlertKind::Calving ? QStringLiteral("me") : QString();
        rows.push_back(r);
    }
    const QJsonDocument json = QJsonDocument::fromJson(IcarExport::events(rows, 1'709'300'000));
    ASSERT_TRUE(json.isArray());
    EXPECT_EQ(json.array().size(), static_cast<qsizetype>(rows.size() + 1)); // a heat event too
    EXPECT_EQ(IcarFacts::checkEvents(json.array()).join(QLatin1Char('\n')).toStdString(), "");
}

// A store made by the first version of the schema is brought up to date
// and keeps what it held.
TEST(HerdAlertsMigration, AVersionOneStoreGetsTheAlertTablesAndPregnancyFields)
{
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("herd.sqlite"));
    {
        QString error;
        auto connection = SqliteConnection::open(file, true, &error);
        ASSERT_TRUE(connection) << error.toStdString();
        ASSERT_EQ(HerdSchema::prepare(*connection, 1).outcome, HerdSchema::Outcome::Ready);
        EXPECT_EQ(HerdSchema::version(*connection), 1);
        EXPECT_FALSE(connection->hasTable(QStringLiteral("alert")));
        ASSERT_TRUE(connection->execute(QStringLiteral(
            "INSERT INTO animal (name, ear_tag, notes, created_utc, automatic) VALUES ('Berta', "
            "'DE 01', '', 0, 0)")));
    }
    QString error;
    const auto location = StoreLocation::parse(QStringLiteral("sqlite:") + file, &error);
    ASSERT_TRUE(location);
    auto opened = HerdStore::open(*location);
    ASSERT_TRUE(opened.store) << opened.error.toStdString();
    const auto berta = opened.store->animal(QStringLiteral("Berta"));
    ASSERT_TRUE(berta);
    EXPECT_EQ(berta->earTag, QStringLiteral("DE 01"));
    EXPECT_FALSE(berta->pregnant);
    EXPECT_TRUE(opened.store->setPregnancy(QStringLiteral("Berta"), true, 19'800, &error))
        << error.toStdString();
    EXPECT_TRUE(opened.store->alerts().empty());
    EXPECT_TRUE(opened.store->lastError().isEmpty());
}

// --- The command line ------------------------------------------------------

namespace {

struct CliOutcome {
    int exitCode = -1;
    QString out;
    QString err;
};

CliOutcome herdCli(const QString& store, const QStringList& arguments)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TZ"), QStringLiteral("Europe/Berlin"));
    env.insert(QStringLiteral("USER"), QStringLiteral("tester"));
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(HARVANE_CLI_PATH),
                  QStringList{QStringLiteral("herd")} + arguments +
                      QStringList{QStringLiteral("--store"), store});
    process.waitForFinished(120'000);
    CliOutcome run;
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError()).trimmed();
    return run;
}

} // namespace

TEST(HerdAlertsCli, AlertsAckSettingsPregnancyAndTheIcarExport)
{
    QTemporaryDir folder;
    const QString store =
        QStringLiteral("sqlite:") + folder.filePath(QStringLiteral("herd.sqlite"));
    const FeverSession cow(12, 7, 20, true, 3);
    const QString file = cow.save(folder.filePath(QStringLiteral("cow.bin")), cow.memory.size());
    ASSERT_EQ(herdCli(store, {QStringLiteral("import"), file}).exitCode, 0);

    CliOutcome list = herdCli(
        store, {QStringLiteral("alerts"), QStringLiteral("--kind"), QStringLiteral("fever")});
    ASSERT_EQ(list.exitCode, 0) << list.err.toStdString();
    QStringList lines = list.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2) << list.out.toStdString();
    EXPECT_EQ(lines[0], QStringLiteral("id,animal,ear_tag,kind,start,end,still_going,peak,unit,"
                                       "baseline,threshold,state,note,marked_by,marked_at"));
    const QStringList row = lines[1].split(QLatin1Char(','));
    ASSERT_EQ(row.size(), 15);
    EXPECT_EQ(row[3], QStringLiteral("fever"));
    // The fever begins at 06:00 and takes two hours to rise.
    EXPECT_GT(row[4], QStringLiteral("2024-03-15 06:00:00"));
    EXPECT_LT(row[4], QStringLiteral("2024-03-15 08:00:00"));
    EXPECT_EQ(row[6], QStringLiteral("no"));
    EXPECT_GT(row[7].toDouble(), 39.8);
    EXPECT_EQ(row[8], QStringLiteral("C"));
    EXPECT_EQ(row[11], QStringLiteral("open"));
    const QString id = row[0];

    CliOutcome ack = herdCli(store, {QStringLiteral("ack"), id, QStringLiteral("--state"),
                                     QStringLiteral("treated"), QStringLiteral("--note"),
                                     QStringLiteral("penicillin, 3 days")});
    EXPECT_EQ(ack.exitCode, 0) << ack.err.toStdString();
    list = herdCli(store,
                   {QStringLiteral("alerts"), QStringLiteral("--kind"), QStringLiteral("fever")});
    EXPECT_TRUE(list.out.contains(QStringLiteral(",treated,\"penicillin, 3 days\",tester,")))
        << list.out.toStdString();
    list = herdCli(store, {QStringLiteral("alerts"), QStringLiteral("--open"),
                           QStringLiteral("--kind"), QStringLiteral("fever")});
    EXPECT_EQ(list.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts).size(), 1);
    list = herdCli(
        store, {QStringLiteral("alerts"), QStringLiteral("--since"), QStringLiteral("2024-03-18")});
    EXPECT_FALSE(list.out.contains(QStringLiteral(",fever,"))) << list.out.toStdString();

    // The ICAR export of the same alerts.
    const CliOutcome icar = herdCli(
        store, {QStringLiteral("alerts"), QStringLiteral("--format"), QStringLiteral("icar-json")});
    ASSERT_EQ(icar.exitCode, 0) << icar.err.toStdString();
    const QJsonDocument json = QJsonDocument::fromJson(icar.out.toUtf8());
    ASSERT_TRUE(json.isArray()) << icar.out.toStdString();
    ASSERT_FALSE(json.array().isEmpty());
    EXPECT_EQ(IcarFacts::checkEvents(json.array()).join(QLatin1Char('\n')).toStdString(), "");
    bool treatedFever = false;
    for (const QJsonValue& e : json.array()) {
        const QJsonObject o = e.toObject();
        if (o.value(QStringLiteral("id")).toString() == QStringLiteral("harvane-alert-") + id) {
            treatedFever = true;
            EXPECT_EQ(o.value(QStringLiteral("causes")).toArray().first().toString(),
                      QStringLiteral("AnimalTemperature"));
            EXPECT_EQ(o.value(QStringLiteral("priority")).toString(),
                      QStringLiteral("Informational"));
            EXPECT_EQ(o.value(QStringLiteral("responsible")).toString(), QStringLiteral("tester"));
        }
    }
    EXPECT_TRUE(treatedFever);

    // Settings and pregnancy.
    CliOutcome settings = herdCli(store, {QStringLiteral("alert-settings"), QStringLiteral("--set"),
                                          QStringLiteral("heat.factor=2.5")});
    ASSERT_EQ(settings.exitCode, 0) << settings.err.toStdString();
    EXPECT_TRUE(settings.out.contains(QStringLiteral("\nheat.factor,2.5,2,×,")))
        << settings.out.toStdString();
    const QString animal = herdCli(store, {QStringLiteral("animals")})
                               .out.split(QLatin1Char('\n'))[1]
                               .section(QLatin1Char(','), 0, 0);
    EXPECT_EQ(herdCli(store, {QStringLiteral("animal"), animal, QStringLiteral("--pregnant"),
                              QStringLiteral("--expected-calving"), QStringLiteral("2024-04-02")})
                  .exitCode,
              0);

    // Bad input: usage errors exit 2, what the store refuses exits 1.
    struct Bad {
        QStringList arguments;
        int exitCode;
    };
    const Bad bad[] = {
        {{QStringLiteral("ack"), QStringLiteral("999999"), QStringLiteral("--state"),
          QStringLiteral("checked")},
         1},
        {{QStringLiteral("ack"), id, QStringLiteral("--state"), QStringLiteral("maybe")}, 2},
        {{QStringLiteral("ack"), QStringLiteral("x"), QStringLiteral("--state"),
          QStringLiteral("checked")},
         2},
        {{QStringLiteral("ack"), id}, 2},
        {{QStringLiteral("alerts"), QStringLiteral("--kind"), QStringLiteral("flu")}, 2},
        {{QStringLiteral("alerts"), QStringLiteral("--format"), QStringLiteral("xml")}, 2},
        {{QStringLiteral("alerts"), QStringLiteral("--since"), QStringLiteral("soon")}, 2},
        {{QStringLiteral("alerts"), QStringLiteral("--state"), QStringLiteral("open")}, 2},
        {{QStringLiteral("alert-settings"), QStringLiteral("--set"), QStringLiteral("no.such=1")},
         1},
        {{QStringLiteral("alert-settings"), QStringLiteral("--set"),
          QStringLiteral("heat.factor=0.5")},
         1},
        {{QStringLiteral("alert-settings"), QStringLiteral("--set"), QStringLiteral("heat.factor")},
         2},
        {{QStringLiteral("animal"), animal, QStringLiteral("--pregnant")}, 2},
        {{QStringLiteral("animal"), QStringLiteral("Nobody"), QStringLiteral("--not-pregnant")}, 1},
    };
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.arguments.join(QLatin1Char(' ')).toStdString());
        const CliOutcome run = herdCli(store, b.arguments);
        EXPECT_EQ(run.exitCode, b.exitCode);
        EXPECT_FALSE(run.err.isEmpty());
    }
}

// The unattended station passes on what an import raised (to its log and the
// farm's command) and lists what nobody has marked yet in its status file.
TEST_P(HerdStoreTest, TheStationPassesOnWhatAnImportRaisedAndWhatIsStillOpen)
{
    const FeverSession cow(12, 7, 25, true, 3);
    const ImportResult imported = import(
        cow.save(path(QStringLiteral("a.bin")), cow.bytesUntil(cow.feverStart.addSecs(12 * 3600))));
    ASSERT_TRUE(imported.ok()) << imported.message.toStdString();
    HerdAlertSource source;
    const std::vector<StationAlert> raised = source.newAlertsAfterImport(*store, imported);
    ASSERT_EQ(raised.size(), imported.alertsRaised.size());
    const auto fever = std::find_if(raised.begin(), raised.end(), [](const StationAlert& a) {
        return a.kind == QLatin1String("fever");
    });
    ASSERT_NE(fever, raised.end());
    const auto row = store->alert(fever->details.value(QStringLiteral("id")).toInteger());
    ASSERT_TRUE(row.has_value());
    EXPECT_EQ(row->kind, AlertKind::Fever);
    EXPECT_EQ(fever->animal, row->animal);
    EXPECT_TRUE(fever->text.contains(row->animal)) << fever->text.toStdString();
    EXPECT_TRUE(fever->details.value(QStringLiteral("still_going")).toBool());
    EXPECT_NEAR(fever->details.value(QStringLiteral("threshold")).toDouble(), *row->threshold,
                1e-9);
    // What the farm's command reads back is what was sent.
    const StationAlert sent = StationAlert::fromJson(fever->toJson());
    EXPECT_EQ(sent.kind, fever->kind);
    EXPECT_EQ(sent.since, fever->since);

    const auto openIds = [&] {
        std::vector<std::int64_t> ids;
        for (const StationAlert& a : source.openAlerts(*store))
            ids.push_back(a.details.value(QStringLiteral("id")).toInteger());
        return ids;
    };
    EXPECT_TRUE(contains(openIds(), row->id));
    QString error;
    ASSERT_TRUE(store->markAlert(row->id, AlertState::Checked, QStringLiteral("seen"),
                                 QStringLiteral("vet"), &error))
        << error.toStdString();
    EXPECT_FALSE(contains(openIds(), row->id));
    // An import that brings nothing new raises nothing.
    const ImportResult again = import(path(QStringLiteral("a.bin")));
    EXPECT_TRUE(source.newAlertsAfterImport(*store, again).empty());
}
