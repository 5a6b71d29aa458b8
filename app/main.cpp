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
//   DLV7418_SCREENSHOT_PANELS  after start-up, save one picture of every panel
//                       and dialog into this folder ("PANEL_COMPARATOR.png") and end

#include <QApplication>
#include <QTimer>
#include <cstdio>
#include <string>
#include <vector>

#include "app/core/app_state.h"
#include "app/ui/qt_platform.h"
#include "app/ui/qt_shell_view.h"
#include "app/ui/screenshot.h"
#include "app/core/startup.h"

namespace {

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
        "\n"
        "Environment:\n"
        "  DLV7418_DATA_DIR    program data folder (\"Com.stp\", \"paths.stp\", working folders)\n"
        "  DLV7418_COM1..16    device path a COM port number maps to\n"
        "  DLV7418_GPIB        GPIB back end: ni488 or prologix://HOST:PORT\n"
        "  DLV7418_SCREENSHOT  after start-up save a picture of the main window and end\n"
        "  DLV7418_SCREENSHOT_PANELS  after start-up save a picture of every panel into\n"
        "                      this folder (one PNG per panel, named after it) and end");
}

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            printHelp();
            return 0;
        }
    }

    QApplication application(argc, argv);
    QApplication::setApplicationName("dlv7418");

    dlv::QtPlatform platform;
    dlv::QtShellView view(&platform);
    dlv::App().platform = &platform;
    dlv::App().view = &view;

    std::vector<std::string> args;
    const QStringList arguments = QCoreApplication::arguments();
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        args.push_back(arguments[i].toLocal8Bit().toStdString());
    }

    int exitCode = 0;
    if (dlv::RunStartup(args) == dlv::StartupResult::RunEventLoop) {
        const QString screenshot = qEnvironmentVariable("DLV7418_SCREENSHOT");
        if (!screenshot.isEmpty()) {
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
    dlv::Shutdown();
    dlv::App().view = nullptr;
    dlv::App().platform = nullptr;
    return exitCode;
}
