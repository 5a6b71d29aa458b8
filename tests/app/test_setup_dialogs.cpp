// The RS-232 and GPIB setup dialogs, driven by control name.

#include <QAction>
#include <QComboBox>
#include <QSpinBox>
#include <filesystem>

#include "app/ui/main_window.h"
#include "app/ui/setup_dialogs.h"
#include "command_meter.h"
#include "scripted_serial.h"
#include "shell_fixture.h"

namespace fs = std::filesystem;
using namespace dlv;

namespace {

// The scripted reply to "*IDN?"; the success test expects its third comma-separated field,
// "SN0815", to end up in idn3.
constexpr const char* IDN = "HALVORN,Type 7418,SN0815,V1196,CAL 2011";

// SetUp calls the shell fixture's SetUp first, then shows the main panels, then installs a
// scripted serial backend so that every RS-232 open in these tests reaches a scripted peer; the
// fixture keeps a shared pointer to it to read the baud, timeout, open count and the lines the
// peer received.
class SetupDialogTest : public dlvtest::ShellFixture {
  protected:
    void SetUp() override {
        ShellFixture::SetUp();
        view->showMainPanels();
        serial = std::make_shared<dlvtest::ScriptedSerialBackend>();
        hv7418::serial::Serial_SetBackend(serial);
    }
    // Reads the check mark of a main-window menu entry by its object name.
    bool checked(const char* entry) const { return mainWindow()->entry(entry)->isChecked(); }
    // Runs the RS-232 dialog with the given ring choices and the buttons
    // pressed in order; returns its result.
    int runRs232(int portIndex, const QString& baud, const std::vector<const char*>& presses,
                 std::function<void(QWidget*)> between = nullptr) {
        // The handler must be registered before runRs232Setup, because it runs once the dialog is
        // modal and drives it from inside the call; [=] gives the handler its own copies of the
        // port index, baud text, presses and callback.
        dlvtest::whenModal([=](QWidget* dialog) {
            EXPECT_EQ(dialog->objectName(), "PANEL_RS232_SETUP");
            dlvtest::control<QComboBox>(dialog, "RS232_SETUP_PORT")->setCurrentIndex(portIndex);
            auto* baudRing = dlvtest::control<QComboBox>(dialog, "RS232_SETUP_BAUD");
            // findText returns -1 for a rate the ring does not list, and that index leaves the
            // ring with no selection.
            baudRing->setCurrentIndex(baudRing->findText(baud));
            for (const char* button : presses) {
                // The optional callback runs after every press, so a test can see whether the
                // dialog is still open after each button.
                dlvtest::click(dialog, button);
                if (between) between(dialog);
            }
        });
        // The shown tests expect 1 for a connection made and -1 for Cancel or a failed connection.
        return view->runRs232Setup();
    }

