// The command value tables, filled at every open.
#include "command_tables.h"

#include "hv7418/ranges.h"
#include "hv7418/settings.h"

namespace hv7418 {

namespace {

CommandTables& tables() {
    static CommandTables instance;
    return instance;
}

// The set commands of a choice or worded switch of the settings table, by
// value 0..N-1.
template <std::size_t N>
void fill(std::array<std::string, N>& table, Setting id) {
    for (std::size_t i = 0; i < N; ++i) table[i] = Meter_SettingCommand(id, static_cast<int>(i));
}

}  // namespace

void Meter_FillCommandTables() {
    CommandTables& t = tables();

    // The words of every enumerated setting from the table of the settings.
    fill(t.averagingMode, Setting::AveragingMode);
    fill(t.loadType, Setting::LoadType);
    fill(t.continuous, Setting::Continuous);
    fill(t.voltageLimit, Setting::VoltageLimit);
    fill(t.measuringMode, Setting::MeasuringMode);
    fill(t.integrationTime, Setting::IntegrationTime);
    // Every range keyword from the table of the ranges.
    t.range[0] = ":SENSE:FRES:RANG:AUTO ON";
    t.autoRangeLower[0].clear();
    t.autoRangeUpper[0].clear();
    for (const MeterRange& r : Meter_Ranges()) {
        const auto i = static_cast<std::size_t>(r.index);
        t.range[i] = std::string(":SENSE:FRES:RANG:MAN ") + r.keyword;
        t.autoRangeLower[i] = std::string(":SENSE:FRES:RANG:LOW ") + r.keyword;
        t.autoRangeUpper[i] = std::string(":SENSE:FRES:RANG:UPP ") + r.keyword;
        t.calibrationRange[i - 1] = std::string("CAL:FRES ") + r.keyword;
    }
    fill(t.mathFunction, Setting::MathFunction);
    fill(t.resolution, Setting::Resolution);

    fill(t.tempSource, Setting::TempSource);

    fill(t.faultMode, Setting::FaultMode);
    // The filter keyword goes inside "DAT:FILT %i,%s": the word alone.
    for (std::size_t i = 0; i < t.filterKeyword.size(); ++i)
        t.filterKeyword[i] = Meter_SettingChoice(Setting::FilterType, static_cast<int>(i))->word;

    t.calibrationState = {"CAL:STAT OFF", "CAL:STAT ON"};
    t.calibration20mVPoint = {"CAL:20MV:LOW", "CAL:20MV:HIGH"};
    t.calibrationVoltagePoint = {"CAL:VOLT:LOW", "CAL:VOLT:HIGH"};
    t.calibrationPt100Point = {"CAL:PT100:LOW", "CAL:PT100:HIGH"};
}

const CommandTables& Meter_CommandTables() {
    return tables();
}

}  // namespace hv7418
