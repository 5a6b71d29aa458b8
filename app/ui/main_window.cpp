#include "main_window.h"

#include <QCloseEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QVBoxLayout>

#include "app_state.h"
#include "connection.h"
#include "dirs_panel.h"
#include "file_menu.h"
#include "info_panels.h"
#include "setup_dialogs.h"
#include "shell_view.h"
#include "startup.h"

namespace dlv {

namespace {

MainWindow* currentWindow = nullptr;

std::map<QString, std::function<void()>>& installedHandlers() {
    static std::map<QString, std::function<void()>> handlers;
    return handlers;
}

// Entries whose function this module carries out itself.
bool isBuiltIn(const QString& name) {
    static const QStringList names = {"MAINMENU_DIRECTORIES",  "MAINMENU_GPIB",
                                      "MAINMENU_RS232",        "MAINMENU_STORE_CONFIG",
                                      "MAINMENU_LOAD_CONFIG",  "MAINMENU_CREATE_BACKUP",
                                      "MAINMENU_LOAD_BACKUP",  "MAINMENU_QUIT",
                                      "MAINMENU_PROGRAM_INFO", "MAINMENU_DEVICE_INFO"};
    return names.contains(name);
}

// Menus and entries that only group others.
bool isContainer(const QString& name) {
    return name == "MAINMENU_SETUP" || name == "MAINMENU_INFO";
}

}  // namespace

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent) {
    setObjectName("PANEL_MAIN");
    setWindowTitle("Delvametra Type 7418");
    resize(820, 560);

    QMenuBar* bar = menuBar();
    bar->setObjectName("MAINMENU");

    QMenu* setup = bar->addMenu("&Setup");
    setup->setObjectName("MAINMENU_SETUP");
    setup->menuAction()->setObjectName("MAINMENU_SETUP");
    entries_["MAINMENU_SETUP"] = setup->menuAction();
    // Program settings.
    addEntry(setup, "MAINMENU_PRINTER_SETTINGS", "&Printer settings...");
    addEntry(setup, "MAINMENU_EXPORT_FORMAT", "&Export format...");
    addEntry(setup, "MAINMENU_DIRECTORIES", "&Directories...");
    setup->addSeparator();
    // Interface.
    addEntry(setup, "MAINMENU_GPIB", "&GPIB interface...")->setCheckable(true);
    addEntry(setup, "MAINMENU_RS232", "&RS-232 interface...")->setCheckable(true);
    setup->addSeparator();
    // Device settings: activate and save, then the settings panels.
    addEntry(setup, "MAINMENU_SETTINGS_ACTIVATE", "&Activate stored setting...");
    addEntry(setup, "MAINMENU_SETTINGS_SAVE", "&Save setting...");
    setup->addSeparator();
    addEntry(setup, "MAINMENU_MEAS_CONFIG", "&Measurement...");
    addEntry(setup, "MAINMENU_LOGGER_CONFIG", "Data &logger...");
    addEntry(setup, "MAINMENU_COMPARATOR", "&Comparator...");
    addEntry(setup, "MAINMENU_TEMPERATURE", "&Temperature compensation...");
    addEntry(setup, "MAINMENU_ACCESS", "&Front-panel access...");
    addEntry(setup, "MAINMENU_DEVICE_PRINTER", "Device p&rinter...");
    setup->addSeparator();
    // Configuration and backup files.
    addEntry(setup, "MAINMENU_STORE_CONFIG", "Store &configuration...");
    addEntry(setup, "MAINMENU_LOAD_CONFIG", "L&oad configuration...");
    addEntry(setup, "MAINMENU_CREATE_BACKUP", "Create &backup...");
    addEntry(setup, "MAINMENU_LOAD_BACKUP", "Load bac&kup...");
    setup->addSeparator();
    addEntry(setup, "MAINMENU_QUIT", "&Quit");

    addEntry(nullptr, "MAINMENU_INTERACTIVE", "&Interactive");
    addEntry(nullptr, "MAINMENU_LOGGER_READOUT", "&Data logger read-out");

    QMenu* info = bar->addMenu("I&nfo");
    info->setObjectName("MAINMENU_INFO");
    info->menuAction()->setObjectName("MAINMENU_INFO");
    entries_["MAINMENU_INFO"] = info->menuAction();
    addEntry(info, "MAINMENU_PROGRAM_INFO", "&Program information...");
    addEntry(info, "MAINMENU_DEVICE_INFO", "&Device information...");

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
    layout->addStretch();
    setCentralWidget(area);

    connection_ = new QLabel(this);
    connection_->setObjectName("MAIN_CONNECTION");
    statusBar()->addWidget(connection_, 1);

    // No marks until the first successful connection.
    entry("MAINMENU_GPIB")->setChecked(false);
    entry("MAINMENU_RS232")->setChecked(false);
    refreshEnabled();
    refreshConnectionText();
    currentWindow = this;
}

