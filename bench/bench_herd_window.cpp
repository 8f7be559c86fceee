// Figures for the herd window: opening it over 2,000 animals x 365 days,
// redrawing its heat map, and opening an animal's timeline of twelve
// downloads in the Data Explorer. The stores are those bench_herd keeps:
//
//   bench_herd --keep DIR && bench_herd_window DIR

#include "data/CVelmoraDoc.h"
#include "data/ExplorerData.h"
#include "data/ui/CDataExplorerWnd.h"
#include "herd/HerdOverview.h"
#include "herd/ui/HeatMapView.h"
#include "herd/ui/HerdActions.h"
#include "herd/ui/HerdWindow.h"
#include "logger/DataFolders.h"
#include "tests/support/ScriptedPrompts.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QMainWindow>
#include <QPainter>
#include <QPrinter>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

double ms(const QElapsedTimer& t)
{
    return static_cast<double>(t.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: bench_herd_window DIR   (DIR from bench_herd --keep DIR)\n");
        return 2;
    }
    const QDir dir(QString::fromLocal8Bit(argv[1]));
    const QString herd = dir.filePath(QStringLiteral("herd2000.sqlite"));
    const QString year = dir.filePath(QStringLiteral("year.sqlite"));
    if (!QFileInfo::exists(herd) || !QFileInfo::exists(year)) {
        std::fprintf(stderr, "%s holds no stores of bench_herd --keep\n", argv[1]);
        return 1;
    }
    ScriptedPrompts prompts;
    QTemporaryDir root;
    DataFolders folders(root.path());
    QMainWindow main;
    CVelmoraDoc document([] { return nullptr; });
    QPrinter printer;
    CDataExplorerWnd* explorer = nullptr;
    HerdActions actions(HerdHost{
        main, prompts, folders,
        [&] {
            if (explorer == nullptr)
                explorer = new CDataExplorerWnd(
                    document,
                    DataExplorerServices{printer, prompts,
                                         [] { return CivilTime::fromFields(2025, 1, 1, 0, 0, 0); }},
                    &main);
            explorer->show();
            return explorer;
        },
        [] { return std::int64_t{20088} * 86400; }});

    std::printf("1. The herd window over 2,000 animals x 365 days\n");
    qputenv(StoreLocation::EnvironmentVariable, QStringLiteral("sqlite:%1").arg(herd).toUtf8());
    std::vector<double> opening;
    HerdWindow* window = nullptr;
    for (int run = 0; run < 5; ++run) {
        QElapsedTimer t;
        t.start();
        window = new HerdWindow(HerdWindowServices{prompts, [&] { return actions.openStore(); },
                                                   [] { return std::int64_t{20088} * 86400; }},
                                &main);
        window->resize(1366, 740);
        if (!window->showDays(19723, 19723 + 364))
            return 1;
        window->show();
        // Until it is drawn, table and heat map.
        const QPixmap shown = window->grab();
        opening.push_back(ms(t));
        if (run < 4)
            delete window;
    }
    std::sort(opening.begin(), opening.end());
    std::printf("   opened and drawn: median %.0f ms, best %.0f ms of 5 (aim < 500 ms); %zu "
                "animals, %lld days\n",
                opening[2], opening[0], window->overview()->animals.size(),
                static_cast<long long>(window->overview()->dayCount));

    std::printf("2. Redrawing the heat map\n");
    for (const QSize size : {QSize(1366, 420), QSize(1920, 700)}) {
        QImage image(size, QImage::Format_RGB32);
        std::vector<double> draws;
        for (int run = 0; run < 21; ++run) {
            QElapsedTimer t;
            t.start();
            QPainter painter(&image);
            window->heatMap()->render(painter, QRect(QPoint(0, 0), size));
            painter.end();
            draws.push_back(ms(t));
        }
        std::sort(draws.begin(), draws.end());
        std::printf("   %dx%d: median %.1f ms, worst %.1f ms of 21 (aim < 50 ms)\n", size.width(),
                    size.height(), draws[10], draws.back());
    }

    std::printf("3. An animal's timeline of 12 downloads in the Data Explorer\n");
    qputenv(StoreLocation::EnvironmentVariable, QStringLiteral("sqlite:%1").arg(year).toUtf8());
    HerdStore::Opened opened = actions.openStore();
    if (!opened.store || opened.store->animals().empty())
        return 1;
    const AnimalRow animal = opened.store->animals().front();
    const std::int64_t day = opened.store->zone().localDay(animal.dataUntilUtc.value_or(0)) - 100;
    opened.store.reset();
    actions.openTimeline(animal.id, day); // the explorer made once
    std::vector<double> timelines;
    for (int run = 0; run < 5; ++run) {
        QElapsedTimer t;
        t.start();
        if (!actions.openTimeline(animal.id, day))
            return 1;
        const QPixmap shown = explorer->grab();
        timelines.push_back(ms(t));
    }
    std::sort(timelines.begin(), timelines.end());
    std::printf("   %zu records from %zu downloads: opened and drawn in median %.0f ms, best "
                "%.0f ms of 5 (aim < 1000 ms)\n",
                explorer->data()->index().completeRecords(), std::size_t{12}, timelines[2],
                timelines[0]);
    return 0;
}
