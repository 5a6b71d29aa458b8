// dlv7418: the operating program of the Delvametra Type 7418.
//
//   dlv7418 [messe...]
//
// One optional argument beginning with "messe" (any letter case) shows the
// output-cycling switch of the interactive panel.
//
// Environment:
//   DLV7418_DATA_DIR    program data folder (default: documents folder +
//                       "halvorn/Delvametra 7418"), holds "Com.stp" and "paths.stp"
//   DLV7418_COMn        device path of COM n (e.g. a pseudo-terminal)
//   DLV7418_GPIB        GPIB back end ("ni488", "prologix://HOST:PORT")
//   DLV7418_SCREENSHOT  after start-up, save a picture of the main window with
//                       the device information to this file and end
//   DLV7418_MEASURE_SECONDS  after start-up open the interactive panel with its
//                       chart, start a measurement and, with DLV7418_SCREENSHOT,
//                       save the panel's picture after that many seconds and end
//   DLV7418_CHART_BOUNDS "MIN,MAX": y-axis bounds entered on the chart then
//   DLV7418_SCREENSHOT_PANELS  after start-up, save one picture of every panel
//                       and dialog into this folder ("PANEL_COMPARATOR.png") and end

#include <QApplication>
#include <QFileInfo>
#include <QIcon>
#include <QPushButton>
#include <QSocketNotifier>
#include <QTimer>
#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "app/core/app_state.h"
#include "app/core/ascii_export.h"
#include "app/core/link.h"
#include "app/core/startup.h"
#include "app/ui/job_shade.h"
#include "app/ui/main_window.h"
#include "app/ui/panels/interactive_panel.h"
#include "app/ui/qt_platform.h"
#include "app/ui/qt_shell_view.h"
#include "app/ui/screenshot.h"
#include "platform/program_version.h"

#include <sys/socket.h>
#include <unistd.h>

namespace {

// SIGTERM, SIGINT and SIGHUP end the program the way its own end does: the
// event loop returns, the measurement and the recording stop, the session
// closes and the serial port is given back (no lock left behind). The
// handler only writes a byte; the event loop reads it.
int terminationPipe[2] = {-1, -1};
bool terminationRequested = false;

void onTerminationSignal(int) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(terminationPipe[1], &byte, 1);
}

void endOnTerminationSignals(QApplication& application) {
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, terminationPipe) != 0) return;
    auto* notifier = new QSocketNotifier(terminationPipe[0], QSocketNotifier::Read, &application);
    QObject::connect(notifier, &QSocketNotifier::activated, &application, [notifier] {
        char byte = 0;
        [[maybe_unused]] const ssize_t got = ::read(terminationPipe[0], &byte, 1);
        notifier->setEnabled(false);
        terminationRequested = true;
        // A job on the link stops between two commands.
        dlv::Link().requestCancel();
        // Every running event loop returns, the dialogs' too.
        QCoreApplication::exit(0);
    });
    struct sigaction action {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) ::sigaction(signal, &action, nullptr);
}

void printHelp() {
    std::puts(
        "Usage: dlv7418 [messe...]\n"
        "\n"
        "The PC operating program of the Delvametra Type 7418 precision four-wire\n"
        "resistance meter (milliohm meter).\n"
        "\n"
        "  messe...   one argument beginning with \"messe\" (e.g. messedemo) shows the\n"
        "             output-cycling switch of the interactive panel\n"
        "  --help     this text\n"
        "  --version  the program version\n"
        "\n"
        "Environment:\n"
        "  DLV7418_DATA_DIR    program data folder (\"Com.stp\", \"paths.stp\", working folders)\n"
        "  DLV7418_COM1..16    device path a COM port number maps to\n"
        "  DLV7418_GPIB        GPIB back end: ni488 or prologix://HOST:PORT\n"
        "  DLV7418_SCREENSHOT  after start-up save a picture of the main window and end\n"
        "  DLV7418_MEASURE_SECONDS  open the interactive panel, start measuring; with\n"
        "                      DLV7418_SCREENSHOT save the panel's picture after that time\n"
        "  DLV7418_CHART_BOUNDS  MIN,MAX of the chart's y-axis for DLV7418_MEASURE_SECONDS\n"
        "  DLV7418_SCREENSHOT_PANELS  after start-up save a picture of every panel into\n"
        "                      this folder (one PNG per panel, named after it) and end");
}

