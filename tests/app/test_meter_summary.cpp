// The meter at a glance in the main window: each setting of the model shown,
// the link and its state, shown afresh on the session's signals, and the
// buttons that run the menu's own entries.

#include <QAction>
#include <QLabel>
#include <QPushButton>

#include "app/core/measurement_session.h"
#include "app/ui/main_window.h"
#include "shell_fixture.h"

using namespace dlv;

namespace {

// Before each test the fixture opens the main panels and sets DLV7418_COM2. The link text is
// expected to show that value in parentheses after "COM2". The variable is unset again before the
// base teardown.
class MeterSummaryTest : public dlvtest::ShellFixture {
  protected:
    void SetUp() override {
        ShellFixture::SetUp();
        // The summary labels are looked up by object name in the main window, so its panels are
        // shown first.
        view->showMainPanels();
        ::setenv("DLV7418_COM2", "/dev/ttyACM0", 1);
    }
    // The variable is cleared before the base teardown, so later tests do not see the COM2 path.
    void TearDown() override {
        ::unsetenv("DLV7418_COM2");
        ShellFixture::TearDown();
    }
    // Returns the text of the named label, or an empty string when no such label exists, so a
    // missing control shows up as a failed comparison.
    QString shown(const char* name) const {
        const auto* label = dlvtest::control<QLabel>(mainWindow(), name);
        return label == nullptr ? QString() : label->text();
    }
};

TEST_F(MeterSummaryTest, ShowsEachSettingOfTheModel) {
    DeviceConfig& config = App().config;
    // Each case names itself for the trace, changes the shared config and gives the label to read
    // with the text it should show.
    struct Case {
        const char* name;
        std::function<void(DeviceConfig&)> set;
        const char* label;
        QString expected;
    };
    const Case cases[] = {
        {"automatic range with its limits",
         [](DeviceConfig& c) {
             // Range 0 with a low of 2 and a high of 6 is expected to read as automatic with its
             // limits, "2 Ω to 20 kΩ".
             c.measurement.range = 0;
             c.measurement.autoRangeLow = 2;
             c.measurement.autoRangeHigh = 6;
         },
         "SUMMARY_RANGE", QString::fromUtf8("Automatic (2 \u03A9 to 20 k\u03A9)")},
        {"manual range", [](DeviceConfig& c) { c.measurement.range = 1; }, "SUMMARY_RANGE",
         QString::fromUtf8("200 m\u03A9")},
        {"math OHM", [](DeviceConfig& c) { c.measurement.mathExpression = 0; }, "SUMMARY_MATH",
         "resistance (OHM)"},
        {"math DELTA with its reference",
         [](DeviceConfig& c) {
             // A reference of 1500.0 is expected in kilo-ohms with four decimals, "1.5000 kOhm".
             c.measurement.mathExpression = 1;
             c.measurement.referenceValue = 1500.0;
         },
         "SUMMARY_MATH", "delta to 1.5000 kOhm (DELTA)"},
        {"math LIMIT", [](DeviceConfig& c) { c.measurement.mathExpression = 2; }, "SUMMARY_MATH",
         "limit evaluation (LIMIT)"},
        {"comparator off", [](DeviceConfig& c) { c.limits.limitCheckOn = 0; }, "SUMMARY_COMPARATOR",
         "off"},
        {"comparator with two limits",
         [](DeviceConfig& c) {
             // With a count of 2, only the low and high limits appear in the text.
             c.limits.limitCheckOn = 1;
             c.limits.limitCount = 2;
             c.limits.lowLimit = 10.0;
             c.limits.highLimit = 12.5;
         },
         "SUMMARY_COMPARATOR", "on, 2 limits: 10.00 Ohm < 12.50 Ohm"},
        {"comparator with four limits",
         [](DeviceConfig& c) {
             // With a count of 4, the limits are listed as under, low, high, over, joined by "<".
             c.limits.limitCheckOn = 1;
             c.limits.limitCount = 4;
             c.limits.underLimit = 9.0;
             c.limits.lowLimit = 10.0;
             c.limits.highLimit = 12.5;
             c.limits.overLimit = 15.0;
         },
         "SUMMARY_COMPARATOR", "on, 4 limits: 9.0000 Ohm < 10.00 Ohm < 12.50 Ohm < 15.00 Ohm"},
        {"data logger on with its block",
         [](DeviceConfig& c) {
             // The logger text takes the block number, the name stored at that index of blockName
             // and the count text as given.
             c.logger.loggerOn = 1;
             c.logger.selectedBlock = 3;
             c.logger.blockName[3] = "Batch 7";
             c.logger.countText = "12(500)";
         },
         "SUMMARY_LOGGER", "on, block 3 \"Batch 7\", 12(500) values"},
        {"data logger off", [](DeviceConfig& c) { c.logger = LoggerSettings{}; }, "SUMMARY_LOGGER",
         "off, block 0"},
        {"temperature compensation off", [](DeviceConfig& c) { c.tempComp.tcOn = 0; },
         "SUMMARY_TEMP_COMP", "off"},
        {"temperature compensation, manual temperature",
         [](DeviceConfig& c) {
             // Sensor 0 shows "manual temperature" and appends the manual temperature. Sensor 1,
             // in the next case, shows PT100 without a temperature.
             c.tempComp.tcOn = 1;
             c.tempComp.sensor = 0;
             c.tempComp.referenceTemperature = 20.0;
             c.tempComp.selectedCoefficient = 4;
             c.tempComp.manualTemperature = 23.5;
         },
         "SUMMARY_TEMP_COMP",
         QString::fromUtf8(
             "on, manual temperature, reference 20.0 \u00B0C, coefficient 4, 23.5 \u00B0C")},
        {"temperature compensation, PT100",
         [](DeviceConfig& c) {
             c.tempComp.tcOn = 1;
             c.tempComp.sensor = 1;
             c.tempComp.referenceTemperature = 25.0;
             c.tempComp.selectedCoefficient = 1;
         },
         "SUMMARY_TEMP_COMP",
         QString::fromUtf8("on, PT100, reference 25.0 \u00B0C, coefficient 1")},
    };
    // Every case changes the same config without a reset, so each setup only touches the fields it
    // needs and the rest carry over from earlier cases.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.set(config);
        // The labels are expected to refresh on this signal, so it is announced after every change
        // and before the label is read.
        Session().announceModelReplaced();
        EXPECT_EQ(shown(c.label).toStdString(), c.expected.toStdString());
    }
}

