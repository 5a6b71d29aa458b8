#include "app/ui/main_window.h"

#include <QCloseEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>

#include "app/core/app_state.h"
#include "app/core/connection.h"
#include "app/core/file_menu.h"
#include "app/core/link.h"
#include "app/core/link_recovery.h"
#include "app/core/measurement_loop.h"
#include "app/core/measurement_session.h"
#include "app/core/reconnect.h"
#include "app/core/shell_view.h"
#include "app/core/startup.h"
#include "app/ui/dirs_panel.h"
#include "app/ui/info_panels.h"
#include "app/ui/meter_summary.h"
#include "app/ui/panels/access_panel.h"
#include "app/ui/panels/comparator_panel.h"
#include "app/ui/panels/interactive_panel.h"
#include "app/ui/panels/logconf_panel.h"
#include "app/ui/panels/measurement_panel.h"
#include "app/ui/panels/meter_printer_panel.h"
#include "app/ui/panels/panel_parts.h"
#include "app/ui/panels/print_setup_panel.h"
#include "app/ui/panels/store_activate_panel.h"
#include "app/ui/panels/store_save_panel.h"
#include "app/ui/panels/temp_comp_panel.h"
#include "app/ui/panels/upload_panel.h"
#include "app/ui/panels/user_export_panel.h"
#include "app/ui/setup_dialogs.h"
#include "app/ui/window_geometry.h"
#include "platform/platform.h"

