// The table of the meter's settings (hv7418/settings.h) against the copies
// the program makes of it: each panel control of a setting offers the row's
// limits, decimals, unit and choices, and the model's rules hold a field
// within the row's limits and break one step beyond them.
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QSpinBox>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/core/app_state.h"
#include "app/ui/panels/comparator_panel.h"
#include "app/ui/panels/interactive_measurement_group.h"
#include "app/ui/panels/interactive_temperature_group.h"
#include "app/ui/panels/logconf_panel.h"
#include "app/ui/panels/measurement_panel.h"
#include "app/ui/panels/temp_comp_panel.h"
#include "config/device_config.h"
#include "config/model_rules.h"
#include "config/value_text.h"
#include "hv7418/ranges.h"
#include "hv7418/settings.h"
#include "hv7418/temperature.h"
#include "scripted_platform.h"
#include "shell_fixture.h"

using hv7418::MeterSetting;
using hv7418::Setting;

namespace {

// Builds the suffix a number box is expected to show: an empty unit gives an empty QString, and
// any other unit gets a leading space, so a unit "V" gives " V".
QString Suffix(const char* unit) {
    return unit[0] == '\0' ? QString() : QString(" ") + QString::fromUtf8(unit);
}

// The control of a setting against its row. A number box in another unit
// than the row's (the comparator's limits in the range's unit) gives the
// factor and the suffix it shows.
void ExpectControlOfRow(QWidget* control, const MeterSetting& row, double factor = 1.0,
                        const QString* suffix = nullptr) {
    // ASSERT_NE only returns from this helper, so a missing control ends the checks of this one
    // row while the calling test goes on with the others.
    ASSERT_NE(control, nullptr);
    // A caller's suffix takes the place of the row's unit. A null pointer means the row's own
    // unit, while a pointer to an empty QString means no suffix at all.
    const QString unit = suffix != nullptr ? *suffix : Suffix(row.unit);
    // Integer boxes are compared with the row's limits as they stand; the factor only applies to
    // real boxes below.
    if (auto* box = qobject_cast<QSpinBox*>(control)) {
        EXPECT_EQ(box->minimum(), row.lowest);
        EXPECT_EQ(box->maximum(), row.highest);
        EXPECT_EQ(box->suffix(), unit);
    } else if (auto* real = qobject_cast<QDoubleSpinBox*>(control)) {
        // Both limits are scaled by the same factor. A factor of 1000 would turn a row limit of
        // 2.5 into a box limit of 2500.
        EXPECT_DOUBLE_EQ(real->minimum(), row.lowest * factor);
        EXPECT_DOUBLE_EQ(real->maximum(), row.highest * factor);
        EXPECT_EQ(real->decimals(), row.decimals);
        EXPECT_EQ(real->suffix(), unit);
        // What the control lets through: nothing beyond the limits.
        const double step = std::pow(10.0, -row.decimals);
        // Asks for a value 1000 steps above the highest limit, which is 10 above it at 2 decimals,
        // then scaled. QDoubleSpinBox clamps a value set outside its range, so the box must read
        // back exactly its maximum.
        real->setValue((row.highest + 1000 * step) * factor);
        EXPECT_DOUBLE_EQ(real->value(), row.highest * factor);
    } else if (auto* choice = qobject_cast<QComboBox*>(control)) {
        // The counts must match before the loop indexes row.choices, or an extra combo item would
        // read past the row's choices.
        ASSERT_EQ(static_cast<std::size_t>(choice->count()), row.choices.size());
        // Items are compared position by position, so the combo must list the choices in the row's
        // order, each with the row's value as item data and its label as text.
        for (int i = 0; i < choice->count(); ++i) {
            const hv7418::SettingChoice& c = row.choices[static_cast<std::size_t>(i)];
            EXPECT_EQ(choice->itemData(i).toInt(), c.value);
            EXPECT_EQ(choice->itemText(i), QString::fromUtf8(c.label));
        }
    } else {
        // Any other widget type fails this control and lets the remaining controls still be
        // checked.
        ADD_FAILURE() << "no control of a setting: " << control->objectName().toStdString();
    }
}

// Pairs a control's object name in a panel with the setting row it must match.
struct PanelControl {
    const char* name;
    Setting id;
};

// Checks each listed control against its row with factor 1 and the row's own unit as suffix.
void ExpectControls(QWidget* panel, std::initializer_list<PanelControl> controls) {
    for (const PanelControl& c : controls) {
        // The trace puts the panel's and the control's names into every failure inside this
        // iteration.
        SCOPED_TRACE(std::string(panel->objectName().toStdString()) + " " + c.name);
        // The control is fetched from the panel by its object name and the row by its setting id.
        ExpectControlOfRow(dlvtest::control(panel, c.name), hv7418::Meter_Setting(c.id));
    }
}

// Each test builds its panels against a reset application state whose platform is this fixture's
// scripted one.
class SettingControls : public ::testing::Test {
  protected:
    // Probing a control that a panel sends at once (the data-logger filter)
    // sends it: to no meter (no session), through the scripted platform.
    void SetUp() override {
        // Runs before any panel is built, since Qt widgets cannot exist without an application
        // object.
        dlvtest::ensureApplication();
        // Resets the state first, so that nothing a previous test left behind reaches this one,
        // and only then installs the platform.
        dlv::ResetAppForTests();
        dlv::App().platform = &platform;
    }
    // Resets the state again while the member platform still exists, so the state is not left
    // holding a pointer into a destroyed fixture.
    void TearDown() override { dlv::ResetAppForTests(); }

