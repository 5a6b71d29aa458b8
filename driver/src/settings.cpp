// The table of the meter's settings.
#include "hv7418/settings.h"

#include <array>
#include <cmath>
#include <vector>

#include "hv7418/ranges.h"

namespace hv7418 {

namespace {

using K = SettingKind;
using S = Setting;

// clang-format off
constexpr SettingChoice OFF_ON[] = {{0, "off", "0", "Off"}, {1, "on", "1", "On"}};
// Choice values here start at 0 and run without gaps, matching each row's lowest and highest in
// buildRows; Meter_SettingTakes still checks membership, not the bounds.
constexpr SettingChoice AVERAGING_MODES[] = {
    {0, "MOV", "MOV", "Moving"}, {1, "REP", "REP", "Repeat"}};
constexpr SettingChoice LOAD_TYPES[] = {
    {0, "real", "REAL", "Real"}, {1, "comp", "COMP", "Inductive"}};
constexpr SettingChoice MEASURING_MODES[] = {
    {0, "refc", "refc", "Reference"}, {1, "nonc", "nonc", "nonc"},
    {2, "onec", "onec", "onec"},      {3, "stan", "stan", "Standard"}};
constexpr SettingChoice INTEGRATION_TIMES[] = {
    {0, "min", "min", "Minimum (min)"}, {1, "med", "med", "Medium (med)"},
    {2, "max", "max", "Maximum (max)"}, {3, "stan", "stan", "Standard (stan)"}};
constexpr SettingChoice MATH_FUNCTIONS[] = {
    {0, "OHM", "OHM", "OHM"}, {1, "DELT", "DELTA", "DELTA"}, {2, "LIM", "LIMIT", "LIMIT"}};
// The value the row takes is the position, 0 or 1, not the resolution itself: Meter_SettingTakes
// refuses 0.0005 but takes 1.
constexpr SettingChoice RESOLUTIONS[] = {
    {0, "0.0005", "0.0005", "0.0005"}, {1, "0.00005", "0.00005", "0.00005"}};
constexpr SettingChoice TEMP_SOURCES[] = {
    {0, "MAN", "MAN", "Manual (MAN)"},          {1, "PT100", "PT100", "PT100 sensor (PT100)"},
    {2, "UINP", "UINP", "Voltage input (UINP)"}, {3, "IINP", "IINP", "Current input (IINP)"}};
constexpr SettingChoice FAULT_MODES[] = {{0, "none", "NONE", "none"}, {1, "upp", "UPP", "upp"}};
// Values are the counts themselves, not positions: the row's bounds are 2..4, yet
// Meter_SettingTakes refuses 3 because no entry has it.
constexpr SettingChoice LIMIT_COUNTS[] = {{2, "2", "2", "2"}, {4, "4", "4", "4"}};
constexpr SettingChoice FILTER_TYPES[] = {
    {0, "ALL", "ALL", "All values (ALL)"},
    {1, "NOFAIL", "NOF", "Values without fault (NOFAIL)"},
    {2, "FAIL", "FAIL", "Faults only (FAIL)"},
    {3, "XVAL", "XVAL", "Every n-th value (XVAL)"},
    {4, "YTIME", "YTIM", "One value per interval (YTIME)"},
    {5, "DELTA", "DELT", "Values that changed by delta (DELTA)"}};
// clang-format on

// The range choices come from the table of the ranges: automatic ranging
// (0, no word of its own: it has a command of its own) and the seven ranges.
const std::vector<SettingChoice>& rangeChoices(bool withAutomatic) {
    // Both lists are built once, on the first call, and live in function statics, so the spans
    // that buildRows takes over them stay valid for as long as the settings table exists.
    auto build = [](bool automatic) {
        std::vector<SettingChoice> choices;
        // Value 0 carries null texts, so Meter_SettingCommand gives an empty string for automatic
        // ranging.
        if (automatic) choices.push_back({0, nullptr, nullptr, AUTOMATIC_RANGE_LABEL});
        for (const MeterRange& r : Meter_Ranges())
            choices.push_back({r.index, r.keyword, r.keyword, r.label});
        return choices;
    };
    static const std::vector<SettingChoice> all = build(true);
    static const std::vector<SettingChoice> ranges = build(false);
    return withAutomatic ? all : ranges;
}

// Values above the largest range's full scale are beyond what the meter
// takes as a resistance (reference value, limits, delta).
double largestResistance() {
    // The last row of the range table is 200 kΩ with full scale 200000.0, so the reference and
    // limit rows span -200000 to 200000 and the delta row 0.00001 to 200000.
    return Meter_Ranges().back().fullScale;
}

// Rows must stay in the order of the Setting enumerators, since Meter_Setting reads the row at the
// enumerator's numeric value; a row added out of step shifts every later id onto the wrong row.
// Headers are not unique (SCAL:VOLT, DAT:FILT:YTIM and HCOP:TDST each serve several rows), so a
// row is found by id only.
std::vector<MeterSetting> buildRows() {
    const double ohms = largestResistance();
    // Rows with this empty list have no choices: Meter_SettingChoice returns null for them and
    // Meter_SettingCommand an empty string, which holds also for Switch rows given this list
    // instead of OFF_ON.
    const std::span<const SettingChoice> none;
    const std::span<const SettingChoice> ranges = rangeChoices(true);
    // The auto-range bounds take only real ranges, so value 0 passes the main Range row but is
    // refused for AutoRangeLow and AutoRangeHigh.
    const std::span<const SettingChoice> rangeLimits = rangeChoices(false);
    // Text rows keep their length cap as highest, a double, which Meter_SettingTakesText compares
    // with the text's length.
    const double name = METER_NAME_MAX;
    // clang-format off
    return {
        {S::AveragingMode, "SENSE:AVER:TCON", K::Choice, 0, 1, AVERAGING_MODES, "", 0, "Average mode", true},
        {S::AveragingCount, "sens:aver:coun", K::Integer, 0, 100, none, "values", 0, "Average count", true},
        {S::LoadType, "sens:fres:load", K::Choice, 0, 1, LOAD_TYPES, "", 0, "Load", true},
        {S::Continuous, "init:cont", K::Switch, 0, 1, OFF_ON, "", 0, "Continuous", true},
        {S::VoltageLimit, "sour:volt:lim:stat", K::Switch, 0, 1, OFF_ON, "", 0, "20 mV limit", true},
        {S::MeasuringMode, "sens:fres:mode", K::Choice, 0, 3, MEASURING_MODES, "", 0, "Measure sequence", true},
        {S::IntegrationTime, "sens:fres:nplc", K::Choice, 0, 3, INTEGRATION_TIMES, "", 0, "Integration time", true},
        {S::Range, ":SENSE:FRES:RANG:MAN", K::Choice, 0, METER_RANGE_COUNT, ranges, "", 0, "Range", true},
        {S::AutoRangeLow, ":SENSE:FRES:RANG:LOW", K::Choice, 1, METER_RANGE_COUNT, rangeLimits, "", 0, "Auto-range from", true},
        {S::AutoRangeHigh, ":SENSE:FRES:RANG:UPP", K::Choice, 1, METER_RANGE_COUNT, rangeLimits, "", 0, "Auto-range to", true},
        {S::MathFunction, "calc:math:expr", K::Choice, 0, 2, MATH_FUNCTIONS, "", 0, "Math expression", true},
        {S::ReferenceValue, "sens:fres:ref", K::Real, -ohms, ohms, none, "\u03A9", 6, "Reference", false},
        {S::Resolution, "sens:fres:res", K::Choice, 0, 1, RESOLUTIONS, "", 0, "Resolution", true},
        {S::DisplayItem, "disp:rang", K::Switch, 0, 1, none, "", 0, "Display item", true},
        {S::DisplayContrast, ":DISP:CONT", K::Real, 0.0, 1.0, none, "", 2, "Display contrast", true},

        {S::TempCompState, "SENS:TCOM:STAT", K::Switch, 0, 1, none, "", 0, "Compensation state", true},
        {S::TempSource, "sens:tcom", K::Choice, 0, 3, TEMP_SOURCES, "", 0, "Sensor", true},
        {S::ReferenceTemperature, "SENS:TCOM:TEMP:REF", K::Real, -9999.9, 9999.9, none, "\u00B0C", 2, "Reference temperature", true},
        {S::ManualTemperature, "SENS:TCOM:TEMP", K::Real, -9999.9, 9999.9, none, "\u00B0C", 2, "Manual temperature", true},
        {S::Pt100Scaling, "SCAL:PT100", K::Real, -1e6, 1e6, none, "", 6, "PT100 scaling value", false},
        {S::VoltageInput, "SCAL:VOLT", K::Real, 0.0, 10.0, none, "V", 3, "Voltage input", true},
        {S::CurrentInput, "SCAL:CURR", K::Real, 0.0, 20.0, none, "mA", 3, "Current input", true},
        {S::ScaledTemperature, "SCAL:VOLT", K::Real, -200.0, 800.0, none, "\u00B0C", 2, "Scaled temperature", true},
        {S::CoefficientNumber, "SENS:TCOM:TCO:SEL", K::Integer, 1, 10, none, "", 0, "Coefficient number", true},
        {S::CoefficientValue, "SENS:TCOM:TCO", K::Integer, -99999, 99999, none, "", 0, "Temperature coefficient", false},

        {S::LimitCheckState, "CALC:LIM:STAT", K::Switch, 0, 1, none, "", 0, "Comparator", true},
        {S::LimitRelative, "CALC:LIM:REL", K::Switch, 0, 1, none, "", 0, "Relative (REL)", true},
        {S::FaultMode, "calc:lim:faul", K::Choice, 0, 1, FAULT_MODES, "", 0, "Fault mode", true},
        {S::LimitCount, "CALC:LIM:COUN", K::Choice, 2, 4, LIMIT_COUNTS, "", 0, "Number of limits", true},
        {S::LimitValue, "CALC:LIM:LOW", K::Real, -ohms, ohms, none, "\u03A9", 5, "Limit", false},
        {S::EnvelopeState, "SENS:ENV:STAT", K::Switch, 0, 1, none, "", 0, "Envelope", true},

        {S::LoggerState, "DAT:STAT", K::Switch, 0, 1, none, "", 0, "Data logger", true},
        {S::LoggerBlock, "DAT:SEL:BLOCK", K::Integer, 0, 31, none, "", 0, "Block", true},
        {S::BlockName, "DAT:STATE:DEF", K::Text, 0, name, none, "", 0, "Block name", true},
        {S::BlockSize, "DAT:SIZE", K::Integer, 0, 20000, none, "values", 0, "Block size", true},
        {S::RecordNumber, "dat:data:all?", K::Integer, 1, 20000, none, "", 0, "Memory number", true},
        {S::FilterType, "DAT:FILT", K::Choice, 0, 5, FILTER_TYPES, "", 0, "Filter", true},
        {S::FilterEveryN, "DAT:FILT:XVAL", K::Integer, 2, 9999, none, "", 0, "Every n-th value", true},
        {S::FilterHours, "DAT:FILT:YTIM", K::Integer, 0, 99, none, "h", 0, "Interval hours", true},
        {S::FilterMinutes, "DAT:FILT:YTIM", K::Integer, 0, 59, none, "min", 0, "Interval minutes", true},
        {S::FilterSeconds, "DAT:FILT:YTIM", K::Integer, 0, 59, none, "s", 0, "Interval seconds", true},
        {S::FilterDelta, "DAT:FILT:DELT", K::Real, 0.00001, ohms, none, "\u03A9", 5, "Delta", true},

        {S::Printing, "HCOP", K::Switch, 0, 1, none, "", 0, "Printer output", true},
        {S::PrintItem, "HCOP:ITEM:TEMP:STAT", K::Switch, 0, 1, none, "", 0, "Print item", true},
        {S::PrintHeader, "HCOP:HEAD", K::Integer, 1, 1000, none, "", 0, "Header", true},
        {S::PrintLabel, "HCOP:ITEM:LAB:TEXT", K::Text, 0, name, none, "", 0, "Label", true},
        {S::PrintHours, "HCOP:TDST", K::Integer, 0, 99, none, "h", 0, "Print interval hours", true},
        {S::PrintMinutes, "HCOP:TDST", K::Integer, 0, 59, none, "min", 0, "Print interval minutes", true},
        {S::PrintSeconds, "HCOP:TDST", K::Integer, 0, 59, none, "s", 0, "Print interval seconds", true},
        {S::StoreNumber, "*RCL", K::Integer, 0, 32, none, "", 0, "Store", true},
        {S::StoreName, "mem:stat:def", K::Text, 0, name, none, "", 0, "Store name", true},
        {S::AccessRight, "acc:meas", K::Switch, 0, 1, none, "", 0, "Front-panel access", true},
    };
    // clang-format on
}

}  // namespace

std::span<const MeterSetting> Meter_Settings() {
    // Built once on the first call (C++ runs this initialization once even with several threads);
    // the span points into this static vector.
    static const std::vector<MeterSetting> rows = buildRows();
    return rows;
}

const MeterSetting& Meter_Setting(Setting id) {
    // No bounds check: id must be an enumerator below the number of rows.
    return Meter_Settings()[static_cast<std::size_t>(id)];
}

bool Meter_SettingTakes(Setting id, double value) {
    const MeterSetting& row = Meter_Setting(id);
    switch (row.kind) {
        case SettingKind::Integer:
        case SettingKind::Real:
            // Bounds are inclusive: for Average count 0 and 100 pass and 101 fails; NaN fails both
            // comparisons.
            return value >= row.lowest && value <= row.highest;  // NaN fails
        case SettingKind::Switch:
            // Only exactly 0 or 1 is taken; 0.5 or 2 is refused.
            return value == 0.0 || value == 1.0;
        case SettingKind::Choice:
            // A choice row takes only the values listed in its choices, whatever lies between its
            // bounds.
            for (const SettingChoice& choice : row.choices)
                if (value == choice.value) return true;
            return false;
        case SettingKind::Text:
            // Text rows take no number; their values are checked by Meter_SettingTakesText.
            return false;
    }
    // Reached only for a kind value outside the enumerators.
    return false;
}

bool Meter_SettingTakesText(Setting id, std::string_view text) {
    const MeterSetting& row = Meter_Setting(id);
    // Only the length is checked, not the characters: with a cap of N, a text of N characters
    // passes and N+1 fails, and a row of any other kind refuses every text.
    return row.kind == SettingKind::Text && static_cast<double>(text.size()) <= row.highest;
}

const SettingChoice* Meter_SettingChoice(Setting id, int value) {
    // The first entry with the value wins; for a row with no choices the loop runs zero times and
    // gives null.
    for (const SettingChoice& choice : Meter_Setting(id).choices)
        if (choice.value == value) return &choice;
    return nullptr;
}

std::string Meter_SettingCommand(Setting id, int value) {
    const SettingChoice* choice = Meter_SettingChoice(id, value);
    // Empty when the value is not a choice or its word is null (automatic range), so callers must
    // not send an empty result. For Number of limits with value 4 this gives "CALC:LIM:COUN 4".
    if (choice == nullptr || choice->word == nullptr) return {};
    return std::string(Meter_Setting(id).header) + " " + choice->word;
}

}  // namespace hv7418