TEST_F(MeterSummaryTest, ShowsTheMeterAndItsLinkAsTheyChange) {
    // Before any connection, the summary shows placeholders.
    EXPECT_EQ(shown("SUMMARY_IDENTIFICATION"), "not identified");
    EXPECT_EQ(shown("SUMMARY_LINK_STATE"), "not connected");
    EXPECT_EQ(shown("SUMMARY_LAST_VALUE"), "-");

    // Interface, session and identity are set directly, and the refresh is called by hand in place
    // of a real connection.
    App().interface = rs232At(2, 19200);
    App().session = 1;
    App().config.identity.idn1 = "HALVORN";
    App().config.identity.idn2 = "Type 7418";
    App().config.identity.idn3 = "SN0815";
    mainWindow()->refreshConnectionText();  // as after a connection
    // The identification is the three idn fields joined by ", ".
    EXPECT_EQ(shown("SUMMARY_IDENTIFICATION"), "HALVORN, Type 7418, SN0815");
    EXPECT_EQ(shown("SUMMARY_LINK"), "RS-232, COM2 (/dev/ttyACM0), 19200 baud");
    EXPECT_EQ(shown("SUMMARY_LINK_STATE"), "connected");

    // Measuring adds to the link state and is switched off again, so later steps see the plain
    // connected state.
    Session().setMeasuring(true);
    EXPECT_EQ(shown("SUMMARY_LINK_STATE"), "connected, measuring");
    Session().setMeasuring(false);

    // The GPIB text shows the primary address and, in parentheses, DLV7418_GPIB. That variable is
    // set before the refresh and unset after it.
    App().interface = gpibAt(7);
    ::setenv("DLV7418_GPIB", "prologix://127.0.0.1:1234", 1);
    mainWindow()->refreshConnectionText();
    EXPECT_EQ(shown("SUMMARY_LINK"), "GPIB, primary address 7 (prologix://127.0.0.1:1234)");
    ::unsetenv("DLV7418_GPIB");
    // The session is set back to 0 so the test ends disconnected.
    App().session = 0;
}

TEST_F(MeterSummaryTest, ButtonsRunTheMenuEntriesAndAreDimmedWithThem) {
    // Store configuration asks for the file to store into.
    dlvtest::click(mainWindow(), "SUMMARY_STORE_CONFIG");
    // The platform stub records each dialog it is asked to show, and the click must produce
    // exactly one, a file-save dialog.
    ASSERT_EQ(platform.shown.size(), 1u);
    EXPECT_EQ(platform.shown[0].kind, "file-save");

    auto enabled = [this](const char* name) {
        return dlvtest::control<QPushButton>(mainWindow(), name)->isEnabled();
    };
    EXPECT_TRUE(enabled("SUMMARY_INTERACTIVE"));
    EXPECT_TRUE(enabled("SUMMARY_LOGGER_READOUT"));
    // With the interactive panel open and measuring on, both buttons and the store button are
    // expected to be dimmed. The two flags are then cleared in reverse order before checking that
    // the buttons are enabled again.
    Session().setInteractivePanelOpen(true);
    Session().setMeasuring(true);
    EXPECT_FALSE(enabled("SUMMARY_INTERACTIVE"));
    EXPECT_FALSE(enabled("SUMMARY_LOGGER_READOUT"));
    EXPECT_FALSE(enabled("SUMMARY_STORE_CONFIG"));  // the whole Setup menu is dimmed
    Session().setMeasuring(false);
    Session().setInteractivePanelOpen(false);
    EXPECT_TRUE(enabled("SUMMARY_INTERACTIVE"));
    EXPECT_TRUE(enabled("SUMMARY_LOGGER_READOUT"));
}

}  // namespace
