// The settings panels edited as a person would: seeded random sequences of
// edits over the panel's controls (only those shown and usable at that
// moment), in any order, then OK or Cancel. After OK the model equals the
// record the edits describe (each edit with the rule it triggers) and the wire
// carries exactly what sending that record carries; after Cancel the model is
// as it was and nothing reached the meter (the comparator sends the model's
// comparator back).

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QListWidget>
#include <QSpinBox>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "app/core/reconnect.h"
#include "app/ui/panels/access_panel.h"
#include "app/ui/panels/comparator_panel.h"
#include "app/ui/panels/logconf_panel.h"
#include "app/ui/panels/measurement_panel.h"
#include "app/ui/panels/meter_printer_panel.h"
#include "app/ui/panels/panel_parts.h"
#include "app/ui/panels/print_setup_panel.h"
#include "app/ui/panels/store_activate_panel.h"
#include "app/ui/panels/store_save_panel.h"
#include "app/ui/panels/temp_comp_panel.h"
#include "app/ui/panels/user_export_panel.h"
#include "config/send_access.h"
#include "config/send_comparator.h"
#include "config/send_measurement.h"
#include "config/send_printer.h"
#include "config/send_temperature.h"
#include "config/value_text.h"
#include "hv7418/limits_logger.h"
#include "hv7418/session.h"
#include "hv7418/temperature.h"
#include "logger/block_ops.h"
#include "settings_fixture.h"

using namespace dlv;
using dlvtest::control;

