// The command value tables, filled at every open.
#include "command_tables.h"

#include "hv7418/ranges.h"

namespace hv7418 {

namespace {

CommandTables& tables() {
    static CommandTables instance;
    return instance;
}

}  // namespace

void Meter_FillCommandTables() {
    CommandTables& t = tables();

    t.averagingMode = {"SENSE:AVER:TCON MOV", "SENSE:AVER:TCON REP"};
    t.loadType = {"sens:fres:load real", "sens:fres:load comp"};
    t.continuous = {"init:cont off", "init:cont on"};
    t.voltageLimit = {"sour:volt:lim:stat off", "sour:volt:lim:stat on"};
    t.measuringMode = {"sens:fres:mode refc", "sens:fres:mode nonc", "sens:fres:mode onec",
                       "sens:fres:mode stan"};
    t.integrationTime = {"sens:fres:nplc min", "sens:fres:nplc med", "sens:fres:nplc max",
                         "sens:fres:nplc stan"};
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
    t.mathFunction = {"calc:math:expr OHM", "calc:math:expr DELT", "calc:math:expr LIM"};
    t.resolution = {"sens:fres:res 0.0005", "sens:fres:res 0.00005"};

    t.tempSource = {"sens:tcom MAN", "sens:tcom PT100", "sens:tcom UINP", "sens:tcom IINP"};

    t.faultMode = {"calc:lim:faul none", "calc:lim:faul upp"};
    t.filterKeyword = {"ALL", "NOFAIL", "FAIL", "XVAL", "YTIME", "DELTA"};

    t.calibrationState = {"CAL:STAT OFF", "CAL:STAT ON"};
    t.calibration20mVPoint = {"CAL:20MV:LOW", "CAL:20MV:HIGH"};
    t.calibrationVoltagePoint = {"CAL:VOLT:LOW", "CAL:VOLT:HIGH"};
    t.calibrationPt100Point = {"CAL:PT100:LOW", "CAL:PT100:HIGH"};
}

const CommandTables& Meter_CommandTables() {
    return tables();
}

}  // namespace hv7418
