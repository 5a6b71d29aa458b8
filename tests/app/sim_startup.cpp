// Start-up against the simulated meter in process: over RS-232 from a stored
// "Com.stp", over GPIB with the exchange on the wire, and the first run.

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "app/core/app_state.h"
#include "app/core/identification.h"
#include "app/core/measurement_session.h"
#include "app/core/startup.h"
#include "app/ui/main_window.h"
#include "config/transfer.h"
#include "shell_fixture.h"
#include "simulated_meter.h"

using namespace dlv;

namespace {

// startMeter has to run before RunStartup. It builds the simulator with the chosen firmware, takes
// the expected identity by querying the meter directly before the simulator is installed, and only
// then installs it as the program's bus.
class SimStartupTest : public dlvtest::ShellFixture {
  protected:
    void startMeter(metersim::Firmware firmware) {
        metersim::MeterOptions options;
        options.firmware = firmware;
        sim = std::make_unique<dlvtest::SimulatedMeter>(options);
        // The query goes straight to the meter object and not over the link, so it never shows in
        // the wire log that later checks read.
        sim->meter().execute("*IDN?");
        MeterIdentity expected;
        SplitIdentification(sim->meter().takeReply(), expected);
        expectedIdentity = expected;
        sim->install();
    }
    void TearDown() override {
        view.reset();
        // sim is null when a test never called startMeter, and TearDown can also run twice in the
        // loop test below.
        if (sim) sim->uninstall();
        sim.reset();
        ShellFixture::TearDown();
    }
    std::vector<std::string> deviceInfoFields() {
        std::vector<std::string> fields;
        // The handler is registered before the menu action fires, because trigger blocks inside
        // the dialog's event loop until DEVICE_INFO_OK closes it.
        dlvtest::whenModal([&](QWidget* panel) {
            for (const char* name : {"DEVICE_INFO_IDN3", "DEVICE_INFO_IDN4", "DEVICE_INFO_IDN5"}) {
                fields.push_back(dlvtest::control<QLineEdit>(panel, name)->text().toStdString());
            }
            dlvtest::click(panel, "DEVICE_INFO_OK");
        });
        mainWindow()->entry("MAINMENU_DEVICE_INFO")->trigger();
        return fields;
    }