namespace dlv {

// How long the status line shows what a file entry did.
constexpr int FILE_REPORT_MS = 20000;

namespace {

MainWindow* currentWindow = nullptr;

// Entries of the measurement dimming: while a measurement runs only the
// interactive panel and the quit question stay in reach.
bool dimmedWhileMeasuring(const QString& name) {
    return name == "MAINMENU_SETUP" || name == "MAINMENU_LOGGER_READOUT" || name == "MAINMENU_INFO";
}

// Entries in reach while a long job runs on the link: the menus themselves
// (they open at once), the information panels and the quit question.
bool usableDuringJob(const QString& name) {
    return name == "MAINMENU_SETUP" || name == "MAINMENU_INFO" || name == "MAINMENU_QUIT" ||
           name == "MAINMENU_PROGRAM_INFO" || name == "MAINMENU_DEVICE_INFO";
}

// The close box while a job talks to the meter.
constexpr const char* JOB_RUNNING_QUIT_TEXT =
    "The program is still talking to the meter.\nStop that between two commands and quit?";

}  // namespace

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent) {
    setObjectName("PANEL_MAIN");
    setWindowTitle("Delvametra Type 7418");
    resize(820, 560);
    KeepWindowGeometry(this, "main");

    QMenuBar* bar = menuBar();
    bar->setObjectName("MAINMENU");

    QMenu* setup = bar->addMenu("&Setup");
    setup->setObjectName("MAINMENU_SETUP");
    setup->menuAction()->setObjectName("MAINMENU_SETUP");
    entries_["MAINMENU_SETUP"] = setup->menuAction();
    built_["MAINMENU_SETUP"] = true;
    // Program settings.
    addEntry(setup, "MAINMENU_PRINTER_SETTINGS", "&Printer settings...",
             [this] { OpenPrintSetupPanel(this); });
    addEntry(setup, "MAINMENU_EXPORT_FORMAT", "&Export format...",
             [this] { OpenUserExportPanel(this); });
    addEntry(setup, "MAINMENU_DIRECTORIES", "&Directories...", [this] { RunDirsPanel(this); });
    setup->addSeparator();
    // Interface.
    addEntry(setup, "MAINMENU_GPIB", "&GPIB interface...", [this] {
        if (RunGpibSetup(this) == 1) Link().run(AfterInterfaceChange, MeterLink::Job::Long);
    })->setCheckable(true);
    addEntry(setup, "MAINMENU_RS232", "&RS-232 interface...", [this] {
        if (RunRs232Setup(this) == 1) Link().run(AfterInterfaceChange, MeterLink::Job::Long);
    })->setCheckable(true);
    setup->addSeparator();
    // Device settings: activate and save, then the settings panels.
    addEntry(setup, "MAINMENU_SETTINGS_ACTIVATE", "&Activate stored setting...",
             [this] { OpenStoreActivatePanel(this); });
    addEntry(setup, "MAINMENU_SETTINGS_SAVE", "&Save setting...",
             [this] { OpenStoreSavePanel(this); });
    setup->addSeparator();
    addEntry(setup, "MAINMENU_MEAS_CONFIG", "&Measurement...",
             [this] { OpenMeasurementPanel(this); });
    addEntry(setup, "MAINMENU_LOGGER_CONFIG", "Data &logger...",
             [this] { OpenLogConfPanel(this); });
    addEntry(setup, "MAINMENU_COMPARATOR", "&Comparator...", [this] { OpenComparatorPanel(this); });
    addEntry(setup, "MAINMENU_TEMPERATURE", "&Temperature compensation...",
             [this] { OpenTempCompPanel(this); });
    addEntry(setup, "MAINMENU_ACCESS", "&Front-panel access...", [this] { OpenAccessPanel(this); });
    addEntry(setup, "MAINMENU_DEVICE_PRINTER", "De&vice printer...",
             [this] { OpenMeterPrinterPanel(this); });
    setup->addSeparator();
    // Configuration and backup files.
    // Each file entry says in the status line what it did.
    const auto reported = [this](int (*menuEntry)()) {
        return [this, menuEntry] {
            // On the link: the window goes on while the meter is asked.
            // Its transfers wait for the meter when the link fails on the way.
            Link().run(
                [menuEntry] {
                    const OutlastingJob outlasting;
                    menuEntry();
                },
                MeterLink::Job::Long);
            if (!FileMenuReport().empty())
                // File names in it are the system's (UTF-8), model texts the meter's.
                statusBar()->showMessage(FromPlatformText(FileMenuReport()), FILE_REPORT_MS);
        };
    };
    addEntry(setup, "MAINMENU_STORE_CONFIG", "Store config&uration...",
             reported(MenuStoreConfiguration));
    addEntry(setup, "MAINMENU_LOAD_CONFIG", "L&oad configuration...",
             reported(MenuLoadConfiguration));
    addEntry(setup, "MAINMENU_CREATE_BACKUP", "Create &backup...", reported(MenuCreateBackup));
    addEntry(setup, "MAINMENU_LOAD_BACKUP", "Load bac&kup...", reported(MenuLoadBackup));
    setup->addSeparator();
    addEntry(setup, "MAINMENU_QUIT", "&Quit", [] { RequestQuit(); });

    addEntry(nullptr, "MAINMENU_INTERACTIVE", "&Interactive",
             [this] { OpenInteractivePanel(this); });
    addEntry(nullptr, "MAINMENU_LOGGER_READOUT", "&Data logger read-out", [this] {
        StopRecordingForReadout();
        OpenUploadPanel(this);
    });
    // Offered while the link to the meter is lost; usable during a measurement.
    addEntry(nullptr, "MAINMENU_RECONNECT", "&Reconnect",
             [] { Link().run(ReconnectNow, MeterLink::Job::Long); });

    QMenu* info = bar->addMenu("I&nfo");
    info->setObjectName("MAINMENU_INFO");
    info->menuAction()->setObjectName("MAINMENU_INFO");
    entries_["MAINMENU_INFO"] = info->menuAction();
    built_["MAINMENU_INFO"] = true;
    addEntry(info, "MAINMENU_PROGRAM_INFO", "&Program information...",
             [this] { RunProgramInfoPanel(this); });
    addEntry(info, "MAINMENU_DEVICE_INFO", "&Device information...",
             [this] { RunDeviceInfoPanel(this); });

    auto* area = new QWidget(this);
    area->setObjectName("MAIN_AREA");
    auto* layout = new QVBoxLayout(area);
    auto* title = new QLabel("Delvametra Type 7418\nPrecision four-wire resistance meter", area);
    title->setObjectName("MAIN_TITLE");
    title->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    QFont font = title->font();
    font.setPointSize(font.pointSize() + 6);
    title->setFont(font);
    layout->addWidget(title);
    summary_ = new MeterSummary(entry("MAINMENU_INTERACTIVE"), entry("MAINMENU_LOGGER_READOUT"),
                                entry("MAINMENU_STORE_CONFIG"), area);
    layout->addWidget(summary_);
    setCentralWidget(area);

    connection_ = new QLabel(this);
    connection_->setObjectName("MAIN_CONNECTION");
    statusBar()->addWidget(connection_, 1);
    // The same command as the menu bar's Reconnect, which has the mnemonic.
    reconnect_ = new QPushButton("Reconnect", this);
    reconnect_->setObjectName("MAIN_RECONNECT");
    statusBar()->addPermanentWidget(reconnect_);
    connect(reconnect_, &QPushButton::clicked, this,
            [this] { entry("MAINMENU_RECONNECT")->trigger(); });

    // No marks until the first successful connection.
    entry("MAINMENU_GPIB")->setChecked(false);
    entry("MAINMENU_RS232")->setChecked(false);
    // The dimming follows the program state.
    connect(&Session(), &MeasurementSession::measuringChanged, this, [this] { refreshEnabled(); });
    connect(&Session(), &MeasurementSession::interactivePanelOpenChanged, this, [this] {
        refreshEnabled();
        refreshConnectionText();
    });
    connect(&Session(), &MeasurementSession::linkLostChanged, this, [this] {
        refreshEnabled();
        refreshConnectionText();
    });
    // While a long job runs on the link (a transfer, a read-out, a connection)
    // nothing else that talks to the meter can start.
    connect(&Link(), &MeterLink::busyChanged, this, [this] { refreshEnabled(); });
    refreshEnabled();
    refreshConnectionText();
    currentWindow = this;
}

