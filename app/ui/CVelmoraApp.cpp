#include "app/ui/CVelmoraApp.h"

#include "app/CommandLinePaths.h"
#include "app/RecentFileList.h"
#include "app/ui/CMainFrame.h"
#include "app/ui/CSplashWnd.h"
#include "app/ui/MessageBoxPrompts.h"
#include "data/CVelmoraDoc.h"
#include "link/QtPump.h"
#include "link/RoutingDeviceLink.h"
#include "link/SystemPortEnumerator.h"
#include "logger/DataFolders.h"
#include "sim/SimulatedDeviceSet.h"
#include "sim/SimulatedPortEnumerator.h"

#include <QCommandLineParser>
#include <QTimer>

#include <cstdio>

CVelmoraApp::CVelmoraApp() = default;

CVelmoraApp::~CVelmoraApp()
{
    // The window goes first: it closes the port it holds.
    m_frame.reset();
    delete m_splash.data();
}

void CVelmoraApp::describeCommandLine(QCommandLineParser& parser)
{
    parser.setApplicationDescription(
        tr("Reads out and configures livestock monitoring loggers and base stations."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addOption(
        {QStringLiteral("demo"), tr("Offer a simulated logger and base station as the ports "
                                    "sim:logger and sim:base.")});
    parser.addOption({QStringLiteral("data-dir"),
                      tr("Write reports, logs and downloads below DIR."), QStringLiteral("DIR")});
    parser.addOption(
        {QStringLiteral("port"),
         tr("Open this port at start-up, as choosing it in the port list does: a "
            "listed name (ttyUSB0, COM3) or a path such as /dev/pts/7 (harvane-devsim)."),
         QStringLiteral("PORT")});
    parser.addPositionalArgument(QStringLiteral("file"), tr("A data file to open."),
                                 QStringLiteral("[file]"));
}

bool CVelmoraApp::asksForInformationOnly(int argc, const char* const* argv)
{
    for (int i = 1; i < argc; ++i) {
        const QByteArray argument(argv[i]);
        if (argument == "--")
            return false;
        for (const char* option : {"-h", "--help", "-?", "--help-all", "-v", "--version"}) {
            if (argument == option)
                return true;
        }
    }
    return false;
}

bool CVelmoraApp::initInstance(const QStringList& arguments, const QList<QByteArray>& native)
{
    QCommandLineParser parser;
    describeCommandLine(parser);
    parser.process(arguments);

    m_demo = parser.isSet(QStringLiteral("demo"));
    // Paths as the system gave them: a name that is not UTF-8 is used as it
    // is, never as Qt's approximation of it.
    m_paths = std::make_unique<CommandLinePaths>(arguments, native);
    QString dataDir = parser.value(QStringLiteral("data-dir"));
    if (!dataDir.isEmpty()) {
        const auto reached = m_paths->folderOption({QStringLiteral("data-dir")}, dataDir, true);
        if (!reached) {
            std::fprintf(stderr, "%s\n",
                         m_paths->printable(tr("Error: Can not make the folder %1!").arg(dataDir))
                             .constData());
            return false;
        }
        dataDir = *reached;
    }
    m_folders =
        std::make_unique<DataFolders>(DataFolders::resolve(dataDir, DataFolders::programFolder()));
    if (m_folders->root() != m_paths->shown(m_folders->root()))
        m_folders->setShownRoot(m_paths->shown(m_folders->root()));
    m_pump = std::make_unique<QtPump>();
    m_simulated = std::make_unique<SimulatedDeviceSet>();
    m_simulated->setClocks(m_pump->currentDateTime(), m_pump->nowUs());
    m_systemPorts = std::make_unique<SystemPortEnumerator>();
    m_demoPorts = std::make_unique<SimulatedPortEnumerator>(*m_systemPorts, *m_simulated);
    const PortEnumerator& ports = m_demo ? static_cast<const PortEnumerator&>(*m_demoPorts)
                                         : static_cast<const PortEnumerator&>(*m_systemPorts);
    RoutingDeviceLink::SimulatedLinkFactory simulatedLinks;
    if (m_demo)
        simulatedLinks = [this](const QString& name) {
            return m_simulated->makeLink(name, *m_pump);
        };
    m_link = std::make_unique<RoutingDeviceLink>(std::move(simulatedLinks));
    m_prompts = std::make_unique<MessageBoxPrompts>();
    m_recentFiles = std::make_unique<RecentFileList>();

    m_splash = new CSplashWnd(*m_pump);
    m_splash->show();
    MainFrameServices services{*m_pump, *m_prompts, ports, *m_link, *m_folders, *m_recentFiles};
    services.demo = m_demo;
    m_frame = std::make_unique<CMainFrame>(std::move(services));
    m_prompts->setParent(m_frame.get());
    m_frame->show();
    // The splash stays above the window while it starts.
    if (m_splash)
        m_splash->raise();

    // A port given on the command line is opened as if it had been picked:
    // once the window is up, so that a failure's message sits on top of it.
    QString port = parser.value(QStringLiteral("port"));
    if (port.contains(QLatin1Char('/')))
        port = m_paths->existingOption({QStringLiteral("port")}, port).value_or(port);
    if (!port.isEmpty()) {
        QTimer::singleShot(0, m_frame.get(), [this, port] {
            m_frame->addPortToList(port);
            m_frame->choosePort(port);
        });
    }

    const QStringList files = parser.positionalArguments();
    if (!files.isEmpty()) {
        const QString given = files.first();
        const QString file =
            m_paths->existing(m_paths->argumentBytes(given), given).value_or(given);
        // Open once the window is up, so that any message sits on top of it.
        QTimer::singleShot(0, m_frame.get(), [this, file, given] {
            // A name reached through a descriptor lasts only this run: it
            // is opened, but not put into the recent-file list.
            if (file == given)
                m_frame->openDataFile(file);
            else
                m_frame->document().openDocument(file);
        });
    }
    return true;
}