namespace {

// Each panel test runs seeds 1 to 24, each once with OK and once with Cancel, so every panel sees
// 48 edit sequences. The seed and the button appear in the SCOPED_TRACE, so a failing sequence can
// be replayed on its own.
constexpr unsigned SEEDS = 24;
// Each sequence is this many edits. At every step runEdits needs at least one usable edit, or the
// sequence fails.
constexpr int EDITS = 14;

// One edit a person can make now: its control is shown and usable.
struct Edit {
    // Object name of the control the edit works on. runEdits uses it to decide whether the edit is
    // possible right now.
    const char* name;
    // Applies the edit to the panel's control and updates the expected record, which the closure
    // holds by reference. It may draw further numbers from the same generator.
    std::function<void(QWidget* panel, std::mt19937& rng)> make;
};

// A missing control counts as not usable. isVisibleTo asks whether the control would be shown
// whenever the panel is shown, so hidden parent groups also rule a control out.
bool usable(QWidget* panel, const char* name) {
    QWidget* w = control(panel, name);
    return w != nullptr && w->isVisibleTo(panel) && w->isEnabled();
}

// Both bounds are inclusive: pick(rng, 0, 3) yields 0, 1, 2 or 3. The result depends only on the
// generator's state, so the same seed gives the same draws.
int pick(std::mt19937& rng, int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(rng);
}
template <class T>
T pickOf(std::mt19937& rng, std::initializer_list<T> values) {
    // Picks one entry of the list with equal chance. The list must not be empty, because the upper
    // bound would then be -1, below the lower bound.
    return *(values.begin() + pick(rng, 0, static_cast<int>(values.size()) - 1));
}

// A choice as the user makes it: the entry becomes current, then activated.
void chooseValue(QWidget* panel, const char* name, int value) {
    // The entry is found by its item data, not by its position. chooseValue(p, "LOGCONF_BLOCK", 2)
    // therefore selects the entry carrying 2, wherever it sits in the list.
    auto* box = control<QComboBox>(panel, name);
    const int index = box->findData(value);
    // A fatal assertion here returns from chooseValue only. The edit's caller then goes on to
    // update its expected record.
    ASSERT_GE(index, 0) << name << " " << value;
    box->setCurrentIndex(index);
    // setCurrentIndex alone does not emit activated. Emitting it runs the panel's handlers for a
    // user's choice, which is where the tested rules fire.
    emit box->activated(index);
}

// The edits of one sequence are chosen from the list in any order, with repeats allowed.
void runEdits(QWidget* panel, std::mt19937& rng, const std::vector<Edit>& edits) {
    for (int i = 0; i < EDITS; ++i) {
        // The usable list is rebuilt before every step, because an earlier edit can hide or
        // disable controls, or bring others back.
        std::vector<const Edit*> now;
        for (const Edit& e : edits) {
            if (usable(panel, e.name)) now.push_back(&e);
        }
        // Every panel must leave at least one control usable after any edit. Otherwise the
        // sequence stops here.
        ASSERT_FALSE(now.empty());
        // The choice of edit takes one draw, and the edit may take more. Adding, removing or
        // reordering entries in an edit list therefore changes every later draw for that seed.
        now[static_cast<std::size_t>(pick(rng, 0, static_cast<int>(now.size()) - 1))]->make(panel,
                                                                                            rng);
    }
}

// Shared by the panel tests below, which compare what closing a panel put on the wire with what a
// direct send of the expected record puts there.
class PanelEditsTest : public dlvtest::SettingsPanelTest {
  protected:
    // What sending `send` carries on the wire, sent now to the simulator.
    template <class Group, class Send>
    std::vector<std::string> wireOf(Group group, Send send) {
        // The log is emptied first, so the returned lines are only this send's.
        sim->clearLog();
        // A fresh transfer context. The send goes to the simulator like any other, so it also
        // changes the simulated meter's state.
        TransferContext context = ProgramTransferContext();
        send(context, group);
        return wire();
    }
};

// --- measurement settings -------------------------------------------------------

MeasurementSettings measurementStart() {
    // The starting record for every measurement sequence. autoRangeLow 2 is below autoRangeHigh 6,
    // so the start already meets the rule the auto-range edits expect.
    MeasurementSettings m;
    m.range = 0;
    m.autoRangeLow = 2;
    m.autoRangeHigh = 6;
    m.load = 0;
    m.continuous = 0;
    m.averageCount = 4;
    m.averageMode = 0;
    m.resolution = 0;
    m.voltageLimit20mV = 0;
    m.nplcSetting = 3;
    m.measureSequence = 3;
    m.mathExpression = 0;
    m.referenceValue = 100.0;
    return m;
}

// The edits of PANEL_MEAS_CONFIG, each applied to the panel and, with the
// rule it triggers, to the expected record.
std::vector<Edit> measurementEdits(MeasurementSettings& e) {
    // Builds an edit for a combo box whose value is stored unchanged in one int field of the
    // record. name, bounds and member pointer are copied into the closure, and the record is held
    // by reference.
    auto choice = [&e](const char* name, int low, int high, int MeasurementSettings::*field) {
        return Edit{name, [&e, name, low, high, field](QWidget* p, std::mt19937& rng) {
                        const int v = pick(rng, low, high);
                        chooseValue(p, name, v);
                        e.*field = v;
                    }};
    };
    // Each auto-range bound is chosen from 1 to 7. The expected record then applies the panel's
    // rule: if low is no longer below high, both reset to the full span.
    auto autoRange = [&e](const char* name, int MeasurementSettings::*field) {
        return Edit{name, [&e, name, field](QWidget* p, std::mt19937& rng) {
                        const int v = pick(rng, 1, 7);
                        chooseValue(p, name, v);
                        e.*field = v;
                        // Example: low 2, high 6, the user picks high 2. Since 2 >= 2, the
                        // expected record becomes low 1, high 7. Picking high 5 instead leaves low
                        // 2, high 5.
                        if (e.autoRangeLow >= e.autoRangeHigh) {
                            e.autoRangeLow = 1;
                            e.autoRangeHigh = 7;
                        }
                    }};
    };
    return {
        choice("MEAS_CONFIG_RANGE", 0, 7, &MeasurementSettings::range),
        autoRange("MEAS_CONFIG_AUTO_RANGE_LOW", &MeasurementSettings::autoRangeLow),
        autoRange("MEAS_CONFIG_AUTO_RANGE_HIGH", &MeasurementSettings::autoRangeHigh),
        {"MEAS_CONFIG_LOAD",
         [&e](QWidget* p, std::mt19937& rng) {
             const int v = pick(rng, 0, 1);
             chooseValue(p, "MEAS_CONFIG_LOAD", v);
             e.load = v;
             // Choosing load 1 switches the 20 mV voltage limit off. Load 0 leaves it as it was.
             if (v == 1) e.voltageLimit20mV = 0;
         }},
        {"MEAS_CONFIG_VOLTAGE_LIMIT",
         [&e](QWidget* p, std::mt19937&) {
             auto* box = control<QCheckBox>(p, "MEAS_CONFIG_VOLTAGE_LIMIT");
             // The new field values are read back from the box after the toggle, so the expected
             // record follows the control's actual state.
             box->setChecked(!box->isChecked());
             e.voltageLimit20mV = box->isChecked() ? 1 : 0;
             // Turning the limit on sets range 1 and load 0. Turning it off sets range 0 and
             // leaves load as it was.
             e.range = e.voltageLimit20mV ? 1 : 0;
             if (e.voltageLimit20mV) e.load = 0;
         }},
        {"MEAS_CONFIG_CONTINUOUS",
         [&e](QWidget* p, std::mt19937&) {
             auto* box = control<QCheckBox>(p, "MEAS_CONFIG_CONTINUOUS");
             box->setChecked(!box->isChecked());
             e.continuous = box->isChecked() ? 1 : 0;
         }},
        {"MEAS_CONFIG_AVERAGE_COUNT",
         [&e](QWidget* p, std::mt19937& rng) {
             // The expected value is drawn first and then written to the spin box.
             e.averageCount = pick(rng, 0, 100);
             control<QSpinBox>(p, "MEAS_CONFIG_AVERAGE_COUNT")->setValue(e.averageCount);
         }},
        choice("MEAS_CONFIG_AVERAGE_MODE", 0, 1, &MeasurementSettings::averageMode),
        choice("MEAS_CONFIG_NPLC", 0, 3, &MeasurementSettings::nplcSetting),
        choice("MEAS_CONFIG_SEQUENCE", 0, 3, &MeasurementSettings::measureSequence),
        choice("MEAS_CONFIG_MATH", 0, 2, &MeasurementSettings::mathExpression),
        {"MEAS_CONFIG_REFERENCE",
         [&e](QWidget* p, std::mt19937& rng) {
             // All four values are exact binary fractions (4711.125 is 4711 + 1/8). Exact
             // comparison of the record's doubles therefore holds.
             e.referenceValue = pickOf(rng, {0.5, 12.25, 1000.0, 4711.125});
             control<QDoubleSpinBox>(p, "MEAS_CONFIG_REFERENCE")->setValue(e.referenceValue);
         }},
        choice("MEAS_CONFIG_RESOLUTION", 0, 1, &MeasurementSettings::resolution),
    };
}

TEST_F(PanelEditsTest, MeasurementPanelKeepsEveryEditInAnyOrder) {
    for (unsigned seed = 1; seed <= SEEDS; ++seed) {
        for (const bool ok : {true, false}) {
            SCOPED_TRACE(testing::Message() << "seed " << seed << (ok ? " OK" : " Cancel"));
            // The model is reset for every seed and button, so no sequence depends on the one
            // before.
            App().config.measurement = measurementStart();
            const MeasurementSettings before = App().config.measurement;
            MeasurementSettings expected = before;
            // The edits hold expected by reference, so expected must stay alive while the edits
            // run inside the panel callback.
            const std::vector<Edit> edits = measurementEdits(expected);
            // OK and Cancel use the same seed, so both run the same sequence of edits and differ
            // only in the closing button.
            std::mt19937 rng(seed);
            bool stayedOpen = false;
            platform.shown.clear();
            // The callback is set before the panel opens, and its results are read after
            // OpenMeasurementPanel returns.
            whenPanel([&](QWidget* p) {
                runEdits(p, rng, edits);
                // Emptied after the edits, so sent holds only what the closing clicks produced.
                sim->clearLog();
                dlvtest::click(p, ok ? "MEAS_CONFIG_OK" : "MEAS_CONFIG_CANCEL");
                stayedOpen = stillOpen(p);
                // A refused OK leaves the panel up. Cancel closes it before the results are read,
                // and its traffic stays in the log.
                if (stayedOpen) dlvtest::click(p, "MEAS_CONFIG_CANCEL");
            });
            OpenMeasurementPanel(nullptr);
            const std::vector<std::string> sent = wire();

            // MeasurementRefusal decides from the expected record alone: null means the panel
            // accepts it.
            const bool refused = MeasurementRefusal(expected) != nullptr;
            if (!ok || refused) {
                // After Cancel the panel closed (false). After a refused OK it stayed open (true).
                // So the flag must equal ok in both cases.
                EXPECT_EQ(stayedOpen, ok) << "OK with a refused combination stays open";
                // Covers the refused OK and the Cancel that followed it: neither may put anything
                // on the wire.
                EXPECT_TRUE(sent.empty()) << sent.front();
                EXPECT_EQ(App().config.measurement, before);
                continue;
            }
            EXPECT_FALSE(stayedOpen);
            EXPECT_EQ(App().config.measurement, expected);
            // wireOf sends the expected record only after the panel has closed, so the two lists
            // come from separate sends.
            EXPECT_EQ(sent, wireOf(expected, SendMeasurementSettings));
        }
    }
}

// --- temperature compensation ------------------------------------------------------

std::vector<Edit> temperatureEdits(TempCompSettings& e) {
    // Builds an edit for a spin box holding a double. field is a callable returning a reference
    // into the record, so it can reach array elements and the sensor-dependent scaling. The values
    // are copied into a vector because the list's storage does not outlive this call.
    auto real = [&e](const char* name, std::initializer_list<double> values, auto field) {
        std::vector<double> choices(values);
        return Edit{name, [&e, name, choices, field](QWidget* p, std::mt19937& rng) {
                        const double v = choices[static_cast<std::size_t>(
                            pick(rng, 0, static_cast<int>(choices.size()) - 1))];
                        control<QDoubleSpinBox>(p, name)->setValue(v);
                        field(e) = v;
                    }};
    };
    // Returns the voltage scaling for the voltage sensor and the current scaling for every other
    // sensor. It is evaluated when the edit runs, so signal and value edits land on the array of
    // the sensor selected at that moment.
    auto scaling = [](TempCompSettings& t) -> std::array<double, 4>& {
        return t.sensor == hv7418::TEMP_SOURCE_VOLTAGE ? t.voltageScaling : t.currentScaling;
    };
    return {
        {"TEMP_COMP_ON",
         [&e](QWidget* p, std::mt19937&) {
             auto* box = control<QCheckBox>(p, "TEMP_COMP_ON");
             box->setChecked(!box->isChecked());
             e.tcOn = box->isChecked() ? 1 : 0;
         }},
        {"TEMP_COMP_SENSOR",
         [&e](QWidget* p, std::mt19937& rng) {
             // The sensor is set by combo position, not by item data: sensor 2 is entry 2.
             e.sensor = pick(rng, 0, 3);
             auto* box = control<QComboBox>(p, "TEMP_COMP_SENSOR");
             box->setCurrentIndex(e.sensor);
             emit box->activated(e.sensor);
         }},
        {"TEMP_COMP_COEFFICIENTS",
         [&e](QWidget* p, std::mt19937& rng) {
             // Coefficients are numbered from 1 and list rows from 0, so coefficient 3 is row 2.
             e.selectedCoefficient = pick(rng, 1, TEMP_COEFFICIENTS);
             control<QListWidget>(p, "TEMP_COMP_COEFFICIENTS")
                 ->setCurrentRow(e.selectedCoefficient - 1);
         }},
        real("TEMP_COMP_REFERENCE", {-10.5, 0.0, 25.25},
             [](TempCompSettings& t) -> double& { return t.referenceTemperature; }),
        real("TEMP_COMP_MANUAL", {18.0, 23.75, 40.5},
             [](TempCompSettings& t) -> double& { return t.manualTemperature; }),
        real("TEMP_COMP_PT100_1", {0.25, 1.5},
             [](TempCompSettings& t) -> double& { return t.pt100Scaling[0]; }),
        real("TEMP_COMP_PT100_2", {0.75, 2.0},
             [](TempCompSettings& t) -> double& { return t.pt100Scaling[1]; }),
        real("TEMP_COMP_PT100_3", {0.003, 0.004},
             [](TempCompSettings& t) -> double& { return t.pt100Scaling[2]; }),
        real("TEMP_COMP_SIGNAL_1", {1.25, 4.5},
             [scaling](TempCompSettings& t) -> double& { return scaling(t)[0]; }),
        real("TEMP_COMP_SIGNAL_2", {6.0, 9.5},
             [scaling](TempCompSettings& t) -> double& { return scaling(t)[1]; }),
        real("TEMP_COMP_VALUE_1", {-20.5, 0.0},
             [scaling](TempCompSettings& t) -> double& { return scaling(t)[2]; }),
        real("TEMP_COMP_VALUE_2", {100.0, 250.25},
             [scaling](TempCompSettings& t) -> double& { return scaling(t)[3]; }),
    };
}

TEST_F(PanelEditsTest, TemperaturePanelKeepsEveryEditInAnyOrderAndCancelKeepsTheModel) {
    for (unsigned seed = 1; seed <= SEEDS; ++seed) {
        for (const bool ok : {true, false}) {
            SCOPED_TRACE(testing::Message() << "seed " << seed << (ok ? " OK" : " Cancel"));
            TempCompSettings& tc = App().config.tempComp;
            tc.tcOn = 0;
            // seed % 4 makes the seeds start on each of the four sensors in turn.
            tc.sensor = static_cast<int>(seed % 4);
            tc.referenceTemperature = 20.0;
            tc.manualTemperature = 22.0;
            tc.selectedCoefficient = 3;
            // Coefficients are indexed from 1. Each gets a distinct value (3901, 3902, …), so a
            // coefficient stored in the wrong slot shows up as a mismatch.
            for (int n = 1; n <= TEMP_COEFFICIENTS; ++n) tc.coefficient[n] = 3900 + n;
            tc.pt100Scaling = {0.5, 1.0, 0.002};
            tc.voltageScaling = {0.5, 9.5, -100.0, 300.0};
            tc.currentScaling = {4.0, 20.0, -50.0, 150.0};
            const TempCompSettings before = tc;
            TempCompSettings expected = before;
            const std::vector<Edit> edits = temperatureEdits(expected);
            std::mt19937 rng(seed);
            whenPanel([&](QWidget* p) {
                runEdits(p, rng, edits);
                // Emptied after the edits, so sent holds only what OK or Cancel produced.
                sim->clearLog();
                dlvtest::click(p, ok ? "TEMP_COMP_OK" : "TEMP_COMP_CANCEL");
            });
            OpenTempCompPanel(nullptr);
            const std::vector<std::string> sent = wire();
            // Cancel must leave the model exactly as it was and put nothing on the wire.
            if (!ok) {
                EXPECT_TRUE(sent.empty()) << sent.front();
                EXPECT_EQ(App().config.tempComp, before);
                continue;
            }
            EXPECT_EQ(App().config.tempComp, expected);
            EXPECT_EQ(sent, wireOf(expected, SendTempCompSettings));
        }
    }
}

// --- data-logger configuration -------------------------------------------------------

constexpr int LOGGER_TEST_BLOCKS = 4;  // the blocks the edits select

// The logger settings the configuration panel changes: state, selected
// block, the filter of each block the edits reach.
struct LoggerEdited {
    // Mirrors the model's logger state flag.
    int loggerOn = 0;
    // The block the filter edits apply to. Each filter edit writes into the array at this index.
    int selectedBlock = 0;
    // Values are stored as doubles so the integer parameters and delta share one array.
    std::array<std::array<double, 6>, LOGGER_TEST_BLOCKS> filter{};  // type, n, h, min, s, delta
    // The defaulted comparison compares every double exactly, so only values that survive the
    // round trip unchanged can be used.
    bool operator==(const LoggerEdited&) const = default;
};

// Copies the edited part of the model into the comparable form, blocks 0 to 3 only.
LoggerEdited loggerEdited(const LoggerSettings& l) {
    LoggerEdited e;
    e.loggerOn = l.loggerOn;
    e.selectedBlock = l.selectedBlock;
    for (std::size_t b = 0; b < LOGGER_TEST_BLOCKS; ++b) {
        e.filter[b] = {double(l.filterType[b]),         double(l.filterXval[b]),
                       double(l.filterYtimeHours[b]),   double(l.filterYtimeMinutes[b]),
                       double(l.filterYtimeSeconds[b]), l.filterDelta[b]};
    }
    return e;
}

// What the meter holds of them: the parameters of each block's own type only.
LoggerEdited meterHolds(const LoggerEdited& shape) {
    // Reads the meter back through a fresh transfer context. Each read must return 0.
    TransferContext c = ProgramTransferContext();
    LoggerEdited m;
    EXPECT_EQ(hv7418::Meter_GetLoggerState(c.handle, m.loggerOn), 0);
    EXPECT_EQ(hv7418::Meter_GetSelectedLoggerBlock(c.handle, m.selectedBlock), 0);
    for (int b = 0; b < LOGGER_TEST_BLOCKS; ++b) {
        // type starts at -1, so a failed read cannot pass for a valid filter type.
        int type = -1, n = 0, h = 0, min = 0, s = 0;
        double delta = 0;
        EXPECT_EQ(hv7418::Meter_GetLoggerFilter(c.handle, b, type, n, h, min, s, delta), 0);
        auto& f = m.filter[static_cast<std::size_t>(b)];
        const auto& want = shape.filter[static_cast<std::size_t>(b)];
        // Parameters the meter's type does not use are copied from shape, so they always match.
        // Example: for a time filter only h, min and s come from the meter, and n and delta are
        // taken from shape.
        f = want;  // parameters the type does not use are not compared
        f[0] = type;
        if (type == hv7418::FILTER_EVERY_N) f[1] = n;
        if (type == hv7418::FILTER_TIME) f[2] = h, f[3] = min, f[4] = s;
        if (type == hv7418::FILTER_DELTA) f[5] = delta;
    }
    return m;
}

std::vector<Edit> loggerEdits(LoggerEdited& e) {
    // Builds an edit for an integer filter parameter. field is its index in the filter array (1
    // for n up to 4 for s), and the value goes to whichever block is selected when the edit runs.
    auto number = [&e](const char* name, std::size_t field, std::initializer_list<int> values) {
        std::vector<int> choices(values);
        return Edit{name, [&e, name, field, choices](QWidget* p, std::mt19937& rng) {
                        const int v = choices[static_cast<std::size_t>(
                            pick(rng, 0, static_cast<int>(choices.size()) - 1))];
                        control<QSpinBox>(p, name)->setValue(v);
                        e.filter[static_cast<std::size_t>(e.selectedBlock)][field] = v;
                    }};
    };
    return {
        {"LOGCONF_LOGGER_ON",
         [&e](QWidget* p, std::mt19937&) {
             // click() toggles the box and emits clicked, as a mouse click would. The expected
             // state then flips between 0 and 1.
             control<QCheckBox>(p, "LOGCONF_LOGGER_ON")->click();
             e.loggerOn = 1 - e.loggerOn;
         }},
        {"LOGCONF_BLOCK",
         [&e](QWidget* p, std::mt19937& rng) {
             // Blocks 0 to 3, the ones loggerEdited and meterHolds compare.
             e.selectedBlock = pick(rng, 0, LOGGER_TEST_BLOCKS - 1);
             chooseValue(p, "LOGCONF_BLOCK", e.selectedBlock);
         }},
        {"LOGCONF_FILTER",
         [&e](QWidget* p, std::mt19937& rng) {
             // Six filter types, 0 to 5, the same range the test's setup draws from.
             const int type = pick(rng, 0, 5);
             chooseValue(p, "LOGCONF_FILTER", type);
             e.filter[static_cast<std::size_t>(e.selectedBlock)][0] = type;
         }},
        number("LOGCONF_XVAL", 1, {2, 25, 500}),
        number("LOGCONF_YTIME_HOURS", 2, {0, 7, 99}),
        number("LOGCONF_YTIME_MINUTES", 3, {0, 30, 59}),
        number("LOGCONF_YTIME_SECONDS", 4, {5, 45}),
        {"LOGCONF_DELTA",
         [&e](QWidget* p, std::mt19937& rng) {
             // Exact binary fractions, so the delta survives the round trip through the meter.
             const double v = pickOf(rng, {0.5, 12.25, 1500.0});
             control<QDoubleSpinBox>(p, "LOGCONF_DELTA")->setValue(v);
             e.filter[static_cast<std::size_t>(e.selectedBlock)][5] = v;
         }},
    };
}

// The panel drives the meter while open: after Close the model and the meter
// hold every edit; after Cancel both are as they were at the opening.
TEST_F(PanelEditsTest, LoggerPanelKeepsEveryEditInAnyOrderAndCancelPutsTheOpeningBack) {
    for (unsigned seed = 1; seed <= SEEDS; ++seed) {
        for (const bool ok : {true, false}) {
            SCOPED_TRACE(testing::Message() << "seed " << seed << (ok ? " Close" : " Cancel"));
            LoggerSettings& l = App().config.logger;
            // Odd seeds start with the logger on, even seeds with it off.
            l.loggerOn = static_cast<int>(seed % 2);
            l.selectedBlock = 0;
            for (std::size_t b = 0; b < LOGGER_TEST_BLOCKS; ++b) {
                // The blocks start with different types. Seed 1 gives types 1, 2, 3, 4 for blocks
                // 0 to 3, and seed 5 gives 5, 0, 1, 2.
                l.filterType[b] = static_cast<int>((seed + b) % 6);
                l.filterXval[b] = 10;
                l.filterYtimeHours[b] = 1;
                l.filterYtimeMinutes[b] = 2;
                l.filterYtimeSeconds[b] = 3;
                l.filterDelta[b] = 0.25;
            }
            {  // the meter starts as the model says
                TransferContext c = ProgramTransferContext();
                // The meter is programmed with the model's filters and state, so
                // meterHolds(before) equals before when the panel opens.
                for (int b = 0; b < LOGGER_TEST_BLOCKS; ++b) ASSERT_EQ(SendBlockFilter(c, b), 0);
                ASSERT_EQ(SendLoggerState(c), 0);
                std::string noName;
                ASSERT_EQ(hv7418::Meter_SelectLoggerBlock(c.handle, 0, 0, noName), 0);
            }
            const LoggerEdited before = loggerEdited(l);
            LoggerEdited expected = before;
            const std::vector<Edit> edits = loggerEdits(expected);
            std::mt19937 rng(seed);
            // No log is emptied here. This panel is checked by reading the meter's state back, not
            // by the wire.
            whenPanel([&](QWidget* p) {
                runEdits(p, rng, edits);
                dlvtest::click(p, ok ? "LOGCONF_CLOSE" : "LOGCONF_CANCEL");
            });
            OpenLogConfPanel(nullptr);
            // After Close the model and the meter must hold the edits. After Cancel both must be
            // back at the opening values.
            const LoggerEdited want = ok ? expected : before;
            EXPECT_EQ(loggerEdited(App().config.logger), want);
            // want also supplies the parameters each block's type does not use, so only values the
            // meter keeps are compared.
            EXPECT_EQ(meterHolds(want), want);
            // No message may appear in either case.
            EXPECT_TRUE(platform.ofKind("message").empty()) << platform.ofKind("message")[0].text;
        }
    }
}

// --- comparator -------------------------------------------------------------------

// Cancel sends the model's limits back only when the meter was changed while
// the panel was open (a count switch goes out at once); otherwise it sends
// nothing.
TEST_F(PanelEditsTest, ComparatorPanelKeepsEveryEditInAnyOrderAndCancelSendsTheModelBack) {
    // Set once for all seeds, so every limit below is taken in ohms.
    App().config.measurement.range = 4;  // limits in ohms
    for (unsigned seed = 1; seed <= SEEDS; ++seed) {
        for (const bool ok : {true, false}) {
            SCOPED_TRACE(testing::Message() << "seed " << seed << (ok ? " OK" : " Cancel"));
            LimitSettings& lim = App().config.limits;
            lim.limitCheckOn = 0;
            // Even seeds start with four limits, odd seeds with two.
            lim.limitCount = seed % 2 == 0 ? 4 : 2;
            lim.limitRel = 0;
            lim.limitFault = 0;
            // The start is in order, 10 < 20 < 30 < 40.
            lim.underLimit = 10.0;
            lim.lowLimit = 20.0;
            lim.highLimit = 30.0;
            lim.overLimit = 40.0;
            {
                TransferContext context = ProgramTransferContext();
                // The meter is given the model's limits, so it matches the model when the panel
                // opens.
                SendComparatorSettings(context, lim);
            }
            const LimitSettings before = lim;
            LimitSettings expected = before;
            // Stays false unless a count edit changed the count from the opening value. It decides
            // what Cancel must send.
            bool countSwitched = false;
            // Limit values from 5 to 45 in steps of 10. Random picks often break the order, for
            // example under 45 above low 20.
            auto limit = [&expected](const char* name, double LimitSettings::*field) {
                return Edit{name, [&expected, name, field](QWidget* p, std::mt19937& rng) {
                                const double v = pickOf(rng, {5.0, 15.0, 25.0, 35.0, 45.0});
                                control<QDoubleSpinBox>(p, name)->setValue(v);
                                expected.*field = v;
                            }};
            };
            // Flips the box and sets the field from its new state.
            auto toggle = [&expected](const char* name, int LimitSettings::*field) {
                return Edit{name, [&expected, name, field](QWidget* p, std::mt19937&) {
                                auto* box = control<QCheckBox>(p, name);
                                box->setChecked(!box->isChecked());
                                expected.*field = box->isChecked() ? 1 : 0;
                            }};
            };
            const std::vector<Edit> edits = {
                toggle("COMPARATOR_ON", &LimitSettings::limitCheckOn),
                toggle("COMPARATOR_REL", &LimitSettings::limitRel),
                {"COMPARATOR_FAULT",
                 [&expected](QWidget* p, std::mt19937& rng) {
                     expected.limitFault = pick(rng, 0, 1);
                     chooseValue(p, "COMPARATOR_FAULT", expected.limitFault);
                 }},
                {"COMPARATOR_COUNT",
                 [&expected, &countSwitched, &before](QWidget* p, std::mt19937& rng) {
                     // The meter's limits for the count come into the panel.
                     expected.limitCount = pickOf(rng, {2, 4});
                     // Once true it stays true. A switch 2 → 4 → 2 still counts, because the meter
                     // was already changed.
                     countSwitched = countSwitched || expected.limitCount != before.limitCount;
                     chooseValue(p, "COMPARATOR_COUNT", expected.limitCount);
                     // The expected limits are read from the spin boxes after the switch, because
                     // the panel loads the meter's limits for the chosen count. With count 2,
                     // under and over keep their earlier expected values.
                     const auto shown = [p](const char* name) {
                         return control<QDoubleSpinBox>(p, name)->value();
                     };
                     expected.lowLimit = shown("COMPARATOR_LOW");
                     expected.highLimit = shown("COMPARATOR_HIGH");
                     if (expected.limitCount == 4) {
                         expected.underLimit = shown("COMPARATOR_UNDER");
                         expected.overLimit = shown("COMPARATOR_OVER");
                     }
                 }},
                limit("COMPARATOR_OVER", &LimitSettings::overLimit),
                limit("COMPARATOR_HIGH", &LimitSettings::highLimit),
                limit("COMPARATOR_LOW", &LimitSettings::lowLimit),
                limit("COMPARATOR_UNDER", &LimitSettings::underLimit),
            };
            std::mt19937 rng(seed);
            bool stayedOpen = false;
            whenPanel([&](QWidget* p) {
                runEdits(p, rng, edits);
                // Seeds not divisible by 3 (16 of the 24) overwrite all four limits with ordered
                // values, even when the count is 2. Seeds 3, 6, …, 24 keep their random limits,
                // which may be out of order.
                if (seed % 3 != 0) {  // most sequences end with limits in order
                    const double ordered[] = {11.0, 22.0, 33.0, 44.0};
                    const char* names[] = {"COMPARATOR_UNDER", "COMPARATOR_LOW", "COMPARATOR_HIGH",
                                           "COMPARATOR_OVER"};
                    for (int i = 0; i < 4; ++i)
                        control<QDoubleSpinBox>(p, names[i])->setValue(ordered[i]);
                    expected.underLimit = 11.0;
                    expected.lowLimit = 22.0;
                    expected.highLimit = 33.0;
                    expected.overLimit = 44.0;
                }
                // Emptied after the edits, so traffic from count switches while editing is not
                // counted.
                sim->clearLog();
                dlvtest::click(p, ok ? "COMPARATOR_OK" : "COMPARATOR_CANCEL");
                stayedOpen = stillOpen(p);
                if (stayedOpen) {
                    // The refused OK's traffic is dropped, so sent holds only what the following
                    // Cancel sent.
                    sim->clearLog();
                    dlvtest::click(p, "COMPARATOR_CANCEL");
                }
            });
            OpenComparatorPanel(nullptr);
            const std::vector<std::string> sent = wire();
            // The counters are the meter's, read while the panel was open.
            expected.classCount1 = lim.classCount1;
            expected.classCount2 = lim.classCount2;
            expected.classCount3 = lim.classCount3;
            expected.classCount4 = lim.classCount4;
            expected.classCount5 = lim.classCount5;
            LimitSettings unchanged = before;
            unchanged.classCount1 = lim.classCount1;
            unchanged.classCount2 = lim.classCount2;
            unchanged.classCount3 = lim.classCount3;
            unchanged.classCount4 = lim.classCount4;
            unchanged.classCount5 = lim.classCount5;

            // Four limits must rise strictly. Two limits only need low below high. Example: count
            // 4 with 11, 22, 33, 44 is in order, while count 2 with low 25, high 15 is not.
            const bool inOrder = expected.limitCount == 4
                                     ? expected.underLimit < expected.lowLimit &&
                                           expected.lowLimit < expected.highLimit &&
                                           expected.highLimit < expected.overLimit
                                     : expected.lowLimit < expected.highLimit;
            if (!ok || !inOrder) {
                // After Cancel the panel closed. After an OK with limits out of order it stayed
                // open until the extra Cancel.
                EXPECT_EQ(stayedOpen, ok) << "OK with limits out of order stays open";
                EXPECT_EQ(lim, unchanged);
                // With a count switch, Cancel must send exactly what RestoreComparator sends for
                // the opening record. Without one it must send nothing.
                EXPECT_EQ(sent, countSwitched ? wireOf(before, RestoreComparator)
                                              : std::vector<std::string>{});
                continue;
            }
            // Applied to expected before it is compared with the model and sent.
            FormatLimitTexts(expected);
            EXPECT_FALSE(stayedOpen);
            EXPECT_EQ(lim, expected);
            EXPECT_EQ(sent, wireOf(expected, SendComparatorSettings));
        }
    }
}

// --- a meter that does not answer ---------------------------------------------------

// --- front-panel access and the meter's printer ----------------------------------

// A switch of the panel flipped as a person clicks it, with the field it edits.
template <class Group>
Edit toggleOf(Group& expected, const char* name, int Group::*field) {
    // The click toggles the box as a user would. The expected field flips between 0 and 1, so the
    // model's starting value must match the box's starting state.
    return Edit{name, [&expected, name, field](QWidget* p, std::mt19937&) {
                    control<QCheckBox>(p, name)->click();
                    expected.*field = 1 - expected.*field;
                }};
}

TEST_F(PanelEditsTest, AccessPanelKeepsEveryEditInAnyOrderAndCancelKeepsTheModel) {
    for (unsigned seed = 1; seed <= SEEDS; ++seed) {
        for (const bool ok : {true, false}) {
            SCOPED_TRACE(testing::Message() << "seed " << seed << (ok ? " OK" : " Cancel"));
            AccessRights& access = App().config.access;
            int n = 0;
            for (const auto& flag : AccessFlagTable())
                access.*(flag.flag) = (seed >> (n++ % 5)) & 1;
            const AccessRights before = access;
            AccessRights expected = before;
            std::vector<Edit> edits;
            // Each Edit keeps only a const char* to its name. The names are all built here before
            // any pointer is taken and are not changed afterwards, so those pointers stay valid
            // while the edits run.
            std::vector<std::string> names;
            names.reserve(AccessFlagTable().size());
            for (const auto& flag : AccessFlagTable()) {
                // The control name is ACCESS_ followed by the upper-cased keyword with each ':'
                // turned into '_'. A keyword a:b names ACCESS_A_B.
                names.push_back("ACCESS_" +
                                QString(flag.keyword).toUpper().replace(':', '_').toStdString());
            }
            n = 0;
            // n walks the table in the same order as the names loop, so every flag gets its own
            // control name.
            for (const auto& flag : AccessFlagTable())
                edits.push_back(
                    toggleOf(expected, names[static_cast<std::size_t>(n++)].c_str(), flag.flag));
            std::mt19937 rng(seed);
            whenPanel([&](QWidget* p) {
                runEdits(p, rng, edits);
                sim->clearLog();
                dlvtest::click(p, ok ? "ACCESS_OK" : "ACCESS_CANCEL");
            });
            OpenAccessPanel(nullptr);
            const std::vector<std::string> sent = wire();
            if (!ok) {
                EXPECT_TRUE(sent.empty()) << sent.front();
                EXPECT_EQ(App().config.access, before);
                continue;
            }
            EXPECT_EQ(App().config.access, expected);
            EXPECT_EQ(sent, wireOf(expected, SendAccessSettings));
        }
    }
}

TEST_F(PanelEditsTest, PrinterPanelKeepsEveryEditInAnyOrderAndCancelKeepsTheModel) {
    for (unsigned seed = 1; seed <= SEEDS; ++seed) {
        for (const bool ok : {true, false}) {
            SCOPED_TRACE(testing::Message() << "seed " << seed << (ok ? " OK" : " Cancel"));
            MeterPrinterSettings& printer = App().config.printer;
            // Reset to a default record first, so fields not set below are the same for every
            // seed.
            printer = MeterPrinterSettings{};
            printer.printDate = static_cast<int>(seed % 2);
            printer.printLabel = 1;
            printer.labelText = "LINE1";
            printer.header = 3;
            printer.tdstMinutes = 1;
            const MeterPrinterSettings before = printer;
            MeterPrinterSettings expected = before;
            // Builds an edit for an integer spin box from a fixed set of values. The set is copied
            // into the closure because the initializer list does not outlive this call.
            auto number = [&expected](const char* name, int MeterPrinterSettings::*field,
                                      std::initializer_list<int> values) {
                std::vector<int> choices(values);
                return Edit{name, [&expected, name, field, choices](QWidget* p, std::mt19937& rng) {
                                const int v = choices[static_cast<std::size_t>(
                                    pick(rng, 0, static_cast<int>(choices.size()) - 1))];
                                control<QSpinBox>(p, name)->setValue(v);
                                expected.*field = v;
                            }};
            };
            const std::vector<Edit> edits = {
                toggleOf(expected, "METER_PRINTER_ON", &MeterPrinterSettings::printing),
                toggleOf(expected, "METER_PRINTER_DATE", &MeterPrinterSettings::printDate),
                toggleOf(expected, "METER_PRINTER_TIME", &MeterPrinterSettings::printTime),
                toggleOf(expected, "METER_PRINTER_NUMBER", &MeterPrinterSettings::printNumber),
                toggleOf(expected, "METER_PRINTER_TEMPERATURE",
                         &MeterPrinterSettings::printTemperature),
                toggleOf(expected, "METER_PRINTER_LABEL", &MeterPrinterSettings::printLabel),
                {"METER_PRINTER_LABEL_TEXT",
                 [&expected](QWidget* p, std::mt19937& rng) {
                     // The choices are string literals, so the pointer stays valid for the
                     // assignment below.
                     const char* text = pickOf(rng, {"A1", "LINE2", "Z"});
                     control<QLineEdit>(p, "METER_PRINTER_LABEL_TEXT")->setText(text);
                     expected.labelText = text;
                 }},
                number("METER_PRINTER_HEADER", &MeterPrinterSettings::header, {1, 40, 1000}),
                number("METER_PRINTER_TDST_HOURS", &MeterPrinterSettings::tdstHours, {0, 12, 99}),
                number("METER_PRINTER_TDST_MINUTES", &MeterPrinterSettings::tdstMinutes,
                       {0, 30, 59}),
                number("METER_PRINTER_TDST_SECONDS", &MeterPrinterSettings::tdstSeconds,
                       {0, 15, 59}),
            };
            std::mt19937 rng(seed);
            whenPanel([&](QWidget* p) {
                runEdits(p, rng, edits);
                // Emptied after the edits, so sent holds only what OK or Cancel produced.
                sim->clearLog();
                dlvtest::click(p, ok ? "METER_PRINTER_OK" : "METER_PRINTER_CANCEL");
            });
            OpenMeterPrinterPanel(nullptr);
            const std::vector<std::string> sent = wire();
            if (!ok) {
                EXPECT_TRUE(sent.empty()) << sent.front();
                EXPECT_EQ(App().config.printer, before);
                continue;
            }
            EXPECT_EQ(App().config.printer, expected);
            EXPECT_EQ(sent, wireOf(expected, SendMeterPrinterSettings));
        }
    }
}

// Every settings panel, over RS-232 with the cable out: OK keeps the panel
// open with one message naming the step, marks the link lost (status line,
// Reconnect), and the model keeps what it had; Cancel then sends nothing more.
TEST_F(PanelEditsTest, SilentMeterKeepsEachPanelOpenWithOneMessageAndTheLinkLost) {
    // Each case names a panel, opens it, makes one edit, and gives its OK and Cancel controls and
    // the one message OK must show.
    struct Case {
        const char* panel;
        std::function<void()> open;
        std::function<void(QWidget*)> edit;
        const char* ok;
        const char* cancel;
        const char* message;
    };
    const Case cases[] = {
        {"measurement", [] { OpenMeasurementPanel(nullptr); },
         [](QWidget* p) { control<QSpinBox>(p, "MEAS_CONFIG_AVERAGE_COUNT")->setValue(9); },
         "MEAS_CONFIG_OK", "MEAS_CONFIG_CANCEL",
         "7418-Error: Config-Measure 231 - the meter did not answer in time"},
        {"comparator", [] { OpenComparatorPanel(nullptr); },
         [](QWidget* p) { control<QDoubleSpinBox>(p, "COMPARATOR_HIGH")->setValue(35.0); },
         "COMPARATOR_OK", "COMPARATOR_CANCEL",
         "7418-Error: Config-Limit-Check 231 - the meter did not answer in time"},
        {"temperature", [] { OpenTempCompPanel(nullptr); },
         [](QWidget* p) { control<QDoubleSpinBox>(p, "TEMP_COMP_REFERENCE")->setValue(21.5); },
         "TEMP_COMP_OK", "TEMP_COMP_CANCEL",
         "7418-Error: Config-Temp-Coefficient 231 - the meter did not answer in time"},
        {"access", [] { OpenAccessPanel(nullptr); },
         [](QWidget* p) { control<QCheckBox>(p, "ACCESS_MEAS")->toggle(); }, "ACCESS_OK",
         "ACCESS_CANCEL", "7418-Error: Config-Access 231 - the meter did not answer in time"},
        {"printer", [] { OpenMeterPrinterPanel(nullptr); },
         [](QWidget* p) { control<QSpinBox>(p, "METER_PRINTER_HEADER")->setValue(7); },
         "METER_PRINTER_OK", "METER_PRINTER_CANCEL",
         "7418-Error: Config-Printer 231 - the meter did not answer in time"},
    };
    // The default session is closed and reopened on the simulator's RS-232 link, whose cable can
    // be pulled.
    hv7418::Meter_Close(App().session);
    ASSERT_EQ(sim->open(dlvtest::SimLink::Rs232, App().session), 0);
    App().interface.interfaceKind = INTERFACE_RS232;
    // A reference to the cable's faults. Setting dropped cuts the link for every later transfer
    // until it is cleared.
    auto& cable = sim->rs232().faults();
    // Range 4 and the two limits 10 < 20 give starting values that the panels accept, so OK goes
    // on to its transfer.
    App().config.measurement = measurementStart();
    App().config.measurement.range = 4;
    App().config.limits.limitCount = 2;
    App().config.limits.lowLimit = 10.0;
    App().config.limits.highLimit = 20.0;
    App().config.printer.header = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.panel);
        // The reconnector, link state, cable and message list are reset for each case, so every
        // panel starts on a working link with no messages.
        Reconnector().reset();
        Session().setLinkLost(false);
        cable.dropped = false;
        platform.shown.clear();
        const DeviceConfig before = App().config;
        bool stayedOpen = false;
        std::vector<std::string> shown;
        bool lostWhileOpen = false;
        whenPanel([&](QWidget* p) {
            c.edit(p);
            // The cable is pulled after the edit and before OK, so the first failing transfer is
            // OK's own.
            cable.dropped = true;  // the cable is out
            dlvtest::click(p, c.ok);
            stayedOpen = stillOpen(p);
            lostWhileOpen = Session().linkLost();
            // Messages are copied before Cancel, so shown holds only what OK raised.
            for (const auto& popUp : platform.shown) shown.push_back(popUp.text);
            sim->clearLog();
            dlvtest::click(p, c.cancel);
        });
        c.open();
        EXPECT_TRUE(stayedOpen);
        EXPECT_EQ(shown, std::vector<std::string>{c.message});
        EXPECT_TRUE(lostWhileOpen);
        // Still one message after Cancel, so Cancel raised none of its own.
        EXPECT_EQ(platform.shown.size(), 1u) << "Cancel said more";
        // The whole configuration is compared, not only the panel's group.
        EXPECT_EQ(App().config, before);
    }
    // The cable is plugged back in for whatever runs after this test.
    cable.dropped = false;
}

