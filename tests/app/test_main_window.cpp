// PANEL_MAIN: the menu in its order and groups, what is enabled, the dimming
// requests, the information panels and the close box.

#include <QAction>
#include <QBuffer>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>

#include "app/core/connection.h"
#include "app/core/file_menu.h"
#include "app/core/identification.h"
#include "app/core/measurement_loop.h"
#include "app/core/measurement_session.h"
#include "app/core/reconnect.h"
#include "app/ui/info_panels.h"
#include "app/ui/main_window.h"
#include "app/ui/panels/interactive_panel.h"
#include "shell_fixture.h"
#include "simulated_meter.h"

using namespace dlv;

namespace {

class MainWindowTest : public dlvtest::ShellFixture {
  protected:
    // The base setup runs first, so the view exists before the main panels are shown; every test
    // then starts from the main window.
    void SetUp() override {
        ShellFixture::SetUp();
        view->showMainPanels();
    }
    // Looks up a menu action by its object name through the main window.
    QAction* entry(const char* name) const { return mainWindow()->entry(name); }

    static std::vector<std::string> names(const QList<QAction*>& actions) {
        std::vector<std::string> out;
        // Flattens a list of actions into their object names, writing "-" for each separator, so
        // one vector comparison checks both order and grouping; for example, two entries around a
        // separator give {"A", "-", "B"}.
        for (QAction* a : actions)
            out.push_back(a->isSeparator() ? "-" : a->objectName().toStdString());
        return out;
    }
};

// Checks five top-level entries, a Setup menu of 18 entries in six groups split by five
// separators, and two Info entries. Both interface entries must start unchecked, and GPIB must be
// checkable.
TEST_F(MainWindowTest, MenuEntriesComeInTheirOrderAndGroups) {
    EXPECT_EQ(mainWindow()->objectName(), "PANEL_MAIN");
    EXPECT_EQ(names(mainWindow()->menuBar()->actions()),
              (std::vector<std::string>{"MAINMENU_SETUP", "MAINMENU_INTERACTIVE",
                                        "MAINMENU_LOGGER_READOUT", "MAINMENU_RECONNECT",
                                        "MAINMENU_INFO"}));
    EXPECT_EQ(names(entry("MAINMENU_SETUP")->menu()->actions()),
              (std::vector<std::string>{"MAINMENU_PRINTER_SETTINGS",
                                        "MAINMENU_EXPORT_FORMAT",
                                        "MAINMENU_DIRECTORIES",
                                        "-",
                                        "MAINMENU_GPIB",
                                        "MAINMENU_RS232",
                                        "-",
                                        "MAINMENU_SETTINGS_ACTIVATE",
                                        "MAINMENU_SETTINGS_SAVE",
                                        "-",
                                        "MAINMENU_MEAS_CONFIG",
                                        "MAINMENU_LOGGER_CONFIG",
                                        "MAINMENU_COMPARATOR",
                                        "MAINMENU_TEMPERATURE",
                                        "MAINMENU_ACCESS",
                                        "MAINMENU_DEVICE_PRINTER",
                                        "-",
                                        "MAINMENU_STORE_CONFIG",
                                        "MAINMENU_LOAD_CONFIG",
                                        "MAINMENU_CREATE_BACKUP",
                                        "MAINMENU_LOAD_BACKUP",
                                        "-",
                                        "MAINMENU_QUIT"}));
    EXPECT_EQ(names(entry("MAINMENU_INFO")->menu()->actions()),
              (std::vector<std::string>{"MAINMENU_PROGRAM_INFO", "MAINMENU_DEVICE_INFO"}));
    EXPECT_TRUE(entry("MAINMENU_GPIB")->isCheckable());
    EXPECT_FALSE(entry("MAINMENU_GPIB")->isChecked());
    EXPECT_FALSE(entry("MAINMENU_RS232")->isChecked());
}

// Every function of the menu is built: while nothing runs, every entry is in reach.
TEST_F(MainWindowTest, EveryEntryIsEnabledWhileIdle) {
    // Walks the whole menu tree with an explicit stack: each submenu's children are pushed, so
    // nested menus are checked too, in any depth.
    const QList<QAction*> bar = mainWindow()->menuBar()->actions();
    std::vector<QAction*> pending(bar.begin(), bar.end());
    int entries = 0;
    while (!pending.empty()) {
        QAction* action = pending.back();
        pending.pop_back();
        // Separators are skipped before the count, so they never add to the total below.
        if (action->isSeparator()) continue;
        ++entries;
        // Reconnect is offered only while the link to the meter is lost.
        EXPECT_EQ(action->isEnabled(), action->objectName() != "MAINMENU_RECONNECT")
            << action->objectName().toStdString();
        if (action->menu() != nullptr) {
            for (QAction* child : action->menu()->actions()) pending.push_back(child);
        }
    }
    // 25 = 5 bar entries + 18 Setup entries + 2 Info entries; adding or removing an entry anywhere
    // changes this number.
    EXPECT_EQ(entries, 25);
}

// A click on each entry reaches its own function: the panel it opens or the
// first pop-up it shows.
TEST_F(MainWindowTest, EachEntryRunsItsOwnFunction) {
    // Each case names an entry and either the modal panel it must open, or, when panel is null,
    // the kind of the first recorded pop-up and optionally its title.
    struct Case {
        const char* entry;
        const char* panel;  // the modal panel it opens, or nullptr
        const char* popUp;  // else the kind of the first pop-up
        const char* title;  // and its title, when it has one of its own
    };
    const Case cases[] = {
        {"MAINMENU_EXPORT_FORMAT", "PANEL_USER_EXPORT", nullptr, nullptr},
        {"MAINMENU_PRINTER_SETTINGS", "PANEL_PRINT_SETUP", nullptr, nullptr},
        {"MAINMENU_DIRECTORIES", "PANEL_DIRS", nullptr, nullptr},
        {"MAINMENU_MEAS_CONFIG", "PANEL_MEAS_CONFIG", nullptr, nullptr},
        {"MAINMENU_GPIB", "PANEL_GPIB_SETUP", nullptr, nullptr},
        {"MAINMENU_RS232", "PANEL_RS232_SETUP", nullptr, nullptr},
        {"MAINMENU_SETTINGS_ACTIVATE", "PANEL_STORE_ACTIVATE", nullptr, nullptr},
        {"MAINMENU_SETTINGS_SAVE", "PANEL_STORE_SAVE", nullptr, nullptr},
        {"MAINMENU_COMPARATOR", "PANEL_COMPARATOR", nullptr, nullptr},
        {"MAINMENU_TEMPERATURE", "PANEL_TEMP_COMP", nullptr, nullptr},
        {"MAINMENU_ACCESS", "PANEL_ACCESS", nullptr, nullptr},
        {"MAINMENU_DEVICE_PRINTER", "PANEL_METER_PRINTER", nullptr, nullptr},
        {"MAINMENU_PROGRAM_INFO", "PANEL_PROGRAM_INFO", nullptr, nullptr},
        {"MAINMENU_DEVICE_INFO", "PANEL_DEVICE_INFO", nullptr, nullptr},
        {"MAINMENU_LOGGER_CONFIG", "PANEL_LOGCONF", nullptr, nullptr},
        {"MAINMENU_LOGGER_READOUT", "PANEL_UPLOAD", nullptr, nullptr},
        {"MAINMENU_STORE_CONFIG", nullptr, "file-save", nullptr},
        {"MAINMENU_LOAD_CONFIG", nullptr, "file-load", nullptr},
        {"MAINMENU_CREATE_BACKUP", nullptr, "buttons", "Note"},
        {"MAINMENU_LOAD_BACKUP", nullptr, "buttons", "Load Backup-File"},
        {"MAINMENU_QUIT", nullptr, "buttons", "Question :"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        // Clearing the record per case makes shown[0] this entry's first pop-up, not one left over
        // from an earlier case.
        platform.shown.clear();
        std::string opened;
        if (c.panel != nullptr) {
            // The handler is installed before the trigger; it keeps the opened panel's name and
            // closes the panel, so no modal widget remains for the next case.
            dlvtest::whenModal([&](QWidget* panel) {
                opened = panel->objectName().toStdString();
                panel->close();
            });
        }
        entry(c.entry)->trigger();
        if (c.panel != nullptr) {
            EXPECT_EQ(opened, c.panel);
        } else {
            ASSERT_FALSE(platform.shown.empty());
            EXPECT_EQ(platform.shown[0].kind, c.popUp);
            if (c.title != nullptr) {
                EXPECT_EQ(platform.shown[0].title, c.title);
            }
        }
        // Checked after every case, whichever branch ran, so a pop-up or panel that stayed open
        // fails here.
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    }
}

// Measuring dims Setup, Info and Logger Readout through the session signal, yet closing the window
// must still ask the quit question exactly once.
TEST_F(MainWindowTest, MeasuringAndTheInteractivePanelDimTheMenusThroughTheSessionSignals) {
    Session().setMeasuring(true);
    EXPECT_FALSE(entry("MAINMENU_SETUP")->isEnabled());
    EXPECT_FALSE(entry("MAINMENU_INFO")->isEnabled());
    EXPECT_FALSE(entry("MAINMENU_LOGGER_READOUT")->isEnabled());
    // Closing the window still asks the quit question.
    platform.buttonAnswers = {2};
    mainWindow()->close();
    ASSERT_EQ(platform.ofKind("buttons").size(), 1u);
    EXPECT_EQ(platform.ofKind("buttons")[0].text, "Do you want to quit the program?");

    // Ending the measurement enables the menus again; Interactive must be enabled here, before it
    // is triggered below.
    Session().setMeasuring(false);
    EXPECT_TRUE(entry("MAINMENU_SETUP")->isEnabled());
    EXPECT_TRUE(entry("MAINMENU_INFO")->isEnabled());
    EXPECT_TRUE(entry("MAINMENU_INTERACTIVE")->isEnabled());

    // The entry opens the panel beside the menu and stays dimmed while it is open.
    entry("MAINMENU_INTERACTIVE")->trigger();
    // The interactive panel is not modal, so activeModalWidget stays null. Its entry stays dimmed
    // until the panel closes, so a second panel cannot be opened from the menu.
    InteractivePanel* panel = CurrentInteractivePanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->objectName(), "PANEL_INTERACTIVE");
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_FALSE(entry("MAINMENU_INTERACTIVE")->isEnabled());
    panel->close();
    EXPECT_TRUE(entry("MAINMENU_INTERACTIVE")->isEnabled());
}

// The link lost: the status line says since when and why, Reconnect is
// offered in the menu (also during a measurement) and beside the status line;
// it says so when the meter still does not answer, and all goes back once it does.
TEST_F(MainWindowTest, ALostLinkIsShownAndOfferedForReconnect) {
    // The simulated meter is opened at GPIB address 5, and its identification is stored in the
    // config. The later reconnect compares against it, which is why it announces nothing.
    dlvtest::SimulatedMeter sim;
    sim.install();
    App().interface = gpibAt(5);
    std::string identification;
    ASSERT_EQ(sim.open(dlvtest::SimLink::Gpib, App().session, &identification), 0);
    SplitIdentification(identification, App().config.identity);
    auto* status = mainWindow()->findChild<QLabel*>("MAIN_CONNECTION");
    auto* button = mainWindow()->findChild<QPushButton*>("MAIN_RECONNECT");
    ASSERT_NE(status, nullptr);
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->isHidden());

