// Time from program start to a complete, painted main window in demo mode,
// the way harvane starts (offscreen unless a display is set).

#include "app/ui/CMainFrame.h"
#include "app/ui/CVelmoraApp.h"

#include <QApplication>
#include <QElapsedTimer>

#include <cstdio>

int main(int argc, char* argv[])
{
    QElapsedTimer clock;
    clock.start();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const qint64 application = clock.elapsed();
    CVelmoraApp velmora;
    velmora.initInstance({QStringLiteral("harvane"), QStringLiteral("--demo"),
                          QStringLiteral("--data-dir"), QStringLiteral("/tmp/harvane-bench")});
    const qint64 window = clock.elapsed();
    // Paint it once, as the first expose does.
    velmora.mainFrame()->grab();
    QApplication::processEvents();
    const qint64 painted = clock.elapsed();
    std::printf("QApplication ready:   %lld ms\n", static_cast<long long>(application));
    std::printf("main window created:  %lld ms\n", static_cast<long long>(window));
    std::printf("main window painted:  %lld ms (target < 1000 ms)\n",
                static_cast<long long>(painted));
    return painted < 1000 ? 0 : 1;
}