// --- keyboard -------------------------------------------------------------------

// Tab from the first control walks the whole panel and reaches OK, then
// Cancel, in every settings panel.
TEST_F(PanelEditsTest, TabWalksEachPanelThroughOkAndCancel) {
    // Each case gives the opening call, the control the walk starts from, and the two buttons
    // expected last in the walk.
    struct Case {
        std::function<void()> open;
        const char* first;
        const char* ok;
        const char* cancel;
    };
    const Case cases[] = {
        {[] { OpenMeasurementPanel(nullptr); }, "MEAS_CONFIG_RANGE", "MEAS_CONFIG_OK",
         "MEAS_CONFIG_CANCEL"},
        {[] { OpenTempCompPanel(nullptr); }, "TEMP_COMP_COEFFICIENTS", "TEMP_COMP_OK",
         "TEMP_COMP_CANCEL"},
        {[] { OpenComparatorPanel(nullptr); }, "COMPARATOR_ON", "COMPARATOR_OK",
         "COMPARATOR_CANCEL"},
        {[] { OpenAccessPanel(nullptr); }, "ACCESS_MEAS", "ACCESS_OK", "ACCESS_CANCEL"},
        {[] { OpenMeterPrinterPanel(nullptr); }, "METER_PRINTER_ON", "METER_PRINTER_OK",
         "METER_PRINTER_CANCEL"},
        {[] { OpenLogConfPanel(nullptr); }, "LOGCONF_LOGGER_ON", "LOGCONF_CLOSE", "LOGCONF_CANCEL"},
        {[] { OpenStoreSavePanel(nullptr); }, "STORE_SAVE_LIST", "STORE_SAVE_OK",
         "STORE_SAVE_CLOSE"},
        {[] { OpenStoreActivatePanel(nullptr); }, "STORE_ACTIVATE_LIST", "STORE_ACTIVATE_OK",
         "STORE_ACTIVATE_CLOSE"},
        {[] { OpenPrintSetupPanel(nullptr); }, "PRINT_SETUP_COLOUR", "PRINT_SETUP_OK",
         "PRINT_SETUP_CANCEL"},
        {[] { OpenUserExportPanel(nullptr); }, "USER_EXPORT_EXTENSION", "USER_EXPORT_OK",
         "USER_EXPORT_CANCEL"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ok);
        std::vector<std::string> walk;
        whenPanel([&](QWidget* p) {
            QWidget* at = control(p, c.first);
            ASSERT_NE(at, nullptr);
            // Forty steps bound a chain that never reaches Cancel. The walk then ends without
            // Cancel as its last entry.
            for (int i = 0; i < 40 && at != nullptr; ++i) {
                walk.push_back(at->objectName().toStdString());
                if (walk.back() == c.cancel) break;
                // What Tab moves to: the next widget of the chain that takes
                // focus by Tab and is shown.
                QWidget* next = at->nextInFocusChain();
                // Skips widgets that Tab does not reach. Stopping back at the start keeps the
                // inner loop finite when no other widget qualifies.
                while (next != at && !((next->focusPolicy() & Qt::TabFocus) != 0 &&
                                       next->isVisibleTo(p) && next->isEnabled()))
                    next = next->nextInFocusChain();
                at = next;
            }
            // Cancel closes the panel whatever the walk found, so the opening call can return.
            dlvtest::click(p, c.cancel);
        });
        c.open();
        // At least the first control, OK and Cancel. OK must come directly before Cancel.
        ASSERT_GE(walk.size(), 3u);
        EXPECT_EQ(walk[walk.size() - 2], c.ok);
        EXPECT_EQ(walk.back(), c.cancel);
    }
}

