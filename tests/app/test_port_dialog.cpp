// The RS-232 dialog's port information against a fake port-information
// source: which COM numbers lead to a device, the detected ports, a detected
// port mapped to a COM number in "ports.ini" (Com.stp untouched), and the
// search for the meter.

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "app/ui/setup_dialogs.h"
#include "hv7418/status.h"
#include "hv7418/transport/host_check.h"
#include "hv7418/transport/port_info.h"
#include "hv7418/transport/port_map.h"
#include "scripted_serial.h"
#include "shell_fixture.h"

namespace fs = std::filesystem;
using namespace dlv;

namespace {

// The identification reply the scripted meter sends in the search test; the confirm text has to
// quote it verbatim between the baud line and the question.
constexpr const char* IDN = "HALVORN,Type 7418,SN0815,V1196,CAL 2011";
// A stable by-id link for the first detected adapter: the assign test expects this name, not
// /dev/ttyUSB0, both in ports.ini and in the COM entry. The ACM port has an empty by-id field and
// is stored by its device path instead.
constexpr const char* BY_ID = "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0";

// A port-information source filled in by hand. Each override returns its field as it stands, so a
// test shapes what the dialog sees by editing detected, devices and phantoms before the dialog
// opens.
class FakePortInfo final : public hv7418::ports::PortInfoSource {
  public:
    std::vector<hv7418::ports::DetectedPort> detected;
    // Keyed by device path; access() treats any path missing from this map as having a default
    // DeviceAccess.
    std::map<std::string, hv7418::ports::DeviceAccess> devices;
    std::vector<std::string> phantoms;
    std::vector<hv7418::ports::DetectedPort> detectedPorts() override { return detected; }
    std::vector<std::string> phantomPorts() override { return phantoms; }
    // An unknown path yields a value-initialised DeviceAccess rather than an error, so after
    // devices.clear() every path gets that default entry.
    hv7418::ports::DeviceAccess access(const std::string& path) override {
        const auto it = devices.find(path);
        return it == devices.end() ? hv7418::ports::DeviceAccess{} : it->second;
    }
};

// Reads the whole file in binary, so the newlines in ports.ini are compared exactly as written; a
// file that cannot be opened reads as an empty string.
std::string readText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class PortDialogTest : public dlvtest::ShellFixture {
  protected:
    // The order matters. The main panels come first. The ports-file folder and the fake source are
    // installed before any dialog reads them. The scripted serial backend replaces the real one,
    // so opens are counted instead of reaching a device.
    void SetUp() override {
        ShellFixture::SetUp();
        view->showMainPanels();
        // ports.ini is read and written in the same data folder that holds Com.stp.
        hv7418::ports::setPortsFileFolder(data.string());
        fake = std::make_shared<FakePortInfo>();
        // ttyUSB0 carries a by-id name and full USB details; ttyACM0 has only a description and a
        // maker.
        fake->detected = {{"/dev/ttyUSB0", BY_ID, "FT232R USB UART", "FTDI", "A50285BI"},
                          {"/dev/ttyACM0", "", "USB Serial", "Arduino", ""}};
        // Every listed path, the by-id link included, gets the same access entry, so these ports
        // show as present. ttyS1 is left out, which is why COM2 reads "missing".
        for (const char* device : {"/dev/ttyS0", "/dev/ttyUSB0", "/dev/ttyACM0", BY_ID}) {
            fake->devices[device] = {true, true, "dialout"};
        }
        hv7418::ports::setPortInfoSource(fake);
        serial = std::make_shared<dlvtest::ScriptedSerialBackend>();
        hv7418::serial::Serial_SetBackend(serial);
    }
    // Resets the global source and folder, so later tests do not see the fake or this test's
    // ports.ini.
    void TearDown() override {
        hv7418::ports::setPortInfoSource(nullptr);
        hv7418::ports::setPortsFileFolder({});
        ShellFixture::TearDown();
    }
    // Runs the RS-232 dialog; act works in it, then Cancel closes it.
    void inDialog(const std::function<void(QWidget*)>& act) {
        // The modal hook has to be set before runRs232Setup, because the dialog blocks. act runs
        // inside the dialog and Cancel then ends it, so every effect checked afterwards comes from
        // the buttons act pressed.
        dlvtest::whenModal([act](QWidget* dialog) {
            act(dialog);
            dlvtest::click(dialog, "RS232_SETUP_CANCEL");
        });
        view->runRs232Setup();
    }
    // Selecting a row in the detected list is what the Assign button then acts on.
    static void chooseDetected(QWidget* dialog, int row) {
        auto* list = dlvtest::control<QTreeWidget>(dialog, "RS232_SETUP_DETECTED");
        list->setCurrentItem(list->topLevelItem(row));
    }

    std::shared_ptr<FakePortInfo> fake;
    std::shared_ptr<dlvtest::ScriptedSerialBackend> serial;
};

TEST_F(PortDialogTest, ShowsWhichComNumbersExistAndTheDetectedPorts) {
    inDialog([](QWidget* dialog) {
        auto* port = dlvtest::control<QComboBox>(dialog, "RS232_SETUP_PORT");
        // Sixteen COM entries, even though only some of them map to devices that are present.
        ASSERT_EQ(port->count(), 16);
        // COM1 maps to ttyS0 and COM5 to ttyUSB0; the presence word comes from the fake's devices
        // map.
        EXPECT_EQ(port->itemText(0), "COM1  (/dev/ttyS0)  present");
        EXPECT_EQ(port->itemText(1), "COM2  (/dev/ttyS1)  missing");
        EXPECT_EQ(port->itemText(4), "COM5  (/dev/ttyUSB0)  present");
        auto* list = dlvtest::control<QTreeWidget>(dialog, "RS232_SETUP_DETECTED");
        ASSERT_EQ(list->topLevelItemCount(), 2);
        const QTreeWidgetItem* usb = list->topLevelItem(0);
        EXPECT_EQ(usb->text(0), "/dev/ttyUSB0");
        EXPECT_EQ(usb->text(1), BY_ID);
        EXPECT_EQ(usb->text(2), "FT232R USB UART");
        EXPECT_EQ(usb->text(3), "FTDI");
        EXPECT_EQ(usb->text(4), "A50285BI");
        EXPECT_EQ(list->topLevelItem(1)->text(0), "/dev/ttyACM0");
        // Assign stays disabled until a detected port is selected.
        EXPECT_FALSE(dlvtest::control<QPushButton>(dialog, "RS232_SETUP_ASSIGN")->isEnabled());
    });
}

TEST_F(PortDialogTest, ADetectedPortGoesIntoPortsIniByItsStableNameAndComStpStaysAsItWas) {
    // Com.stp is written and its bytes kept, so the test can show that assigning ports never
    // rewrites it.
    writeComStp(rs232At(1, 9600));
    const auto comStp = dlvtest::readBytes(data / "Com.stp");
    inDialog([](QWidget* dialog) {
        auto* port = dlvtest::control<QComboBox>(dialog, "RS232_SETUP_PORT");
        port->setCurrentIndex(2);  // COM3
        // Row 0 is ttyUSB0, and its by-id name is what gets assigned.
        chooseDetected(dialog, 0);
        dlvtest::click(dialog, "RS232_SETUP_ASSIGN");
        EXPECT_EQ(port->itemText(2), QString("COM3  (%1)  present").arg(BY_ID));
        EXPECT_EQ(port->currentIndex(), 2);
        port->setCurrentIndex(1);  // COM2: the port without a by-id name
        chooseDetected(dialog, 1);
        dlvtest::click(dialog, "RS232_SETUP_ASSIGN");
        EXPECT_EQ(port->itemText(1), "COM2  (/dev/ttyACM0)  present");
    });
    // ports.ini gets one "COMn=path" line per assignment, in the order the assignments were made.
    EXPECT_EQ(readText(data / "ports.ini"), std::string("COM3=") + BY_ID + "\nCOM2=/dev/ttyACM0\n");
    EXPECT_EQ(dlvtest::readBytes(data / "Com.stp"), comStp);
    // Assigning opens no serial port and shows no message or confirm.
    EXPECT_EQ(serial->opens, 0);
    EXPECT_TRUE(platform.shown.empty());
}

TEST_F(PortDialogTest, TheSearchOffersThePortAndRateWhereTheMeterAnswered) {
    // Only the detected ACM port is there; the meter refuses the first frame
    // (38400 baud) and answers at the next rate.
    fake->devices.clear();
    fake->detected = {{"/dev/ttyACM0", "", "USB Serial", "Arduino", ""}};
    fake->devices["/dev/ttyACM0"] = {true, true, "dialout"};
    serial->peer->frameAnswers = {0x15};
    serial->peer->replies = {IDN};
    // The single confirm is answered yes, and that answer is what writes COM4 into ports.ini.
    platform.confirmAnswers = {true};

    inDialog([](QWidget* dialog) {
        // The COM number chosen before the search is the one the found port is mapped to; the
        // search moves the baud combo to the rate that answered.
        dlvtest::control<QComboBox>(dialog, "RS232_SETUP_PORT")->setCurrentIndex(3);  // COM4
        dlvtest::click(dialog, "RS232_SETUP_SEARCH");
        EXPECT_EQ(dlvtest::control<QComboBox>(dialog, "RS232_SETUP_PORT")->currentIndex(), 3);
        EXPECT_EQ(dlvtest::control<QComboBox>(dialog, "RS232_SETUP_BAUD")->currentData().toInt(),
                  19200);
    });

    ASSERT_EQ(platform.shown.size(), 1u);
    EXPECT_EQ(platform.shown[0].kind, "confirm");
    EXPECT_EQ(platform.shown[0].text,
              std::string("The meter answered on /dev/ttyACM0 at 19200 baud:\n") + IDN +
                  "\n\nUse this port?");
    EXPECT_EQ(readText(data / "ports.ini"), "COM4=/dev/ttyACM0\n");
    // There is one progress label for the search itself and one per rate tried, in order: 38400
    // first, then 19200.
    EXPECT_EQ(platform.progressLabels,
              (std::vector<std::string>{"Searching for the meter...",
                                        "Trying /dev/ttyACM0 at 38400 baud...",
                                        "Trying /dev/ttyACM0 at 19200 baud..."}));
    EXPECT_FALSE(platform.progressVisible);
    EXPECT_EQ(App().session, 0);  // the search leaves no session behind
}

TEST_F(PortDialogTest, ACancelledSearchStopsAndChangesNothing) {
    fake->devices.clear();
    fake->detected = {{"/dev/ttyACM0", "", "", "", ""}, {"/dev/ttyACM1", "", "", "", ""}};
    // Cancelling at advance 2 happens while the first port is still being tried, so the search
    // opens one port, shows nothing and writes no ports.ini.
    platform.cancelAtAdvance = 2;  // during the first port

    inDialog([](QWidget* dialog) { dlvtest::click(dialog, "RS232_SETUP_SEARCH"); });

    EXPECT_EQ(serial->opens, 1);
    EXPECT_TRUE(platform.shown.empty());
    EXPECT_FALSE(fs::exists(data / "ports.ini"));
}

// A device this user may not open: the back end reports the failure in
// words, as the Qt serial port does.
class DeniedSerialBackend final : public hv7418::serial::SerialBackend {
  public:
    // Every open fails with the permission text, whatever the rate, and that text is left where
    // the connection error message picks it up.
    int open(int portNumber, int, std::unique_ptr<hv7418::serial::SerialPort>&) override {
        hv7418::serial::Serial_SetOpenProblem(hv7418::ports::openFailureText(
            hv7418::ports::devicePath(portNumber), hv7418::ports::OpenFailure::Permission));
        return hv7418::SERIAL_ERR_OPEN_FAILED;
    }
};

TEST_F(PortDialogTest, APortRefusedForLackOfPermissionSaysWhyAndWhatToDo) {
    // Unlike the fixture's entry, this one has its second flag false and extra fields; the
    // expected message takes the group "dialout" from it.
    fake->devices["/dev/ttyUSB0"] = {true, false, "dialout", "root", 0660, ""};
    hv7418::serial::Serial_SetBackend(std::make_shared<DeniedSerialBackend>());

    dlvtest::whenModal([](QWidget* dialog) {
        dlvtest::control<QComboBox>(dialog, "RS232_SETUP_PORT")->setCurrentIndex(4);  // COM5
        dlvtest::click(dialog, "RS232_SETUP_OK");
    });
    // OK on a port that fails to open makes the dialog return -1. No Cancel is needed because the
    // failure ends the dialog.
    EXPECT_EQ(view->runRs232Setup(), -1);

    ASSERT_EQ(platform.shown.size(), 1u);
    EXPECT_EQ(platform.shown[0].title, "Error-Message :");
    // The general connection error is followed by the open problem the backend set, which names
    // the group and the command that joins it.
    EXPECT_EQ(platform.shown[0].text,
              "No connection to Delvametra Type 7418.\nPossible error at interface "
              "settings?\nData transmission cable  OK ?\n\nNo permission to open /dev/ttyUSB0: "
              "members of the group \"dialout\" may open it. Join that group (sudo adduser "
              "$USER dialout) and log in again.");
}

// Phantom ports: said as such in the COM ring, and counted under the list.
TEST_F(PortDialogTest, PhantomPortsAreMarkedAndCounted) {
    // ttyS0 is both present and phantom, and it reads "no hardware". ttyS1 is phantom but absent
    // from devices, and it still reads "missing".
    fake->phantoms = {"/dev/ttyS0", "/dev/ttyS1", "/dev/ttyS2", "/dev/ttyS3"};
    inDialog([](QWidget* dialog) {
        auto* port = dlvtest::control<QComboBox>(dialog, "RS232_SETUP_PORT");
        EXPECT_EQ(port->itemText(0), "COM1  (/dev/ttyS0)  no hardware");
        EXPECT_EQ(port->itemText(1), "COM2  (/dev/ttyS1)  missing");
        auto* skipped = dlvtest::control<QLabel>(dialog, "RS232_SETUP_SKIPPED");
        EXPECT_FALSE(skipped->isHidden());
        // Both the count and the first..last range come from the phantom list.
        EXPECT_EQ(skipped->text(),
                  "4 phantom serial ports skipped (ttyS0..ttyS3: listed by the kernel, no "
                  "hardware behind them)");
    });
    // With no phantoms, a fresh dialog hides the label.
    fake->phantoms.clear();
    inDialog([](QWidget* dialog) {
        EXPECT_TRUE(dlvtest::control<QLabel>(dialog, "RS232_SETUP_SKIPPED")->isHidden());
    });
}

// "Check this PC" shows the check of a fake PC, one line per finding.
TEST_F(PortDialogTest, CheckThisPcShowsEachFindingWithItsRemedy) {
    // A fake root holding a process named ModemManager, whose pid comes from its /proc folder
    // name, and a brltty udev rule. The host check reads these paths under the root set below.
    const fs::path root = data / "fake-pc";
    fs::create_directories(root / "proc/812");
    std::ofstream(root / "proc/812/comm") << "ModemManager\n";
    fs::create_directories(root / "usr/lib/udev/rules.d");
    std::ofstream(root / "usr/lib/udev/rules.d/85-brltty.rules")
        << "ENV{PRODUCT}==\"10c4/ea60/*\", GOTO=\"run\"\n";
    hv7418::host::setCurrentRoot(root.string());
    inDialog([](QWidget* dialog) { dlvtest::click(dialog, "RS232_SETUP_CHECK"); });
    // Clears the root, so later host checks are not run against the fake tree.
    hv7418::host::setCurrentRoot({});

    ASSERT_EQ(platform.shown.size(), 1u);
    const std::string& text = platform.shown[0].text;
    // rfind at position 0 checks that the text starts with the header and the no-adapter finding;
    // the fake root contains no adapter.
    EXPECT_EQ(text.rfind("Something on this PC stands in the way of a meter on a serial port:\n"
                         "[ok] no USB-serial adapter is plugged in",
                         0),
              0u)
        << text;
    // Each finding starts on its own line with its kind in brackets. Only the start of each line
    // is matched, so the remedy text may go on after it.
    for (const char* line :
         {"\n[advice] ModemManager (pid 812) runs and may send AT commands to an adapter plugged "
          "in. Remedy: install this program's package",
          "\n[problem] brltty's udev rules (/usr/lib/udev/rules.d/85-brltty.rules) claim "
          "USB-serial adapters as braille displays (CP210x 10c4:ea60)"}) {
        EXPECT_NE(text.find(line), std::string::npos) << line << " in:\n" << text;
    }
}

}  // namespace