MainWindow::~MainWindow() {
    if (currentWindow == this) currentWindow = nullptr;
}

QAction* MainWindow::addEntry(QMenu* menu, const char* name, const QString& label) {
    QAction* action = menu != nullptr ? menu->addAction(label) : menuBar()->addAction(label);
    action->setObjectName(name);
    entries_[name] = action;
    const QString entryName = name;
    connect(action, &QAction::triggered, this, [this, entryName] { CB_MainBar(entryName); });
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

void MainWindow::setInteractiveEntryDimmed(bool dimmed) {
    interactiveDimmed_ = dimmed;
    refreshEnabled();
}

void MainWindow::setMeasurementDimming(bool dimmed) {
    measurementDimmed_ = dimmed;
    refreshEnabled();
}

void MainWindow::refreshEnabled() {
    const auto& handlers = installedHandlers();
    for (auto& [name, action] : entries_) {
        bool available = isContainer(name) || isBuiltIn(name) || handlers.count(name) > 0;
        if (name == "MAINMENU_INTERACTIVE" && interactiveDimmed_) available = false;
        if (measurementDimmed_ && (name == "MAINMENU_SETUP" || name == "MAINMENU_LOGGER_READOUT" ||
                                   name == "MAINMENU_INFO")) {
            available = false;
        }
        action->setEnabled(available);
    }
}

void MainWindow::refreshConnectionText() {
    const AppState& app = App();
    QString text;
    if (app.session == 0) {
        text = "Not connected";
    } else {
        const auto& id = app.config.identity;
        const QString where = app.interface.isGpib()
                                  ? QString("GPIB address %1").arg(app.interface.gpibAddress)
                                  : QString("RS-232 COM%1, %2 baud")
                                        .arg(app.interface.comPort)
                                        .arg(app.interface.baudRate);
        text = QString("Connected: %1  -  %2, %3, %4, %5, %6")
                   .arg(where, QString::fromLocal8Bit(id.idn1.c_str()),
                        QString::fromLocal8Bit(id.idn2.c_str()),
                        QString::fromLocal8Bit(id.idn3.c_str()),
                        QString::fromLocal8Bit(id.idn4.c_str()),
                        QString::fromLocal8Bit(id.idn5.c_str()));
    }
    connection_->setText(text);
}

void MainWindow::CB_MainBar(const QString& name) {
    // A checkable entry toggles itself when chosen; the marks follow the
    // connection only.
    entry("MAINMENU_GPIB")->setChecked(gpibChecked_);
    entry("MAINMENU_RS232")->setChecked(rs232Checked_);

    if (name == "MAINMENU_GPIB" || name == "MAINMENU_RS232") {
        const int result = name == "MAINMENU_GPIB" ? RunGpibSetup(this) : RunRs232Setup(this);
        if (result == 1) AfterInterfaceChange();
    } else if (name == "MAINMENU_DIRECTORIES") {
        RunDirsPanel(this);
    } else if (name == "MAINMENU_STORE_CONFIG") {
        MenuStoreConfiguration();
    } else if (name == "MAINMENU_LOAD_CONFIG") {
        MenuLoadConfiguration();
    } else if (name == "MAINMENU_CREATE_BACKUP") {
        MenuCreateBackup();
    } else if (name == "MAINMENU_LOAD_BACKUP") {
        MenuLoadBackup();
    } else if (name == "MAINMENU_QUIT") {
        RequestQuit();
    } else if (name == "MAINMENU_PROGRAM_INFO") {
        RunProgramInfoPanel(this);
    } else if (name == "MAINMENU_DEVICE_INFO") {
        RunDeviceInfoPanel(this);
    } else {
        if (name == "MAINMENU_LOGGER_READOUT") StopRecordingForReadout();
        const auto& handlers = installedHandlers();
        const auto it = handlers.find(name);
        if (it != handlers.end() && it->second) it->second();
    }
    // A connection or a loaded configuration may have changed the identification.
    refreshConnectionText();
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // CB_Main: the window stays; Yes ends the event loop and shutdown
    // destroys it.
    event->ignore();
    RequestQuit();
}

MainWindow* CurrentMainWindow() {
    return currentWindow;
}

void SetMenuEntryHandler(const QString& entryName, std::function<void()> handler) {
    auto& handlers = installedHandlers();
    if (handler) {
        handlers[entryName] = std::move(handler);
    } else {
        handlers.erase(entryName);
    }
    if (currentWindow != nullptr) currentWindow->refreshEnabled();
}

void SetInteractiveEntryDimmed(bool dimmed) {
    if (currentWindow != nullptr) currentWindow->setInteractiveEntryDimmed(dimmed);
}

void SetMenusDimmedForMeasurement(bool dimmed) {
    if (currentWindow != nullptr) currentWindow->setMeasurementDimming(dimmed);
}

}  // namespace dlv