    // Owned by the fixture and lives exactly as long as one test.
    dlv::ScriptedPlatform platform;
};

TEST_F(SettingControls, MeasurementControlsOfferWhatTheMeterTakes) {
    dlv::MeasurementPanel panel{dlv::MeasurementSettings{}};
    ExpectControls(&panel, {{"MEAS_CONFIG_RANGE", Setting::Range},
                            {"MEAS_CONFIG_AUTO_RANGE_LOW", Setting::AutoRangeLow},
                            {"MEAS_CONFIG_AUTO_RANGE_HIGH", Setting::AutoRangeHigh},
                            {"MEAS_CONFIG_LOAD", Setting::LoadType},
                            {"MEAS_CONFIG_AVERAGE_COUNT", Setting::AveragingCount},
                            {"MEAS_CONFIG_AVERAGE_MODE", Setting::AveragingMode},
                            {"MEAS_CONFIG_RESOLUTION", Setting::Resolution},
                            {"MEAS_CONFIG_NPLC", Setting::IntegrationTime},
                            {"MEAS_CONFIG_SEQUENCE", Setting::MeasuringMode},
                            {"MEAS_CONFIG_MATH", Setting::MathFunction},
                            {"MEAS_CONFIG_REFERENCE", Setting::ReferenceValue}});

    // The interactive group repeats some of the panel's controls and must offer the same rows.
    dlv::InteractiveMeasurementGroup group;
    ExpectControls(&group, {{"INTERACTIVE_RANGE", Setting::Range},
                            {"INTERACTIVE_AUTO_RANGE_LOW", Setting::AutoRangeLow},
                            {"INTERACTIVE_AUTO_RANGE_HIGH", Setting::AutoRangeHigh},
                            {"INTERACTIVE_MATH", Setting::MathFunction},
                            {"INTERACTIVE_REFERENCE", Setting::ReferenceValue}});
}

TEST_F(SettingControls, TemperatureControlsOfferWhatTheMeterTakes) {
    // Each input shows the limits of its own signal.
    for (const auto& [sensor, signal] :
         {std::pair{hv7418::TEMP_SOURCE_VOLTAGE, Setting::VoltageInput},
          std::pair{hv7418::TEMP_SOURCE_CURRENT, Setting::CurrentInput}}) {
        // Each pass builds a fresh panel with that sensor selected, so its signal boxes are made
        // for that sensor's signal.
        dlv::TempCompSettings settings;
        settings.sensor = sensor;
        dlv::TempCompPanel panel{settings};
        // Failures inside a pass name the signal row being checked.
        SCOPED_TRACE(hv7418::Meter_Setting(signal).label);
        // Both scaled-value boxes are held to the one ScaledTemperature row.
        ExpectControls(&panel, {{"TEMP_COMP_REFERENCE", Setting::ReferenceTemperature},
                                {"TEMP_COMP_SENSOR", Setting::TempSource},
                                {"TEMP_COMP_MANUAL", Setting::ManualTemperature},
                                {"TEMP_COMP_PT100_1", Setting::Pt100Scaling},
                                {"TEMP_COMP_VALUE_1", Setting::ScaledTemperature},
                                {"TEMP_COMP_VALUE_2", Setting::ScaledTemperature}});
        // The signal's unit stands beside its box, not in it.
        const QString none;
        // The empty suffix requires these boxes to show no unit, while their limits and decimals
        // come from the selected sensor's signal row.
        for (const char* name : {"TEMP_COMP_SIGNAL_1", "TEMP_COMP_SIGNAL_2"}) {
            ExpectControlOfRow(dlvtest::control(&panel, name), hv7418::Meter_Setting(signal), 1.0,
                               &none);
        }
        // The label must show the signal row's unit as plain text, with no leading space, unlike a
        // box suffix.
        EXPECT_EQ(dlvtest::control<QLabel>(&panel, "TEMP_COMP_UNIT_1")->text(),
                  QString::fromUtf8(hv7418::Meter_Setting(signal).unit));
    }

    // Built without settings; only its limits and choices are checked.
    dlv::InteractiveTemperatureGroup group;
    ExpectControls(&group, {{"INTERACTIVE_TC_REFERENCE", Setting::ReferenceTemperature},
                            {"INTERACTIVE_TEMPERATURE", Setting::ManualTemperature}});
}

TEST_F(SettingControls, LoggerControlsOfferWhatTheMeterTakes) {
    // Setting a value in a real box here may send the filter at once, and that goes to the
    // scripted platform installed in SetUp.
    dlv::LogConfPanel panel;
    ExpectControls(&panel, {{"LOGCONF_FILTER", Setting::FilterType},
                            {"LOGCONF_YTIME_HOURS", Setting::FilterHours},
                            {"LOGCONF_YTIME_MINUTES", Setting::FilterMinutes},
                            {"LOGCONF_YTIME_SECONDS", Setting::FilterSeconds},
                            {"LOGCONF_XVAL", Setting::FilterEveryN},
                            {"LOGCONF_DELTA", Setting::FilterDelta}});
}

TEST_F(SettingControls, ComparatorLimitsOfferWhatTheMeterTakesInTheUnitOfTheRange) {
    // Covers every range from 0 through METER_RANGE_COUNT, the last value included.
    for (int range = 0; range <= hv7418::METER_RANGE_COUNT; ++range) {
        SCOPED_TRACE(range);
        dlv::LimitSettings limits;
        limits.limitCount = 4;
        // A new panel for each range, since the limit boxes take the unit and scale of the range
        // they were built for.
        dlv::ComparatorPanel panel{limits, range, {}};
        ExpectControls(&panel, {{"COMPARATOR_COUNT", Setting::LimitCount},
                                {"COMPARATOR_FAULT", Setting::FaultMode}});
        // The unit always gets a leading space here, unlike Suffix, which drops the space for an
        // empty unit.
        const QString unit = QString(" ") + QString::fromUtf8(dlv::LimitUnitLabel(range));
        for (const char* name :
             {"COMPARATOR_OVER", "COMPARATOR_HIGH", "COMPARATOR_LOW", "COMPARATOR_UNDER"}) {
            SCOPED_TRACE(name);
            // The factor is what one row unit shows as in this range, so each box's limits must be
            // the LimitValue row's limits times it.
            ExpectControlOfRow(dlvtest::control(&panel, name),
                               hv7418::Meter_Setting(Setting::LimitValue),
                               dlv::LimitToDisplay(range, 1.0), &unit);
        }
    }
}

// --- the model's rules

struct ModelField {
    const char* name;  // as FirstBrokenField names it
    Setting id;
    // Writes a probe value into the field of a config, converted to the field's type.
    std::function<void(dlv::DeviceConfig&, double)> set;
    bool zeroToo = false;  // 0 holds as well: no meaning before the first read-all
};

// Makes a setter from a pointer to a group inside DeviceConfig and a pointer to a field of that
// group. The cast to T truncates toward zero for integer fields, but the probes for such rows are
// whole numbers, since their step is 1.
template <typename Group, typename T>
std::function<void(dlv::DeviceConfig&, double)> Put(Group dlv::DeviceConfig::*group,
                                                    T Group::*field) {
    // Pointer-to-member operators group left to right, so this reads (c.*group).*field.
    return [group, field](dlv::DeviceConfig& c, double v) { c.*group.*field = static_cast<T>(v); };
}

TEST(SettingModelRules, EachFieldHoldsWhatItsRowTakes) {
    using D = dlv::DeviceConfig;
    using M = dlv::MeasurementSettings;
    using L = dlv::LimitSettings;
    using P = dlv::MeterPrinterSettings;
    using T = dlv::TempCompSettings;
    // Array elements cannot be named by a member pointer, so fields such as filterType[0] are set
    // by their own lambdas instead of Put.
    const std::vector<ModelField> fields = {
        {"measurement.range", Setting::Range, Put(&D::measurement, &M::range)},
        {"measurement.autoRangeLow", Setting::AutoRangeLow, Put(&D::measurement, &M::autoRangeLow),
         true},
        {"measurement.autoRangeHigh", Setting::AutoRangeHigh,
         Put(&D::measurement, &M::autoRangeHigh), true},
        {"measurement.load", Setting::LoadType, Put(&D::measurement, &M::load)},
        {"measurement.continuous", Setting::Continuous, Put(&D::measurement, &M::continuous)},
        {"measurement.averageCount", Setting::AveragingCount,
         Put(&D::measurement, &M::averageCount)},
        {"measurement.averageMode", Setting::AveragingMode, Put(&D::measurement, &M::averageMode)},
        {"measurement.resolution", Setting::Resolution, Put(&D::measurement, &M::resolution)},
        {"measurement.voltageLimit20mV", Setting::VoltageLimit,
         Put(&D::measurement, &M::voltageLimit20mV)},
        {"measurement.nplcSetting", Setting::IntegrationTime,
         Put(&D::measurement, &M::nplcSetting)},
        {"measurement.measureSequence", Setting::MeasuringMode,
         Put(&D::measurement, &M::measureSequence)},
        {"measurement.mathExpression", Setting::MathFunction,
         Put(&D::measurement, &M::mathExpression)},
        {"measurement.referenceValue", Setting::ReferenceValue,
         Put(&D::measurement, &M::referenceValue)},
        {"logger.loggerOn", Setting::LoggerState,
         [](D& c, double v) { c.logger.loggerOn = static_cast<int>(v); }},
        {"logger.filterType[0]", Setting::FilterType,
         [](D& c, double v) { c.logger.filterType[0] = static_cast<int>(v); }},
        {"logger.filterXval[0]", Setting::FilterEveryN,
         [](D& c, double v) { c.logger.filterXval[0] = static_cast<int>(v); }, true},
        {"logger.filterYtimeHours[0]", Setting::FilterHours,
         [](D& c, double v) { c.logger.filterYtimeHours[0] = static_cast<int>(v); }},
        {"logger.filterYtimeMinutes[0]", Setting::FilterMinutes,
         [](D& c, double v) { c.logger.filterYtimeMinutes[0] = static_cast<int>(v); }},
        {"logger.filterYtimeSeconds[0]", Setting::FilterSeconds,
         [](D& c, double v) { c.logger.filterYtimeSeconds[0] = static_cast<int>(v); }},
        {"logger.filterDelta[0]", Setting::FilterDelta,
         [](D& c, double v) { c.logger.filterDelta[0] = v; }, true},
        {"logger.blockSize[0]", Setting::BlockSize,
         [](D& c, double v) { c.logger.blockSize[0] = static_cast<int>(v); }},
        {"logger.selectedBlock", Setting::LoggerBlock,
         [](D& c, double v) { c.logger.selectedBlock = static_cast<int>(v); }},
        {"envelope.envelopeOn", Setting::EnvelopeState,
         [](D& c, double v) { c.envelope.envelopeOn = static_cast<int>(v); }},
        {"limits.limitCheckOn", Setting::LimitCheckState, Put(&D::limits, &L::limitCheckOn)},
        {"limits.limitRel", Setting::LimitRelative, Put(&D::limits, &L::limitRel)},
        {"limits.limitFault", Setting::FaultMode, Put(&D::limits, &L::limitFault)},
        {"limits.limitCount", Setting::LimitCount, Put(&D::limits, &L::limitCount)},
        {"limits.lowLimit", Setting::LimitValue, Put(&D::limits, &L::lowLimit)},
        {"printer.printing", Setting::Printing, Put(&D::printer, &P::printing)},
        {"printer.printTime", Setting::PrintItem, Put(&D::printer, &P::printTime)},
        {"printer.header", Setting::PrintHeader, Put(&D::printer, &P::header), true},
        {"printer.tdstHours", Setting::PrintHours, Put(&D::printer, &P::tdstHours)},
        {"printer.tdstMinutes", Setting::PrintMinutes, Put(&D::printer, &P::tdstMinutes)},
        {"printer.tdstSeconds", Setting::PrintSeconds, Put(&D::printer, &P::tdstSeconds)},
        {"tempComp.tcOn", Setting::TempCompState, Put(&D::tempComp, &T::tcOn)},
        {"tempComp.sensor", Setting::TempSource, Put(&D::tempComp, &T::sensor)},
        {"tempComp.referenceTemperature", Setting::ReferenceTemperature,
         Put(&D::tempComp, &T::referenceTemperature)},
        {"tempComp.manualTemperature", Setting::ManualTemperature,
         Put(&D::tempComp, &T::manualTemperature)},
        {"tempComp.selectedCoefficient", Setting::CoefficientNumber,
         Put(&D::tempComp, &T::selectedCoefficient), true},
        {"tempComp.coefficient[1]", Setting::CoefficientValue,
         [](D& c, double v) { c.tempComp.coefficient[1] = static_cast<int>(v); }},
        {"tempComp.voltageScaling[0]", Setting::VoltageInput,
         [](D& c, double v) { c.tempComp.voltageScaling[0] = v; }},
        {"tempComp.currentScaling[1]", Setting::CurrentInput,
         [](D& c, double v) { c.tempComp.currentScaling[1] = v; }},
        {"tempComp.voltageScaling[2]", Setting::ScaledTemperature,
         [](D& c, double v) { c.tempComp.voltageScaling[2] = v; }},
        {"tempComp.pt100Scaling[0]", Setting::Pt100Scaling,
         [](D& c, double v) { c.tempComp.pt100Scaling[0] = v; }},
        {"stores.selectedStore", Setting::StoreNumber,
         [](D& c, double v) { c.stores.selectedStore = static_cast<int>(v); }},
        {"access.meas", Setting::AccessRight,
         [](D& c, double v) { c.access.meas = static_cast<int>(v); }},
    };
    // Starts from a config that breaks nothing, so any field reported after one probe can only
    // come from that probe.
    dlv::DeviceConfig valid;
    valid.limits.limitCount = 2;
    ASSERT_EQ(dlv::FirstBrokenField(valid), "");
    // Blocks run from index 0 to the row's highest, so there are highest + 1 of them: a highest of
    // 3 means four blocks.
    EXPECT_EQ(dlv::LOGGER_BLOCKS, hv7418::Meter_Setting(Setting::LoggerBlock).highest + 1);
    for (const ModelField& f : fields) {
        const MeterSetting& row = hv7418::Meter_Setting(f.id);
        // A Real row with 1 decimal, lowest 0 and highest 10 gets the probes -0.1, 0, 10 and 10.1.
        const double step =
            row.kind == hv7418::SettingKind::Real ? std::pow(10.0, -row.decimals) : 1.0;
        // Every value of a choice and one beyond each end, else one step below,
        // at and one step above each limit.
        std::vector<double> probes = {row.lowest - step, row.lowest, row.highest,
                                      row.highest + step};
        // Choice rows probe every integer instead: lowest 0 and highest 3 give -1 through 4, six
        // probes, which also reaches any gaps between choices.
        if (row.kind == hv7418::SettingKind::Choice) {
            probes.clear();
            for (int v = static_cast<int>(row.lowest) - 1; v <= static_cast<int>(row.highest) + 1;
                 ++v)
                probes.push_back(v);
        }
        for (double v : probes) {
            SCOPED_TRACE(std::string(f.name) + " = " + std::to_string(v));
            // A number holds when it lies within the limits, both ends included.
            bool holds = v >= row.lowest && v <= row.highest;
            // A choice holds only if the row has an entry for that exact value, so a gap between
            // lowest and highest must break.
            if (row.kind == hv7418::SettingKind::Choice)
                holds = hv7418::Meter_SettingChoice(f.id, static_cast<int>(v)) != nullptr;
            // Fields marked zeroToo accept 0 even when 0 lies outside their row.
            holds |= f.zeroToo && v == 0.0;
            // Each probe works on its own copy of the valid config, so a value set by one probe
            // never reaches the next.
            dlv::DeviceConfig c = valid;
            f.set(c, v);
            // FirstBrokenField returns an empty string when every field holds, otherwise a text
            // starting with the first broken field's name and " = ".
            const std::string broken = dlv::FirstBrokenField(c);
            if (holds) {
                EXPECT_EQ(broken, "");
            } else {
                // rfind from position 0 tests only the prefix, so the probed field must be the
                // first one reported; a different field reported first fails.
                EXPECT_EQ(broken.rfind(std::string(f.name) + " = ", 0), 0u) << broken;
            }
        }
    }
}

}  // namespace
