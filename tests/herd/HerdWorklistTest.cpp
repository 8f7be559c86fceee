// The worklist widget over a store with a cow that had a fever: the alerts
// listed most urgent first, a mark with state, note and who written to the
// store (and the alert leaving the open list), and the request to show an
// alert on the timeline carrying the animal, the span, the baseline and the
// limit.

#include "tests/herd/HerdFixture.h"

#include "herd/ui/HerdWorklist.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

namespace {

class Worklist : public ::testing::Test {
protected:
    QTemporaryDir folder;
    std::unique_ptr<HerdStore> store;
    const QDateTime march{QDate(2024, 3, 1), QTime(0, 0)};

    void SetUp() override
    {
        QString error;
        const auto location = StoreLocation::parse(
            QStringLiteral("sqlite:") + folder.filePath(QStringLiteral("herd.sqlite")), &error);
        ASSERT_TRUE(location);
        HerdStore::OpenOptions options;
        options.timeZoneForNewStore = "Europe/Berlin";
        store = std::move(HerdStore::open(*location, options).store);
        ASSERT_TRUE(store);
        // Twenty days; a fever of +1.5 °C for 30 hours from day 14.
        LoggerSession cow(12, 7, march, 0, 3);
        LoggerStreamGenerator generator(march, 4, 3);
        generator.addFever(march.addDays(14).addSecs(6 * 3600), 30, 1.5);
        cow.memory = generator.generate(20 * 1440 * 17);
        const QString file =
            cow.save(folder.filePath(QStringLiteral("cow.bin")), cow.memory.size());
        ASSERT_TRUE(store->importFile(file).ok());
        ASSERT_FALSE(store->alerts().empty());
    }

    static int rowOfKind(const AlertWorklist& model, AlertKind kind)
    {
        for (int r = 0; r < model.rowCount(); ++r)
            if (model.alertAt(r)->kind == kind)
                return r;
        return -1;
    }
};

} // namespace

TEST_F(Worklist, ListsTheAlertsMostUrgentFirstAndMarksOneWithStateNoteAndWho)
{
    HerdWorklist widget(store.get());
    widget.setUser(QStringLiteral("Dr. Vet"));
    widget.resize(900, 400);
    widget.show();
    AlertWorklist& model = widget.model();
    AlertQuery open;
    open.unmarkedOnly = true;
    ASSERT_EQ(model.rowCount(), static_cast<int>(store->alerts(open).size()));
    for (int r = 1; r < model.rowCount(); ++r)
        EXPECT_FALSE(AlertUrgency::before(*model.alertAt(r), *model.alertAt(r - 1)));
    const int fever = rowOfKind(model, AlertKind::Fever);
    ASSERT_GE(fever, 0);
    const AlertRow alert = *model.alertAt(fever);
    EXPECT_EQ(model.headerData(AlertWorklist::PeakColumn, Qt::Horizontal).toString(),
              QStringLiteral("Peak or size"));
    EXPECT_EQ(model.index(fever, AlertWorklist::KindColumn).data().toString(),
              AlertKinds::caption(AlertKind::Fever));
    EXPECT_EQ(model.index(fever, AlertWorklist::PeakColumn).data().toString(), alert.peakText());
    EXPECT_EQ(model.index(fever, AlertWorklist::GoingColumn).data().toString(),
              QStringLiteral("no"));
    EXPECT_TRUE(model.index(fever, AlertWorklist::SinceColumn)
                    .data()
                    .toString()
                    .startsWith(QStringLiteral("2024-03-15 ")));

    auto* mark = widget.findChild<QPushButton*>(QStringLiteral("WorklistMark"));
    auto* state = widget.findChild<QComboBox*>(QStringLiteral("WorklistState"));
    auto* note = widget.findChild<QLineEdit*>(QStringLiteral("WorklistNote"));
    auto* openOnly = widget.findChild<QCheckBox*>(QStringLiteral("WorklistOpenOnly"));
    ASSERT_TRUE(mark && state && note && openOnly);
    EXPECT_FALSE(mark->isEnabled()); // nothing selected yet
    widget.selectAlert(alert.id);
    EXPECT_TRUE(mark->isEnabled());
    state->setCurrentIndex(state->findData(static_cast<int>(AlertState::Treated)));
    note->setText(QStringLiteral("penicillin"));
    mark->click();

    const auto stored = store->alert(alert.id);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->state, AlertState::Treated);
    EXPECT_EQ(stored->note, QStringLiteral("penicillin"));
    EXPECT_EQ(stored->markedBy, QStringLiteral("Dr. Vet"));
    EXPECT_TRUE(stored->markedUtc);
    // The open list no longer holds it; all alerts do, marked.
    EXPECT_EQ(model.rowOf(alert.id), -1);
    EXPECT_TRUE(note->text().isEmpty());
    openOnly->setChecked(false);
    const int row = model.rowOf(alert.id);
    ASSERT_GE(row, 0);
    EXPECT_EQ(model.index(row, AlertWorklist::StateColumn).data().toString(),
              AlertStates::caption(AlertState::Treated));
    EXPECT_TRUE(model.index(row, 0)
                    .data(Qt::ToolTipRole)
                    .toString()
                    .contains(QStringLiteral("penicillin")));
    // Marked alerts sort after the open ones.
    EXPECT_EQ(row, model.rowCount() - 1);
}

TEST_F(Worklist, ShowOnTimelineCarriesTheAnimalTheSpanTheBaselineAndTheLimit)
{
    HerdWorklist widget(store.get());
    AlertWorklist& model = widget.model();
    const int fever = rowOfKind(model, AlertKind::Fever);
    ASSERT_GE(fever, 0);
    const AlertRow alert = *model.alertAt(fever);
    std::vector<AlertTimelineRequest> asked;
    QObject::connect(&widget, &HerdWorklist::showOnTimeline,
                     [&asked](const AlertTimelineRequest& r) { asked.push_back(r); });
    auto* show = widget.findChild<QPushButton*>(QStringLiteral("WorklistShow"));
    ASSERT_TRUE(show);
    show->click(); // nothing selected: nothing asked
    EXPECT_TRUE(asked.empty());
    widget.selectAlert(alert.id);
    show->click();
    ASSERT_EQ(asked.size(), 1U);
    const AlertTimelineRequest& r = asked.front();
    EXPECT_EQ(r.alertId, alert.id);
    EXPECT_EQ(r.animalId, alert.animalId);
    EXPECT_EQ(r.animal, alert.animal);
    EXPECT_EQ(r.kind, AlertKind::Fever);
    EXPECT_LE(r.fromUtc, alert.startUtc);
    EXPECT_GE(r.toUtc, alert.endUtc);
    EXPECT_EQ(r.alertStartUtc, alert.startUtc);
    EXPECT_EQ(r.alertEndUtc, alert.endUtc);
    ASSERT_TRUE(r.baseline && r.threshold);
    EXPECT_NEAR(*r.baseline, 38.5, 0.15);
    EXPECT_NEAR(*r.threshold, *r.baseline + 0.8, 1e-6);
    ASSERT_FALSE(r.trace.utc.empty());
    EXPECT_EQ(r.trace.baseline.size(), r.trace.utc.size());
    EXPECT_EQ(r.trace.threshold.size(), r.trace.utc.size());
    EXPECT_FALSE(r.rule.isEmpty());

    // A double-click asks too.
    auto* table = widget.findChild<QTableView*>(QStringLiteral("WorklistTable"));
    ASSERT_TRUE(table);
    Q_EMIT table->doubleClicked(model.index(fever, 0));
    EXPECT_EQ(asked.size(), 2U);
}