    std::unique_ptr<dlvtest::SimulatedMeter> sim;
    MeterIdentity expectedIdentity;
};

TEST_F(SimStartupTest, StoredRs232SettingsConnectIdentifyAndReadTheMeter) {
    startMeter(metersim::Firmware::Older);
    writeComStp(rs232At(1, 9600));

    // Start-up reaches the event loop only after connecting and reading the device. An empty
    // platform.shown means no message box appeared on the way.
    ASSERT_EQ(RunStartup({}), StartupResult::RunEventLoop);

    EXPECT_TRUE(platform.shown.empty()) << platform.shown.front().text;
    EXPECT_NE(App().session, 0);
    const MeterIdentity& id = App().config.identity;
    EXPECT_FALSE(id.idn1.empty());
    EXPECT_EQ(id.idn3, expectedIdentity.idn3);
    EXPECT_EQ(id.idn4, expectedIdentity.idn4);
    EXPECT_EQ(id.extendedFirmware, 0);  // the older generation
    EXPECT_TRUE(mainWindow()->entry("MAINMENU_RS232")->isChecked());
    EXPECT_FALSE(mainWindow()->entry("MAINMENU_GPIB")->isChecked());
    DeviceConfig blank;
    blank.identity = id;
    // A config that holds only the identity and otherwise equals a blank one would mean nothing
    // beyond identification was read.
    EXPECT_NE(App().config, blank) << "the device state was not read";
    EXPECT_EQ(deviceInfoFields(),
              (std::vector<std::string>{expectedIdentity.idn3.str(), expectedIdentity.idn4.str(),
                                        expectedIdentity.idn5.str()}));
}

TEST_F(SimStartupTest, GpibExchangeIdentifiesAbortsPollsReadsThenStopsThePrinter) {
    startMeter(metersim::Firmware::Extended);
    writeComStp(gpibAt(5));

    ASSERT_EQ(RunStartup({}), StartupResult::RunEventLoop);

    // Only the key commands are kept, in wire order, so the check ignores whatever other lines
    // start-up sends.
    std::vector<std::string> key;
    for (const auto& line : sim->gpibLines()) {
        if (line == "*IDN?" || line == "AB" || line == "STAT:OPER?" || line == "HCOP:ABOR" ||
            line == "*RST") {
            key.push_back(line);
        }
    }
    // Identify, abort and status poll must be the first three key lines, the printer stop must be
    // the last, and a reset must never be sent.
    ASSERT_GE(key.size(), 4u);
    EXPECT_EQ(key[0], "*IDN?");
    EXPECT_EQ(key[1], "AB");
    EXPECT_EQ(key[2], "STAT:OPER?");
    EXPECT_EQ(key.back(), "HCOP:ABOR");
    EXPECT_EQ(std::count(key.begin(), key.end(), "*RST"), 0);
    EXPECT_EQ(App().config.identity.extendedFirmware, 1);
    EXPECT_TRUE(mainWindow()->entry("MAINMENU_GPIB")->isChecked());
}

TEST_F(SimStartupTest, FirstRunSerialChoiceConnectsAndStoresComStp) {
    startMeter(metersim::Firmware::Extended);
    // The scripted answer 1 to the first-run question leads to the RS-232 setup dialog that the
    // handler below fills in.
    platform.buttonAnswers = {1};
    dlvtest::whenModal([](QWidget* dialog) {
        dlvtest::control<QComboBox>(dialog, "RS232_SETUP_PORT")->setCurrentIndex(0);
        auto* baud = dlvtest::control<QComboBox>(dialog, "RS232_SETUP_BAUD");
        // The baud rate is chosen through its item data, so the test does not depend on the order
        // of entries in the list.
        baud->setCurrentIndex(baud->findData(9600));
        dlvtest::click(dialog, "RS232_SETUP_OK");
    });

    ASSERT_EQ(RunStartup({}), StartupResult::RunEventLoop);

    EXPECT_NE(App().session, 0);
    EXPECT_EQ(App().config.identity.extendedFirmware, 1);
    EXPECT_TRUE(mainWindow()->entry("MAINMENU_RS232")->isChecked());
    const auto bytes = dlvtest::readBytes(data / "Com.stp");
    // The stored Com.stp must have the fixed size; its leading bytes and two bytes further in are
    // compared with fixed values.
    ASSERT_EQ(bytes.size(), 56u);
    EXPECT_EQ(std::vector<unsigned char>(bytes.begin(), bytes.begin() + 4),
              (std::vector<unsigned char>{1, 0, 1, 0}));
    EXPECT_EQ(bytes[8], 0x80);
    EXPECT_EQ(bytes[9], 0x25);
}

// The free logger memory after start-up: the firmware generation is known
// before the device state is read, on the first run as on a normal start.
TEST_F(SimStartupTest, FreeLoggerMemoryAfterAFirstRunAndANormalStartForBothFirmwares) {
    for (const auto firmware : {metersim::Firmware::Older, metersim::Firmware::Extended}) {
        for (const bool firstRun : {true, false}) {
            const bool extended = firmware == metersim::Firmware::Extended;
            SCOPED_TRACE(testing::Message() << (extended ? "extended" : "older")
                                            << (firstRun ? ", first run" : ", normal start"));
            // Calling TearDown and SetUp by hand gives each of the four cases a fresh program and
            // meter. gtest still calls both once around the whole test.
            TearDown();  // a fresh program and meter for each case
            SetUp();
            startMeter(firmware);
            // Without Com.stp, start-up takes the first-run path; the normal-start case writes the
            // file again right away.
            std::filesystem::remove(data / "Com.stp");
            if (firstRun) {
                // Button 2 leads to the GPIB setup dialog, where the handler sets address 5.
                platform.buttonAnswers = {2};
                dlvtest::whenModal([](QWidget* dialog) {
                    dlvtest::control<QSpinBox>(dialog, "GPIB_SETUP_ADDRESS")->setValue(5);
                    dlvtest::click(dialog, "GPIB_SETUP_OK");
                });
            } else {
                writeComStp(gpibAt(5));
            }
            ASSERT_EQ(RunStartup({}), StartupResult::RunEventLoop);
            ASSERT_NE(App().session, 0);

            int reserved = 0;
            for (const int size : App().config.logger.blockSize) reserved += size;
            ASSERT_GT(reserved, 0);
            // Older firmware uses the assumed memory size, while extended firmware uses the
            // meter's own DAT:SIZE? answer. Blocks reserving 100 and 200 out of 1000 would leave
            // 700 free.
            int total = ASSUMED_LOGGER_MEMORY;
            if (extended) {
                sim->meter().execute("DAT:SIZE?");
                total = std::atoi(sim->meter().takeReply().c_str());
            }
            EXPECT_EQ(App().config.identity.extendedFirmware, extended ? 1 : 0);
            EXPECT_EQ(App().config.logger.freeMemory, total - reserved);
            EXPECT_GE(App().config.logger.freeMemory, 0);
        }
    }
}

// A meter that falls silent during the start-up read: the link shows lost
// (status line and Reconnect), never "Connected".
TEST_F(SimStartupTest, SilentMeterDuringTheStartUpReadShowsTheLinkLost) {
    startMeter(metersim::Firmware::Extended);
    writeComStp(gpibAt(5));
    // This fault makes the simulated GPIB link drop partway through start-up, after identification
    // has already succeeded.
    sim->gpib().faults().dropAfter = 8;

    // Start-up still reaches the event loop when the link is lost; the loss shows only in the
    // window.
    ASSERT_EQ(RunStartup({}), StartupResult::RunEventLoop);

    EXPECT_TRUE(Session().linkLost());
    auto* status = mainWindow()->findChild<QLabel*>("MAIN_CONNECTION");
    ASSERT_NE(status, nullptr);
    EXPECT_FALSE(status->text().startsWith("Connected")) << status->text().toStdString();
    // isVisibleTo checks visibility relative to the main window, so it works even though the
    // offscreen window is never shown.
    EXPECT_TRUE(mainWindow()->findChild<QWidget*>("MAIN_RECONNECT")->isVisibleTo(mainWindow()));
}

}  // namespace