// --- texts ----------------------------------------------------------------------

// The model's texts are the meter's 8-bit texts: one byte per character both
// ways; a character without an 8-bit form becomes "?" and is not a meter text.
TEST(MeterTexts, OneConversionBothWays) {
    // One case per text: its screen form, the model's byte form, and whether the meter accepts it.
    struct Case {
        const char* shown;  // UTF-8, as on screen
        std::string model;  // the 8-bit text of the model
        bool meterText;
    };
    const Case cases[] = {
        {"LINE_4", "LINE_4", true},
        {"Prüfling",
         "Pr\xfc"
         "fling",
         true},
        {"Maß 5 µΩ", "Ma\xdf 5 \xb5?", false},
        {"5 €", "5 ?", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        const QString shown = QString::fromUtf8(c.shown);
        // Every screen text converts to model bytes, including texts the meter rejects.
        EXPECT_EQ(stdText(shown), c.model);
        EXPECT_EQ(IsMeterText(shown), c.meterText);
        // Only meter texts are converted back. A character replaced by ? cannot be restored.
        if (c.meterText) {
            EXPECT_EQ(qText(c.model), shown);
        }
    }
    // A fixed-size field ends at its terminator.
    EXPECT_EQ(qText(std::string("AB\0CD", 5)), QString("AB"));
}

}  // namespace