MainWindow::~MainWindow() {
    SaveWindowGeometry(this, "main");
    // An interactive panel still open goes with the window.
    if (QWidget* panel = CurrentInteractivePanel()) SaveWindowGeometry(panel, "interactive");
    if (currentWindow == this) currentWindow = nullptr;
}

QAction* MainWindow::addEntry(QMenu* menu, const char* name, const QString& label,
                              Handler handler) {
    QAction* action = menu != nullptr ? menu->addAction(label) : menuBar()->addAction(label);
    action->setObjectName(name);
    entries_[name] = action;
    built_[name] = static_cast<bool>(handler);
    if (handler) {
        connect(action, &QAction::triggered, this,
                [this, handler = std::move(handler)] { CB_MainBar(handler); });
    }
    return action;
}

QAction* MainWindow::entry(const QString& name) const {
    const auto it = entries_.find(name);
    return it == entries_.end() ? nullptr : it->second;
}

void MainWindow::setInterfaceChecks(bool gpib) {
    gpibChecked_ = gpib;
    rs232Checked_ = !gpib;
    entry("MAINMENU_GPIB")->setChecked(gpibChecked_);
    entry("MAINMENU_RS232")->setChecked(rs232Checked_);
}

void MainWindow::refreshEnabled() {
    const MeasurementSession& session = Session();
    for (auto& [name, action] : entries_) {
        bool available = built_[name];
        if (name == "MAINMENU_INTERACTIVE" && session.interactivePanelOpen()) available = false;
        if (session.measuring() && dimmedWhileMeasuring(name)) available = false;
        if (name == "MAINMENU_RECONNECT" && !session.linkLost()) available = false;
        if (Link().longJobRunning() && !usableDuringJob(name)) available = false;
        action->setEnabled(available);
    }
}

void MainWindow::refreshConnectionText() {
    const AppState& app = App();
    QString text;
    reconnect_->setVisible(Session().linkLost());
    if (Session().linkLost()) {
        text = QString::fromStdString(Reconnector().lostText()) +
               (Session().interactivePanelOpen()
                    ? QString("  -  retrying every %1 s")
                          .arg(RECONNECT_EVERY_TICKS * MEAS_TICK_MS / 1000)
                    : QString("  -  use Reconnect to try again"));
    } else if (app.session == 0) {
        text = "Not connected";
    } else {
        const auto& id = app.config.identity;
        const QString where = app.interface.isGpib()
                                  ? QString("GPIB address %1").arg(app.interface.gpibAddress)
                                  : QString("RS-232 COM%1, %2 baud")
                                        .arg(app.interface.comPort)
                                        .arg(app.interface.baudRate);
        text = QString("Connected: %1  -  %2, %3, %4, %5, %6")
                   .arg(where, qText(id.idn1.view()), qText(id.idn2.view()), qText(id.idn3.view()),
                        qText(id.idn4.view()), qText(id.idn5.view()));
    }
    connection_->setText(text);
    if (summary_ != nullptr) summary_->refresh();
}

void MainWindow::CB_MainBar(const Handler& handler) {
    // A checkable entry toggles itself when chosen; the marks follow the
    // connection only.
    entry("MAINMENU_GPIB")->setChecked(gpibChecked_);
    entry("MAINMENU_RS232")->setChecked(rs232Checked_);
    handler();
    // A connection or a loaded configuration may have changed the identification.
    refreshConnectionText();
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // CB_Main: the window stays; Yes ends the event loop and shutdown
    // destroys it.
    event->ignore();
    if (Link().longJobRunning()) {
        // A job talks to the meter: it stops between two commands (never a
        // half-written file), then the program ends.
        if (AskYesNo(AppPlatform(), TITLE_QUESTION, JOB_RUNNING_QUIT_TEXT) != 1) return;
        Link().requestCancel();
        Link().waitIdle();
        if (App().view != nullptr) App().view->endEventLoop();
        return;
    }
    RequestQuit();
}

MainWindow* CurrentMainWindow() {
    return currentWindow;
}

}  // namespace dlv