    std::shared_ptr<dlvtest::ScriptedSerialBackend> serial;
};

// The port index is one less than the COM number: index 1 here stands for port 2, and index 0 in
// the failure test gives comPort 1.
TEST_F(SetupDialogTest, Rs232SuccessSetsChecksSplitsTheReplyAndStoresTheFile) {
    serial->peer->replies = {IDN};
    App().interface = gpibAt(7);
    App().interface.interfaceKind = INTERFACE_GPIB;
    // The checks start on GPIB, so the test sees the success move the check mark to RS-232.
    mainWindow()->setInterfaceChecks(true);

    EXPECT_EQ(runRs232(1, "9600", {"RS232_SETUP_OK"}), 1);

    EXPECT_FALSE(checked("MAINMENU_GPIB"));
    EXPECT_TRUE(checked("MAINMENU_RS232"));
    EXPECT_NE(App().session, 0);
    EXPECT_EQ(App().config.identity.idn3.str(), "SN0815");
    EXPECT_EQ(serial->lastBaud, 9600);
    // The open is asked for a 10-second timeout whatever baud rate is chosen.
    EXPECT_DOUBLE_EQ(serial->lastTimeout, 10.0);
    EXPECT_EQ(serial->peer->lines.front(), "*IDN?");
    // Close and pause before the open.
    ASSERT_FALSE(platform.pauses.empty());
    // The first pause comes from closing the old link and waiting 0.05 s before the new open.
    EXPECT_EQ(platform.pauses.front(), 0.05);
    const auto bytes = dlvtest::readBytes(data / "Com.stp");
    // Com.stp is always 56 bytes; only its first 12 are compared here.
    ASSERT_EQ(bytes.size(), 56u);
    EXPECT_EQ(std::vector<unsigned char>(bytes.begin(), bytes.begin() + 12),
              (std::vector<unsigned char>{1, 0, 2, 0, 7, 0, 0, 0, 0x80, 0x25, 0, 0}));
    // A successful setup shows no pop-up.
    EXPECT_TRUE(platform.shown.empty());
}

// Stored port 3 preselects index 2; the ring lists 16 ports, and baud rates are matched by item
// data from 1200 to 38400, not by text.
TEST_F(SetupDialogTest, Rs232PresetsTheStoredPortAndBaudRate) {
    App().interface = rs232At(3, 19200);
    dlvtest::whenModal([](QWidget* dialog) {
        auto* port = dlvtest::control<QComboBox>(dialog, "RS232_SETUP_PORT");
        EXPECT_EQ(port->currentIndex(), 2);
        EXPECT_EQ(port->count(), 16);
        EXPECT_TRUE(port->currentText().startsWith("COM3"));
        EXPECT_TRUE(port->currentText().contains("/dev/")) << port->currentText().toStdString();
        auto* baud = dlvtest::control<QComboBox>(dialog, "RS232_SETUP_BAUD");
        EXPECT_EQ(baud->currentData().toInt(), 19200);
        EXPECT_EQ(baud->itemData(0).toInt(), 1200);
        EXPECT_EQ(baud->itemData(baud->count() - 1).toInt(), 38400);
        dlvtest::click(dialog, "RS232_SETUP_CANCEL");
    });
    EXPECT_EQ(view->runRs232Setup(), -1);
}

// No reply is scripted, so the "*IDN?" query goes unanswered and the open fails.
TEST_F(SetupDialogTest, Rs232FailureShowsTheMessageAndLeavesNoSession) {
    // The meter does not answer "*IDN?".
    App().interface = gpibAt(3);

    // Index 0 is COM1, which the assertions below find in memory.
    EXPECT_EQ(runRs232(0, "4800", {"RS232_SETUP_OK"}), -1);

    ASSERT_EQ(platform.shown.size(), 1u);
    EXPECT_EQ(platform.shown[0].title, "Error-Message :");
    EXPECT_EQ(platform.shown[0].text,
              "No connection to Delvametra Type 7418.\nPossible error at interface "
              "settings?\nData transmission cable  OK ?");
    EXPECT_EQ(App().session, 0);
    // The new values stay in memory, the file is not written.
    EXPECT_EQ(App().interface.interfaceKind, INTERFACE_RS232);
    EXPECT_EQ(App().interface.comPort, 1);
    EXPECT_EQ(App().interface.baudRate, 4800);
    EXPECT_FALSE(fs::exists(data / "Com.stp"));
    EXPECT_FALSE(checked("MAINMENU_RS232"));
}

// Cancelling either dialog must open nothing and leave the handle, identification, file and check
// marks as they were.
TEST_F(SetupDialogTest, CancelLeavesSessionIdentificationFileAndChecksAlone) {
    writeComStp(gpibAt(2));
    const auto before = dlvtest::readBytes(data / "Com.stp");
    App().session = 3;
    App().config.identity.idn3 = "kept";
    mainWindow()->setInterfaceChecks(true);

    EXPECT_EQ(runRs232(5, "38400", {"RS232_SETUP_CANCEL"}), -1);
    dlvtest::whenModal([](QWidget* dialog) { dlvtest::click(dialog, "GPIB_SETUP_CANCEL"); });
    EXPECT_EQ(view->runGpibSetup(), -1);

    EXPECT_EQ(App().session, 3);
    EXPECT_EQ(App().config.identity.idn3.str(), "kept");
    EXPECT_EQ(dlvtest::readBytes(data / "Com.stp"), before);
    EXPECT_TRUE(checked("MAINMENU_GPIB"));
    EXPECT_EQ(serial->opens, 0);
    EXPECT_TRUE(platform.shown.empty());
    // Handle 3 was set by hand and never opened, so it is put back to 0 before the fixture ends.
    App().session = 0;
}

// A directory at the path of Com.stp makes every write of the file fail.
TEST_F(SetupDialogTest, FailingWriteKeepsTheDialogOpenUntilCancel) {
    // Two replies because each OK closes and opens again, and each open asks "*IDN?".
    serial->peer->replies = {IDN, IDN};
    fs::create_directories(data / "Com.stp");  // a folder in the way of the file
    std::vector<bool> openAfterPress;

    const int result =
        runRs232(0, "9600", {"RS232_SETUP_OK", "RS232_SETUP_OK", "RS232_SETUP_CANCEL"},
                 [&](QWidget* dialog) { openAfterPress.push_back(dialog->isVisible()); });

    EXPECT_EQ(result, -1);
    // The dialog stays visible after each failed write and closes only on Cancel.
    EXPECT_EQ(openAfterPress, (std::vector<bool>{true, true, false}));
    EXPECT_EQ(serial->opens, 2);  // OK again closed and connected again
    ASSERT_EQ(platform.shown.size(), 2u);
    // One message is shown for each failed write, two in all.
    EXPECT_EQ(platform.shown[0].text, "Can not open File : Com.stp");
    EXPECT_NE(App().session, 0);  // the connection stays
}

// setInterfaceChecks(false) checks RS-232 first, so the test sees GPIB take over the check mark.
TEST_F(SetupDialogTest, GpibSuccessChecksGpibAndStoresTheAddress) {
    auto meter = dlvtest::CommandMeter::install(12);
    mainWindow()->setInterfaceChecks(false);
    dlvtest::whenModal([](QWidget* dialog) {
        EXPECT_EQ(dialog->objectName(), "PANEL_GPIB_SETUP");
        auto* address = dlvtest::control<QSpinBox>(dialog, "GPIB_SETUP_ADDRESS");
        EXPECT_EQ(address->maximum(), 30);
        address->setValue(12);
        dlvtest::click(dialog, "GPIB_SETUP_OK");
    });

    EXPECT_EQ(view->runGpibSetup(), 1);

    EXPECT_TRUE(checked("MAINMENU_GPIB"));
    EXPECT_FALSE(checked("MAINMENU_RS232"));
    EXPECT_EQ(App().interface.interfaceKind, INTERFACE_GPIB);
    // V0905 comes from the command meter's own identification, not from the scripted serial reply.
    EXPECT_EQ(App().config.identity.idn4.str(), "V0905");
    EXPECT_TRUE(platform.pauses.empty());  // no close and no pause before a GPIB open
    const auto bytes = dlvtest::readBytes(data / "Com.stp");
    ASSERT_EQ(bytes.size(), 56u);
    EXPECT_EQ(bytes[0], 0);
    // Byte 0 is 0 for GPIB and byte 4 holds the address.
    EXPECT_EQ(bytes[4], 12);
}

// The previous session is opened directly through the meter library before the dialog runs.
TEST_F(SetupDialogTest, GpibFailureKeepsThePreviousGpibSession) {
    auto meter = dlvtest::CommandMeter::install(12);
    hv7418::MeterHandle first = 0;
    std::string idn;
    ASSERT_EQ(hv7418::Meter_InitGpib(12, 13, 0, idn, first), hv7418::METER_SUCCESS);
    App().session = first;

    dlvtest::whenModal([](QWidget* dialog) {
        // No meter answers at address 20, so this open fails.
        dlvtest::control<QSpinBox>(dialog, "GPIB_SETUP_ADDRESS")->setValue(20);  // nobody
        dlvtest::click(dialog, "GPIB_SETUP_OK");
    });
    EXPECT_EQ(view->runGpibSetup(), -1);

    EXPECT_EQ(App().session, first);
    EXPECT_EQ(App().interface.interfaceKind, INTERFACE_GPIB);
    std::string reply;
    // The old handle must still answer, which shows the failure neither closed nor replaced it.
    EXPECT_EQ(hv7418::Meter_Query(first, "*IDN?", reply), hv7418::METER_SUCCESS);
}

// A failed switch from RS-232 to GPIB keeps the serial session in use; only a successful switch
// closes it.
TEST_F(SetupDialogTest, GpibAfterAnRs232SessionKeepsItOnFailureAndClosesItOnSuccess) {
    dlvtest::CommandMeter::install(12);
    serial->peer->replies = {IDN};
    hv7418::MeterHandle rs232 = 0;
    std::string idn;
    ASSERT_EQ(hv7418::Meter_InitSerial(2, 9600, 10.0, idn, 0, rs232), hv7418::METER_SUCCESS);
    App().session = rs232;
    auto runGpib = [&](int address) {
        dlvtest::whenModal([address](QWidget* dialog) {
            dlvtest::control<QSpinBox>(dialog, "GPIB_SETUP_ADDRESS")->setValue(address);
            dlvtest::click(dialog, "GPIB_SETUP_OK");
        });
        return view->runGpibSetup();
    };

    EXPECT_EQ(runGpib(20), -1);  // nobody at 20
    EXPECT_EQ(App().session, rs232);
    serial->peer->replies = {"STILL HERE"};
    std::string reply;
    EXPECT_EQ(hv7418::Meter_Query(rs232, "*IDN?", reply), hv7418::METER_SUCCESS);
    EXPECT_EQ(reply, "STILL HERE");

    EXPECT_EQ(runGpib(12), 1);
    EXPECT_NE(App().session, rs232);
    EXPECT_EQ(hv7418::Meter_Query(App().session, "*IDN?", reply), hv7418::METER_SUCCESS);
    EXPECT_EQ(reply, "HALVORN,Type 7418,SN4711,V0905,CAL 05.2012");
    // The serial session was closed after the switch.
    EXPECT_EQ(hv7418::Meter_Close(rs232), hv7418::METER_ERR_PORT_NOT_OPEN);
}

// Two more rounds than the session table holds: if a reconnect did not release the old handle, the
// table would be full before the loop ended.
TEST_F(SetupDialogTest, RepeatedGpibReconnectsDoNotRunOutOfSessions) {
    dlvtest::CommandMeter::install(12);
    for (int i = 0; i < hv7418::METER_MAX_SESSIONS + 2; ++i) {
        dlvtest::whenModal([](QWidget* dialog) {
            dlvtest::control<QSpinBox>(dialog, "GPIB_SETUP_ADDRESS")->setValue(12);
            dlvtest::click(dialog, "GPIB_SETUP_OK");
        });
        ASSERT_EQ(view->runGpibSetup(), 1) << "reconnect " << i;
    }
}

// The menu entry runs the RS-232 dialog with its preset choices, reads the device state, and
// recomputes the firmware flag from the identification: V0397 clears it, while the start-up test
// finds that V0497 sets it.
TEST_F(SetupDialogTest, MenuInterfaceChangeReadsTheStateAndRecomputesTheFirmware) {
    serial->peer->replies = {"HALVORN,Type 7418,SN1,V0397,CAL"};
    App().config.identity.extendedFirmware = 1;
    dlvtest::whenModal([](QWidget* dialog) { dlvtest::click(dialog, "RS232_SETUP_OK"); });

    mainWindow()->entry("MAINMENU_RS232")->trigger();

    EXPECT_TRUE(checked("MAINMENU_RS232"));
    EXPECT_EQ(App().config.identity.extendedFirmware, 0);  // 03/97
    EXPECT_GT(serial->peer->lines.size(), 20u);            // the device state was read
    // The busy indicator must be off once the change is done.
    EXPECT_EQ(platform.busyChanges.back(), false);
}

// Cancelling the GPIB dialog from the menu must not move the check mark that the trigger would
// set.
TEST_F(SetupDialogTest, CancelledMenuChangeLeavesBothCheckMarks) {
    mainWindow()->setInterfaceChecks(false);  // RS-232 checked
    dlvtest::whenModal([](QWidget* dialog) { dlvtest::click(dialog, "GPIB_SETUP_CANCEL"); });

    mainWindow()->entry("MAINMENU_GPIB")->trigger();

    EXPECT_FALSE(checked("MAINMENU_GPIB"));
    EXPECT_TRUE(checked("MAINMENU_RS232"));
}

}  // namespace