// The demo: the interactive panel measuring with its chart; with a file name
// its picture is saved after the given time and the program ends.
void startMeasuringDemo(QWidget* mainWindow, double seconds, const QString& screenshot) {
    dlv::InteractivePanel* panel = dlv::OpenInteractivePanel(mainWindow);
    panel->setChart(true);
    const QStringList bounds = qEnvironmentVariable("DLV7418_CHART_BOUNDS").split(',');
    if (bounds.size() == 2) panel->setChartBounds(bounds[0].toDouble(), bounds[1].toDouble());
    panel->findChild<QPushButton*>("INTERACTIVE_START_STOP")->click();
    if (screenshot.isEmpty()) return;
    QTimer::singleShot(static_cast<int>(seconds * 1000), panel, [panel, screenshot] {
        const bool saved = dlv::SaveInteractivePanelPicture(panel, screenshot);
        std::fprintf(stderr, "dlv7418: %s %s\n", saved ? "saved" : "could not save",
                     screenshot.toLocal8Bit().constData());
        QCoreApplication::exit(saved ? 0 : 3);
    });
}

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            printHelp();
            return 0;
        }
        if (arg == "--version") {
            std::printf("dlv7418 %s\n", dlv::ProgramVersion());
            return 0;
        }
    }

    QApplication application(argc, argv);
    QApplication::setApplicationName("dlv7418");
    // Window sizes and positions are kept in the user's settings of this
    // organisation (~/.config/halvorn/dlv7418.conf).
    QApplication::setOrganizationName("halvorn");
    // The icon comes with the program; the desktop entry names the same one
    // (installed in the icon theme as a scalable picture).
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/com.halvorn.dlv7418.png")));
    QGuiApplication::setDesktopFileName(QStringLiteral("com.halvorn.dlv7418"));

    endOnTerminationSignals(application);

    dlv::QtPlatform platform;
    // The export types live in the format folder: beside the executable in
    // the build tree, in ../share/dlv7418 when installed.
    const std::string formatFolder = dlv::ProgramFormatFolder(platform);
    if (!QFileInfo(QString::fromLocal8Bit(formatFolder.c_str())).isDir()) {
        std::fprintf(stderr,
                     "dlv7418: no export format folder at %s (nor in ../share/dlv7418 from the "
                     "program's folder)\n",
                     formatFolder.c_str());
    }
    dlv::QtShellView view(&platform);
    dlv::App().platform = &platform;
    dlv::App().view = &view;

    std::vector<std::string> args;
    const QStringList arguments = QCoreApplication::arguments();
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        args.push_back(arguments[i].toLocal8Bit().toStdString());
    }

    // Every exchange with the meter runs on the link's own thread; the window
    // goes on meanwhile.
    dlv::Link().setThreaded(true);
    const dlv::JobShade shade;
    int exitCode = 0;
    dlv::StartupResult started = dlv::StartupResult::End;
    dlv::Link().run([&] { started = dlv::RunStartup(args); }, dlv::MeterLink::Job::Long);
    if (started == dlv::StartupResult::RunEventLoop && !terminationRequested) {
        // Start-up has read the meter's whole state: the main window shows it.
        if (dlv::MainWindow* window = dlv::CurrentMainWindow()) window->refreshConnectionText();
        const QString screenshot = qEnvironmentVariable("DLV7418_SCREENSHOT");
        const QString measure = qEnvironmentVariable("DLV7418_MEASURE_SECONDS");
        if (!measure.isEmpty()) {
            const double seconds = measure.toDouble();
            QTimer::singleShot(300, &application, [&view, seconds, screenshot] {
                startMeasuringDemo(view.mainWindow(), seconds, screenshot);
            });
        } else if (!screenshot.isEmpty()) {
            QTimer::singleShot(300, &application, [&view, screenshot] {
                const bool saved = dlv::SaveMainWindowPicture(view.mainWindow(), screenshot);
                std::fprintf(stderr, "dlv7418: %s %s\n", saved ? "saved" : "could not save",
                             screenshot.toLocal8Bit().constData());
                QCoreApplication::exit(saved ? 0 : 3);
            });
        }
        const QString panels = qEnvironmentVariable("DLV7418_SCREENSHOT_PANELS");
        if (!panels.isEmpty()) {
            QTimer::singleShot(300, &application, [&view, panels] {
                const std::vector<QString> failed =
                    dlv::SavePanelPictures(view.mainWindow(), panels);
                for (const QString& name : failed) {
                    std::fprintf(stderr, "dlv7418: could not save %s\n",
                                 name.toLocal8Bit().constData());
                }
                std::fprintf(stderr, "dlv7418: panel pictures in %s\n",
                             panels.toLocal8Bit().constData());
                QCoreApplication::exit(failed.empty() ? 0 : 3);
            });
        }
        exitCode = QApplication::exec();
    }
    dlv::Link().run(dlv::Shutdown);
    dlv::Link().setThreaded(false);
    dlv::App().view = nullptr;
    dlv::App().platform = nullptr;
    return exitCode;
}
