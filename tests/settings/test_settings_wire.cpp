// The table of the meter's settings (hv7418/settings.h) on the wire: each
// row's limits are what the driver takes and refuses, and what the simulated
// meter takes. The simulator keeps tables of its own (it stands for the meter
// and knows nothing of ours), so each row is probed one step below, at and
// one step above each limit (every value of a choice or a switch and one
// beyond each end, a text at its longest and one character longer), both
// through the driver and given to the meter directly. A limit changed in one
// copy only fails its row.
#include "simulated_meter.h"

#include <cmath>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "hv7418/hv7418.h"
#include "hv7418/settings.h"

using namespace hv7418;
using dlvtest::SimLink;

namespace {

// One value a row is probed with: the number and its text as the meter
// takes it (a choice's word, a real with six decimals, a text of that many
// characters).
struct Probe {
    double value;
    std::string text;
    bool inside;  // by the row: within its limits, one of its values, not too long
};

std::vector<Probe> ProbesOf(const MeterSetting& row) {
    std::vector<Probe> probes;
    auto add = [&](double v, bool inside) {
        std::string text;
        if (row.kind == SettingKind::Real) {
            text = textnum::format("%f", v);
        } else if (row.kind == SettingKind::Text) {
            text = std::string(static_cast<std::size_t>(v), 'A');
        } else {
            const SettingChoice* choice = Meter_SettingChoice(row.id, static_cast<int>(v));
            text = choice != nullptr && choice->word != nullptr
                       ? choice->word
                       : textnum::format("%d", static_cast<int>(v));
        }
        probes.push_back({v, text, inside});
    };
    switch (row.kind) {
        case SettingKind::Integer:
            add(row.lowest - 1, false);
            add(row.lowest, true);
            add(row.highest, true);
            add(row.highest + 1, false);
            break;
        case SettingKind::Real: {
            const double step = std::pow(10.0, -row.decimals);
            add(row.lowest - step, false);
            add(row.lowest, true);
            add(row.highest, true);
            add(row.highest + step, false);
            break;
        }
        case SettingKind::Switch:
        case SettingKind::Choice:
            for (int v = static_cast<int>(row.lowest) - 1; v <= static_cast<int>(row.highest) + 1;
                 ++v) {
                bool listed = row.kind == SettingKind::Switch && (v == 0 || v == 1);
                for (const SettingChoice& choice : row.choices) listed |= choice.value == v;
                add(v, listed);
            }
            break;
        case SettingKind::Text:
            add(0, true);
            add(row.highest, true);
            add(row.highest + 1, false);
            break;
    }
    return probes;
}

int I(const Probe& p) {
    return static_cast<int>(p.value);
}

// How a row goes on the wire: the driver operation that carries the value
// (every other argument valid), the code it refuses the value with, and the
// command the meter is given directly ("%s" the value's text; none when the
// value has no command of its own).
struct WireRow {
    const char* name;
    Setting id;
    MeterStatus code;
    const char* meterCommand;
    std::function<MeterStatus(MeterHandle, const Probe&)> send;
    // A value the row takes that the driver refuses with this code all the
    // same, for a rule between arguments (the lower auto-range limit below
    // the upper one); 0 for none.
    MeterStatus pairCode = 0;
    // Brings the meter where every value of the row can be taken.
    std::function<void(metersim::Meter&)> prepare = {};
};

// A failing row is named by its setting.
void PrintTo(const WireRow& row, std::ostream* out) {
    *out << row.name;
}

MeterStatus Measurement(MeterHandle h, int position, int v) {
    int a[7] = {0, 0, 0, 0, 0, 0, 0};
    a[position] = v;
    return Meter_ConfigureMeasurement(h, a[0], a[1], a[2], a[3], a[4], a[5], a[6]);
}

MeterStatus Printer(MeterHandle h, int position, int v, std::string label = "") {
    int a[9] = {0, 0, 0, 0, 0, 1, 0, 0, 0};
    if (position >= 0) a[position] = v;
    return Meter_ConfigurePrinter(h, a[0], a[1], a[2], a[3], a[4], a[5], label, a[6], a[7], a[8]);
}

MeterStatus Filter(MeterHandle h, int type, int everyN, int hours, int minutes, int seconds,
                   double delta) {
    return Meter_SetLoggerFilter(h, 3, type, everyN, hours, minutes, seconds, delta);
}

const std::vector<WireRow>& WireRows() {
    // clang-format off
    static const std::vector<WireRow> rows = {
        {"AveragingMode", Setting::AveragingMode, -2, "SENSE:AVER:TCON %s", [](MeterHandle h, const Probe& p) { return Measurement(h, 0, I(p)); }},
        {"AveragingCount", Setting::AveragingCount, -3, "sens:aver:coun %s", [](MeterHandle h, const Probe& p) { return Measurement(h, 1, I(p)); }},
        {"LoadType", Setting::LoadType, -4, "sens:fres:load %s", [](MeterHandle h, const Probe& p) { return Measurement(h, 2, I(p)); }},
        {"Continuous", Setting::Continuous, -5, "init:cont %s", [](MeterHandle h, const Probe& p) { return Measurement(h, 3, I(p)); }},
        {"VoltageLimit", Setting::VoltageLimit, -6, "sour:volt:lim:stat %s", [](MeterHandle h, const Probe& p) { return Measurement(h, 4, I(p)); }},
        {"MeasuringMode", Setting::MeasuringMode, -7, "sens:fres:mode %s", [](MeterHandle h, const Probe& p) { return Measurement(h, 5, I(p)); }},
        {"IntegrationTime", Setting::IntegrationTime, -8, "sens:fres:nplc %s", [](MeterHandle h, const Probe& p) { return Measurement(h, 6, I(p)); }},
        {"Range", Setting::Range, -2, ":SENSE:FRES:RANG:MAN %s", [](MeterHandle h, const Probe& p) { return Meter_SetRange(h, I(p)); }},
        {"AutoRangeLow", Setting::AutoRangeLow, -2, ":SENSE:FRES:RANG:LOW %s", [](MeterHandle h, const Probe& p) { return Meter_SetAutoRangeLimits(h, I(p), 7); }, -4},
        {"AutoRangeHigh", Setting::AutoRangeHigh, -3, ":SENSE:FRES:RANG:UPP %s", [](MeterHandle h, const Probe& p) { return Meter_SetAutoRangeLimits(h, 1, I(p)); }, -4},
        {"MathFunction", Setting::MathFunction, -2, "calc:math:expr %s", [](MeterHandle h, const Probe& p) { return Meter_ConfigureMath(h, I(p), 0.0, 0); }},
        {"ReferenceValue", Setting::ReferenceValue, -3, "sens:fres:ref %s", [](MeterHandle h, const Probe& p) { return Meter_ConfigureMath(h, 1, p.value, 0); }},
        {"Resolution", Setting::Resolution, -3, "sens:fres:res %s", [](MeterHandle h, const Probe& p) { return Meter_ConfigureMath(h, 0, 0.0, I(p)); }},
        {"DisplayItem", Setting::DisplayItem, -2, "disp:rang %s", [](MeterHandle h, const Probe& p) { return Meter_ConfigureDisplay(h, I(p), 0, 0, 0, 0, 0, 0, 0); }},
        {"DisplayContrast", Setting::DisplayContrast, -2, ":DISP:CONT %s", [](MeterHandle h, const Probe& p) { return Meter_SetDisplayContrast(h, p.value); }},

        {"TempCompState", Setting::TempCompState, -2, "SENS:TCOM:STAT %s", [](MeterHandle h, const Probe& p) { return Meter_ConfigureTempCompensation(h, I(p), 1, 20.0, 20.0); }},
        {"TempSource", Setting::TempSource, -3, "sens:tcom %s", [](MeterHandle h, const Probe& p) { return Meter_ConfigureTempCompensation(h, 0, I(p), 20.0, 20.0); }},
        {"ReferenceTemperature", Setting::ReferenceTemperature, -4, "SENS:TCOM:TEMP:REF %s", [](MeterHandle h, const Probe& p) { return Meter_ConfigureTempCompensation(h, 0, 1, p.value, 20.0); }},
        {"ManualTemperature", Setting::ManualTemperature, -5, "SENS:TCOM:TEMP %s", [](MeterHandle h, const Probe& p) { return Meter_ConfigureTempCompensation(h, 0, 0, 20.0, p.value); }},
        {"Pt100Scaling", Setting::Pt100Scaling, -2, "SCAL:PT100 %s,0,0", [](MeterHandle h, const Probe& p) { return Meter_SetPt100Scaling(h, p.value, 0.0, 0.0); }},
        {"VoltageInput", Setting::VoltageInput, -3, "SCAL:VOLT %s,10,0,100", [](MeterHandle h, const Probe& p) { return Meter_SetInputScaling(h, INPUT_VOLTAGE, p.value, 10.0, 0.0, 100.0); }},
        {"CurrentInput", Setting::CurrentInput, -3, "SCAL:CURR %sMA,20MA,0,100", [](MeterHandle h, const Probe& p) { return Meter_SetInputScaling(h, INPUT_CURRENT, p.value, 20.0, 0.0, 100.0); }},
        {"ScaledTemperature", Setting::ScaledTemperature, -5, "SCAL:VOLT 0,10,%s,100", [](MeterHandle h, const Probe& p) { return Meter_SetInputScaling(h, INPUT_VOLTAGE, 0.0, 10.0, p.value, 100.0); }},
        {"CoefficientNumber", Setting::CoefficientNumber, -2, "SENS:TCOM:TCO:SEL %s", [](MeterHandle h, const Probe& p) { return Meter_SelectTempCoefficient(h, I(p)); }},
        {"CoefficientValue", Setting::CoefficientValue, 0, "SENS:TCOM:TCO 1,%s", [](MeterHandle h, const Probe& p) { return Meter_SetTempCoefficient(h, 1, I(p)); }},

        {"LimitCheckState", Setting::LimitCheckState, -2, "CALC:LIM:STAT %s", [](MeterHandle h, const Probe& p) { return Meter_ConfigureLimitCheck(h, I(p), 0, 0); }},
        {"LimitRelative", Setting::LimitRelative, -3, "CALC:LIM:REL %s", [](MeterHandle h, const Probe& p) { return Meter_ConfigureLimitCheck(h, 0, I(p), 0); }},
        {"FaultMode", Setting::FaultMode, -4, "calc:lim:faul %s", [](MeterHandle h, const Probe& p) { return Meter_ConfigureLimitCheck(h, 0, 0, I(p)); }},
        {"LimitCount", Setting::LimitCount, -2, "CALC:LIM:COUN %s", [](MeterHandle h, const Probe& p) { return Meter_SetLimitCount(h, I(p)); }},
        // Both limits the same: the meter takes each value and does not
        // acknowledge the pair (330), which is no refusal of the value.
        {"LimitValue", Setting::LimitValue, -2, "CALC:LIM:LOW %s", [](MeterHandle h, const Probe& p) { return Meter_SetTwoLimits(h, p.value, p.value); }},
        {"EnvelopeState", Setting::EnvelopeState, -2, "SENS:ENV:STAT %s", [](MeterHandle h, const Probe& p) { return Meter_SetEnvelopeState(h, I(p)); }},

        {"LoggerState", Setting::LoggerState, -2, "DAT:STAT %s", [](MeterHandle h, const Probe& p) { return Meter_SetLoggerState(h, I(p)); }},
        {"LoggerBlock", Setting::LoggerBlock, -3, "DAT:SEL:BLOCK %s", [](MeterHandle h, const Probe& p) { std::string name; return Meter_SelectLoggerBlock(h, 0, I(p), name); }},
        {"BlockName", Setting::BlockName, -4, "DAT:STATE:DEF %s,3", [](MeterHandle h, const Probe& p) { std::string name = p.text; return Meter_DefineLoggerBlockName(h, 3, name); }},
        {"BlockSize", Setting::BlockSize, -3, "DAT:SIZE 3,%s", [](MeterHandle h, const Probe& p) { return Meter_SetLoggerBlockSize(h, 3, I(p)); }, 0,
         [](metersim::Meter& m) { for (int b = 0; b < 32; ++b) ASSERT_TRUE(m.execute(textnum::format("DAT:SIZE %d,0", b))); }},
        {"RecordNumber", Setting::RecordNumber, -3, "dat:data:all? 3,%s", [](MeterHandle h, const Probe& p) { std::string v, d, t; return Meter_ReadLoggerRecord(h, 3, I(p), v, d, t); }},
        {"FilterType", Setting::FilterType, -3, "DAT:FILT 3,%s", [](MeterHandle h, const Probe& p) { return Filter(h, I(p), 2, 0, 0, 0, 1.0); }},
        {"FilterEveryN", Setting::FilterEveryN, -4, "DAT:FILT:XVAL 3,%s", [](MeterHandle h, const Probe& p) { return Filter(h, FILTER_EVERY_N, I(p), 0, 0, 0, 1.0); }},
        {"FilterHours", Setting::FilterHours, -7, "DAT:FILT:YTIM 3,%s,00,00", [](MeterHandle h, const Probe& p) { return Filter(h, FILTER_TIME, 2, I(p), 0, 0, 1.0); }},
        {"FilterMinutes", Setting::FilterMinutes, -8, "DAT:FILT:YTIM 3,00,%s,00", [](MeterHandle h, const Probe& p) { return Filter(h, FILTER_TIME, 2, 0, I(p), 0, 1.0); }},
        {"FilterSeconds", Setting::FilterSeconds, -9, "DAT:FILT:YTIM 3,00,00,%s", [](MeterHandle h, const Probe& p) { return Filter(h, FILTER_TIME, 2, 0, 0, I(p), 1.0); }},
        {"FilterDelta", Setting::FilterDelta, -10, "DAT:FILT:DELT 3,%s", [](MeterHandle h, const Probe& p) { return Filter(h, FILTER_DELTA, 2, 0, 0, 0, p.value); }},

        // Printing has no command of its own for a value: 1 is "HCOP", 0 "HCOP:ABORT".
        {"Printing", Setting::Printing, -2, nullptr, [](MeterHandle h, const Probe& p) { return Meter_Print(h, I(p)); }},
        {"PrintItem", Setting::PrintItem, -2, "HCOP:ITEM:TEMP:STAT %s", [](MeterHandle h, const Probe& p) { return Printer(h, 0, I(p)); }},
        {"PrintHeader", Setting::PrintHeader, -7, "HCOP:HEAD %s", [](MeterHandle h, const Probe& p) { return Printer(h, 5, I(p)); }},
        {"PrintLabel", Setting::PrintLabel, -8, "HCOP:ITEM:LAB:TEXT %s", [](MeterHandle h, const Probe& p) { return Printer(h, -1, 0, p.text); }},
        {"PrintHours", Setting::PrintHours, -9, "HCOP:TDST %s,00,00", [](MeterHandle h, const Probe& p) { return Printer(h, 6, I(p)); }},
        {"PrintMinutes", Setting::PrintMinutes, -10, "HCOP:TDST 00,%s,00", [](MeterHandle h, const Probe& p) { return Printer(h, 7, I(p)); }},
        {"PrintSeconds", Setting::PrintSeconds, -11, "HCOP:TDST 00,00,%s", [](MeterHandle h, const Probe& p) { return Printer(h, 8, I(p)); }},
        {"StoreNumber", Setting::StoreNumber, -2, "*RCL %s", [](MeterHandle h, const Probe& p) { return Meter_RecallSetup(h, I(p)); }},
        {"StoreName", Setting::StoreName, -3, "mem:stat:def %s,5", [](MeterHandle h, const Probe& p) { std::string name = p.text; return Meter_DefineStoreName(h, 5, name); }},
        {"AccessRight", Setting::AccessRight, -2, "acc:meas %s", [](MeterHandle h, const Probe& p) { return Meter_SetAccessRights(h, I(p), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0); }},
    };
    // clang-format on
    return rows;
}

// True when a line on the wire carries the header with a value.
bool Carries(const std::vector<std::string>& lines, const std::string& header) {
    for (const std::string& line : lines)
        if (line == header || line.rfind(header + " ", 0) == 0) return true;
    return false;
}

TEST(SettingsTable, EveryRowIsInItsPlaceAndProbedOnTheWire) {
    const auto settings = Meter_Settings();
    ASSERT_EQ(WireRows().size(), settings.size());
    for (std::size_t i = 0; i < settings.size(); ++i) {
        EXPECT_EQ(static_cast<std::size_t>(settings[i].id), i) << settings[i].label;
        EXPECT_EQ(WireRows()[i].id, settings[i].id) << settings[i].label;
    }
}

class SettingOnTheWire : public dlvtest::SimulatedMeterFixture,
                         public ::testing::WithParamInterface<WireRow> {
  protected:
    SimLink link() const override { return SimLink::Rs232; }  // a refusal comes back as NAK
};

TEST_P(SettingOnTheWire, LimitsAreWhatTheDriverAndTheMeterTake) {
    const WireRow& w = GetParam();
    const MeterSetting& row = Meter_Setting(w.id);
    if (w.prepare) w.prepare(sim->meter());
    for (const Probe& p : ProbesOf(row)) {
        SCOPED_TRACE(std::string(row.label) + " = " + p.text);
        sim->clearLog();
        const MeterStatus status = w.send(handle, p);
        if (p.inside) {
            EXPECT_TRUE(status == 0 || status == METER_ERR_LIMIT_NOT_ACK ||
                        (w.pairCode != 0 && status == w.pairCode))
                << "the driver or the meter refused a value the row takes: " << status;
            if (status == 0) {
                EXPECT_FALSE(sim->serialLines().empty());
            }
        } else if (row.driverChecks) {
            EXPECT_EQ(status, w.code) << "the driver took a value beyond the row";
            EXPECT_FALSE(Carries(sim->serialLines(), row.header)) << "the value went out";
        } else {
            EXPECT_EQ(status, METER_ERR_NAK) << "the meter took a value beyond the row";
        }
        // Automatic ranging has a command of its own, not a word of the range's.
        const SettingChoice* choice = Meter_SettingChoice(w.id, I(p));
        const bool wordless = choice != nullptr && choice->word == nullptr;
        if (w.meterCommand != nullptr && !wordless) {
            const std::string command = textnum::format(w.meterCommand, p.text.c_str());
            EXPECT_EQ(sim->meter().execute(command), p.inside) << command;
            sim->meter().dropReply();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EveryRow, SettingOnTheWire, ::testing::ValuesIn(WireRows()),
                         [](const ::testing::TestParamInfo<WireRow>& row) {
                             return std::string(row.param.name);
                         });

}  // namespace