    Session().setMeasuring(true);
    sim.gpib().faults().dropped = true;
    // Reporting status 231 LINK_FAILURES_TO_LOSE times marks the link lost. The status line then
    // quotes that status as "(error 231)", and the menu offers Reconnect even while measuring.
    for (int i = 0; i < LINK_FAILURES_TO_LOSE; ++i) Reconnector().noteResult(231);
    ASSERT_TRUE(Session().linkLost());
    EXPECT_TRUE(entry("MAINMENU_RECONNECT")->isEnabled());
    EXPECT_FALSE(entry("MAINMENU_SETUP")->isEnabled());
    EXPECT_FALSE(button->isHidden());
    EXPECT_TRUE(status->text().startsWith("Link to the meter lost at "))
        << status->text().toStdString();
    EXPECT_TRUE(status->text().contains("(error 231)"));
    // Retries run only while the interactive panel is open, and the status
    // line says so either way.
    EXPECT_FALSE(status->text().contains("retrying")) << status->text().toStdString();
    EXPECT_TRUE(status->text().contains("Reconnect")) << status->text().toStdString();
    // The status text follows the interactive-panel flag: "retrying every 3 s" appears only while
    // the flag is set; otherwise the text points to Reconnect.
    Session().setInteractivePanelOpen(true);
    EXPECT_TRUE(status->text().contains("retrying every 3 s")) << status->text().toStdString();
    Session().setInteractivePanelOpen(false);
    EXPECT_FALSE(status->text().contains("retrying")) << status->text().toStdString();

