// The interactive panel's device rules against a table-driven meter behind
// the real driver: what reaches the meter and the model for each entry.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "config/interactive_settings.h"
#include "counting_platform.h"
#include "table_meter.h"

namespace {

class InteractiveSettingsTest : public dlvtest::TableMeterFixture {
  protected:
    dlv::TransferContext context() { return dlv::TransferContext{ui, handle, config, estimate}; }

    dlvtest::CountingPlatform ui;
    dlv::DeviceConfig config;
    double estimate = 0.0;
};

// The temperature entries are sent only when one of them changed; a
// measuring sensor keeps the model's temperature whatever the field holds.
TEST_F(InteractiveSettingsTest, TemperatureEntriesAreSentOnlyWhenChanged) {
    struct Case {
        const char* name;
        int sensor;
        bool on;
        double reference;
        double manual;
        bool sent;
        double manualAfter;
    };
    const Case cases[] = {
        {"nothing changed", 0, true, 20.0, 23.0, false, 23.0},
        {"reference", 0, true, 21.0, 23.0, true, 23.0},
        {"manual temperature", 0, true, 20.0, 25.5, true, 25.5},
        {"switched off", 0, false, 20.0, 23.0, true, 23.0},
        {"measured temperature in the field", 1, true, 20.0, 31.2, false, 23.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        meter->lines.clear();
        ui.trace.clear();
        config.tempComp.tcOn = 1;
        config.tempComp.sensor = c.sensor;
        config.tempComp.referenceTemperature = 20.0;
        config.tempComp.manualTemperature = 23.0;
        dlv::TransferContext ctx = context();
        EXPECT_EQ(
            dlv::ApplyTempCompEntries(ctx, c.on, c.reference, c.manual),
            c.sent ? dlv::TempCompEntriesResult::Sent : dlv::TempCompEntriesResult::Unchanged);
        EXPECT_EQ(meter->lines.empty(), !c.sent);
        EXPECT_EQ(ui.trace,
                  c.sent ? std::vector<std::string>{"pause step"} : std::vector<std::string>{});
        EXPECT_EQ(config.tempComp.tcOn, c.sent && !c.on ? 0 : 1);
        EXPECT_DOUBLE_EQ(config.tempComp.referenceTemperature, c.sent ? c.reference : 20.0);
        EXPECT_DOUBLE_EQ(config.tempComp.manualTemperature, c.manualAfter);
    }
}

// The printer switch always reaches model and meter; only turning it on over
// RS-232 is to be explained.
TEST_F(InteractiveSettingsTest, PrinterSwitchIsSentAndOnOverRs232IsExplained) {
    struct Case {
        bool on;
        bool gpib;
        bool explain;
    };
    const Case cases[] = {
        {true, true, false}, {true, false, true}, {false, false, false}, {false, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.on ? "on" : "off") + (c.gpib ? " GPIB" : " RS-232"));
        meter->lines.clear();
        config.printer.printing = c.on ? 0 : 1;
        dlv::TransferContext ctx = context();
        EXPECT_EQ(
            dlv::ApplyPrinterSwitch(ctx, c.on, c.gpib),
            c.explain ? dlv::PrinterSwitchResult::SentOverRs232 : dlv::PrinterSwitchResult::Sent);
        EXPECT_EQ(config.printer.printing, c.on ? 1 : 0);
        EXPECT_FALSE(meter->lines.empty());
    }
}

}  // namespace
