#pragma once
// Every setting the meter takes, one row each: the command header on the
// wire, the kind of value, its limits or its words, the unit and decimals it
// is shown with, and the label a person reads. The driver checks its
// arguments against these rows, the model's rules and the panels' controls
// are built from them, and the CLI checks its values by them.
//
// A family of settings with the same facts (the 19 front-panel access flags,
// the eight display items, the six limit values, the five printer items) is
// one row; its header names the first member.

#include <span>
#include <string>
#include <string_view>

namespace hv7418 {

enum class SettingKind {
    Integer,  // a whole number within [lowest, highest]
    Real,     // a number within [lowest, highest], shown with `decimals`
    Choice,   // one of `choices`, by value
    Switch,   // 0 (off) or 1 (on); `choices` holds the words when the wire uses words
    Text,     // at most `highest` characters
};

enum class Setting {
    // Measurement.
    AveragingMode,
    AveragingCount,
    LoadType,
    Continuous,
    VoltageLimit,
    MeasuringMode,
    IntegrationTime,
    Range,
    AutoRangeLow,
    AutoRangeHigh,
    MathFunction,
    ReferenceValue,
    Resolution,
    DisplayItem,
    DisplayContrast,
    // Temperature compensation and scaling.
    TempCompState,
    TempSource,
    ReferenceTemperature,
    ManualTemperature,
    Pt100Scaling,
    VoltageInput,
    CurrentInput,
    ScaledTemperature,
    CoefficientNumber,
    CoefficientValue,
    // Comparator and envelope.
    LimitCheckState,
    LimitRelative,
    FaultMode,
    LimitCount,
    LimitValue,
    EnvelopeState,
    // Data logger.
    LoggerState,
    LoggerBlock,
    BlockName,
    BlockSize,
    RecordNumber,
    FilterType,
    FilterEveryN,
    FilterHours,
    FilterMinutes,
    FilterSeconds,
    FilterDelta,
    // Printer, stored setups, front-panel access.
    Printing,
    PrintItem,
    PrintHeader,
    PrintLabel,
    PrintHours,
    PrintMinutes,
    PrintSeconds,
    StoreNumber,
    StoreName,
    AccessRight,
};

// One value of a choice (or the word of a switch position).
struct SettingChoice {
    int value;
    const char* word;   // what the set command carries after its header ("MOV")
    const char* reply;  // what the meter answers for it ("MOV"; "DELTA" for the word "DELT")
    const char* label;  // what a person reads ("Moving")
};

struct MeterSetting {
    Setting id;
    const char* header;  // as the driver writes it: "sens:aver:coun"
    SettingKind kind;
    double lowest;                           // Integer, Real: the limits, both taken; Text: 0
    double highest;                          // Text: the most characters
    std::span<const SettingChoice> choices;  // Choice; Switch with words; else empty
    const char* unit;                        // on screen, UTF-8: "Ω", "°C", "values"; "" for none
    int decimals;                            // Real: decimals shown; one step is 10^-decimals
    const char* label;                       // "Average count"
    // True when the driver refuses a value beyond the limits (with the code
    // of the argument); false when it leaves that to the meter (a real is
    // then only kept finite and within what "%f" can write).
    bool driverChecks;
};

// The most characters of a name or label on the meter (block and store
// names, the printer label).
inline constexpr int METER_NAME_MAX = 10;

// Every row, in the order of the enumeration.
std::span<const MeterSetting> Meter_Settings();
const MeterSetting& Meter_Setting(Setting id);

// True when the row takes the value: within the limits (Integer, Real; a
// real that does not compare is not taken), one of the values (Choice), 0
// or 1 (Switch).
bool Meter_SettingTakes(Setting id, double value);
// True when a text row takes the text by its length.
bool Meter_SettingTakesText(Setting id, std::string_view text);

// The choice of a value; nullptr when the row has none with it.
const SettingChoice* Meter_SettingChoice(Setting id, int value);
// The set command of a choice or a worded switch: header, blank, word
// ("SENSE:AVER:TCON MOV"); empty for a value the row does not have.
std::string Meter_SettingCommand(Setting id, int value);

}  // namespace hv7418