    // With the meter still dropping, the button's attempt fails with exactly one
    // NO_CONNECTION_TEXT message, and the link stays lost.
    button->click();
    ASSERT_EQ(platform.ofKind("message").size(), 1u);
    EXPECT_EQ(platform.ofKind("message")[0].text, NO_CONNECTION_TEXT);
    EXPECT_TRUE(Session().linkLost());

    sim.gpib().faults().dropped = false;
    // With the fault cleared, the menu entry reconnects. The message count stays at 1, the button
    // hides, the entry dims again, and the status names GPIB address 5.
    entry("MAINMENU_RECONNECT")->trigger();
    EXPECT_FALSE(Session().linkLost());
    EXPECT_EQ(platform.ofKind("message").size(), 1u);  // the same meter: nothing to announce
    EXPECT_FALSE(entry("MAINMENU_RECONNECT")->isEnabled());
    EXPECT_TRUE(button->isHidden());
    EXPECT_TRUE(status->text().startsWith("Connected: GPIB address 5"))
        << status->text().toStdString();
    // Measuring is turned off, the loop reset and the simulated meter uninstalled, so the global
    // loop state does not carry into later tests.
    Session().setMeasuring(false);
    Loop().reset();
    sim.uninstall();
}

TEST_F(MainWindowTest, EndingRecordingClosesTheFileBeforeThePanelsHearOfIt) {
    // The buffer is opened for writing through the kept raw pointer before the unique_ptr moves
    // ownership into the session.
    auto file = std::make_unique<QBuffer>();
    QBuffer* record = file.get();
    ASSERT_TRUE(record->open(QIODevice::WriteOnly));
    Session().beginRecording(std::move(file));
    ASSERT_TRUE(Session().recording());

    std::vector<std::string> order;
    QObject context;
    // On each recordingChanged the slot notes the flag and whether the session still holds a file,
    // so the order proves the file was closed before the signal fired. The context object ends the
    // connection when the test returns.
    QObject::connect(&Session(), &MeasurementSession::recordingChanged, &context, [&](bool on) {
        order.push_back(on ? "on" : "off");
        order.push_back(Session().recordFile() == nullptr ? "file closed" : "file open");
    });
    StopRecordingForReadout();
    EXPECT_EQ(order, (std::vector<std::string>{"off", "file closed"}));
    EXPECT_FALSE(Session().recording());

    order.clear();
    // A second stop while not recording must emit nothing, so the order stays empty.
    StopRecordingForReadout();  // not recording: nothing to announce
    EXPECT_TRUE(order.empty());
}

