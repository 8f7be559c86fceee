#include "app/ui/CMainFrame.h"
#include "app/ui/CVelmoraApp.h"
#include "data/CVelmoraDoc.h"
#include "data/DataFile.h"
#include "data/ui/CVelmoraView.h"
#include "logger/DataFolders.h"
#include "tests/support/StreamBuilder.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdio>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

TEST(CVelmoraApp, StartsWithTheDataFileNamedOnTheCommandLineAndTheDemoPorts)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Cow3.bin"));
    ASSERT_TRUE(DataFile::save(
        path, StreamBuilder().timestamp(0, 0, 6, 1, 2, 25).record(9856, 5120, 1, 2, 3).document()));

    CVelmoraApp app;
    ASSERT_TRUE(app.initInstance({QStringLiteral("harvane"), QStringLiteral("--demo"),
                                  QStringLiteral("--data-dir"), dir.path(), path}));
    ASSERT_NE(app.mainFrame(), nullptr);
    EXPECT_EQ(app.folders().root(), dir.path());
    EXPECT_TRUE(app.demoMode());
    QApplication::processEvents(); // the file opens once the window is up
    EXPECT_TRUE(app.mainFrame()->document().hasData());
    EXPECT_EQ(app.mainFrame()->windowTitle(), QStringLiteral("Cow3.bin - Harvane"));
    QComboBox* ports = app.mainFrame()->portList();
    EXPECT_GE(ports->findText(QStringLiteral("sim:logger")), 0);
    EXPECT_GE(ports->findText(QStringLiteral("sim:base")), 0);
    EXPECT_FALSE(app.mainFrame()->isPortOpen());
    EXPECT_FALSE(app.mainFrame()->expertMode());
}

#ifdef Q_OS_UNIX
// A --data-dir and a data file whose names are not UTF-8 ("Kuh" with a
// Latin-1 u-umlaut), passed as bytes the way a shell passes them: the data
// go exactly to that folder, and the file that opens is that file.
TEST(CVelmoraApp, PathsThatAreNotUtf8AreUsedAsGiven)
{
    QTemporaryDir dir;
    const QByteArray top = QFile::encodeName(dir.path());
    const QByteArray dataDir = top + "/Daten-K\xfch";
    const QByteArray file = top + "/K\xfch.bin";
    // The file, written under a plain name and renamed to its bytes.
    const QString plain = dir.filePath(QStringLiteral("plain.bin"));
    ASSERT_TRUE(DataFile::save(plain, StreamBuilder().record(9856, 5120, 1, 2, 3).document(5)));
    ASSERT_EQ(::rename(QFile::encodeName(plain).constData(), file.constData()), 0);

    const QList<QByteArray> native{"harvane", "--demo", "--data-dir", dataDir, file};
    QStringList arguments;
    for (const QByteArray& argument : native)
        arguments.append(QFile::decodeName(argument));
    CVelmoraApp app;
    ASSERT_TRUE(app.initInstance(arguments, native));
    const QString readData = app.folders().folder(QStringLiteral("ReadData"));
    ASSERT_FALSE(readData.isEmpty());
    struct stat status {};
    EXPECT_EQ(::stat((dataDir + "/ReadData").constData(), &status), 0);
    EXPECT_TRUE(S_ISDIR(status.st_mode));
    // Not in a folder named as Qt decodes it.
    EXPECT_FALSE(QFileInfo::exists(QFile::decodeName(dataDir)));
    // Shown as given, with a replacement mark for the byte that is no UTF-8.
    EXPECT_EQ(app.folders().shown(readData),
              QFile::decodeName(dataDir) + QStringLiteral("/ReadData"));
    // A file that cannot be opened shows a message box: closed, so that such
    // a failure fails the test rather than waiting for a click.
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [] {
        if (QWidget* box = QApplication::activeModalWidget())
            box->close();
    });
    closer.start(200);
    QApplication::processEvents(); // the file opens once the window is up
    EXPECT_TRUE(app.mainFrame()->document().hasData());
    EXPECT_EQ(app.mainFrame()->document().data().implantId(), 5);
    app.mainFrame()->document().setModifiedFlag(false);
    QProcess::execute(QStringLiteral("rm"), {QStringLiteral("-rf"), dir.path()});
}
#endif

TEST(CVelmoraApp, APortOnTheCommandLineIsOpenedAsIfChosen)
{
    QTemporaryDir dir;
    CVelmoraApp app;
    ASSERT_TRUE(app.initInstance({QStringLiteral("harvane"), QStringLiteral("--demo"),
                                  QStringLiteral("--data-dir"), dir.path(),
                                  QStringLiteral("--port"), QStringLiteral("sim:logger")}));
    QApplication::processEvents(); // opened once the window is up
    EXPECT_TRUE(app.mainFrame()->isPortOpen());
    EXPECT_EQ(app.mainFrame()->portName(), QStringLiteral("sim:logger"));
    EXPECT_EQ(app.mainFrame()->portList()->currentText(), QStringLiteral("sim:logger"));
    // The demo's panes say what to try.
    ASSERT_NE(app.mainFrame()->leftPane()->emptyHint(), nullptr);
    EXPECT_TRUE(app.mainFrame()->leftPane()->emptyHint()->isVisible());
}

TEST(CVelmoraApp, HelpAndVersionNeedNoDisplay)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    for (const char* option : {"--help", "--version"}) {
        QProcess harvane;
        harvane.setProcessEnvironment(environment);
        harvane.start(QStringLiteral(HARVANE_APP_PATH), {QString::fromLatin1(option)});
        ASSERT_TRUE(harvane.waitForFinished(20'000)) << option;
        EXPECT_EQ(harvane.exitStatus(), QProcess::NormalExit) << option;
        EXPECT_EQ(harvane.exitCode(), 0) << option;
        const QString out = QString::fromLocal8Bit(harvane.readAllStandardOutput());
        EXPECT_TRUE(out.contains(QLatin1String(option) == QLatin1String("--help")
                                     ? QStringLiteral("--port")
                                     : QStringLiteral("1.3.0")))
            << option << out.toStdString();
    }
}