TEST_F(MainWindowTest, ProgramInfoShowsDesignationAndVersion) {
    std::string designation;
    std::string version;
    // The handler reads both line edits and then presses OK, so the trigger below returns with no
    // modal widget left.
    dlvtest::whenModal([&](QWidget* panel) {
        EXPECT_EQ(panel->objectName(), "PANEL_PROGRAM_INFO");
        designation =
            dlvtest::control<QLineEdit>(panel, "PROGRAM_INFO_DESIGNATION")->text().toStdString();
        version = dlvtest::control<QLineEdit>(panel, "PROGRAM_INFO_VERSION")->text().toStdString();
        dlvtest::click(panel, "PROGRAM_INFO_OK");
    });
    entry("MAINMENU_PROGRAM_INFO")->trigger();
    // Only the presence of 7418 in the designation is checked. The version must be "V" followed by
    // DLV_PROJECT_VERSION, joined by string-literal concatenation.
    EXPECT_NE(designation.find("7418"), std::string::npos);
    EXPECT_EQ(version, "V" DLV_PROJECT_VERSION);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(MainWindowTest, DeviceInfoShowsFieldsThreeToFiveOrNothingBeforeIdentification) {
    // Opens Device Info and returns the texts of the IDN3 to IDN5 edits in that order, closing the
    // panel with OK.
    auto readFields = [&] {
        std::vector<std::string> fields;
        dlvtest::whenModal([&](QWidget* panel) {
            EXPECT_EQ(panel->objectName(), "PANEL_DEVICE_INFO");
            for (const char* name : {"DEVICE_INFO_IDN3", "DEVICE_INFO_IDN4", "DEVICE_INFO_IDN5"}) {
                fields.push_back(dlvtest::control<QLineEdit>(panel, name)->text().toStdString());
            }
            dlvtest::click(panel, "DEVICE_INFO_OK");
        });
        entry("MAINMENU_DEVICE_INFO")->trigger();
        return fields;
    };
    // Before any identification all three fields are empty; after idn3 to idn5 are set directly in
    // the config, the panel shows them unchanged.
    EXPECT_EQ(readFields(), (std::vector<std::string>{"", "", ""}));

    App().config.identity.idn3 = "SN4711";
    App().config.identity.idn4 = "V0905";
    App().config.identity.idn5 = "CAL 05.2012";
    EXPECT_EQ(readFields(), (std::vector<std::string>{"SN4711", "V0905", "CAL 05.2012"}));
}

}  // namespace
