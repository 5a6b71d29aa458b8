// The command value tables, filled at every open.
#include "command_tables.h"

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
    t.range = {":SENSE:FRES:RANG:AUTO ON",    ":SENSE:FRES:RANG:MAN 200MOHM",
               ":SENSE:FRES:RANG:MAN 2OHM",   ":SENSE:FRES:RANG:MAN 20OHM",
               ":SENSE:FRES:RANG:MAN 200OHM", ":SENSE:FRES:RANG:MAN 2KOHM",
               ":SENSE:FRES:RANG:MAN 20KOHM", ":SENSE:FRES:RANG:MAN 200KOHM"};
    t.autoRangeLower = {"",
                        ":SENSE:FRES:RANG:LOW 200MOHM",
                        ":SENSE:FRES:RANG:LOW 2OHM",
                        ":SENSE:FRES:RANG:LOW 20OHM",
                        ":SENSE:FRES:RANG:LOW 200OHM",
                        ":SENSE:FRES:RANG:LOW 2KOHM",
                        ":SENSE:FRES:RANG:LOW 20KOHM",
                        ":SENSE:FRES:RANG:LOW 200KOHM"};
    t.autoRangeUpper = {"",
                        ":SENSE:FRES:RANG:UPP 200MOHM",
                        ":SENSE:FRES:RANG:UPP 2OHM",
                        ":SENSE:FRES:RANG:UPP 20OHM",
                        ":SENSE:FRES:RANG:UPP 200OHM",
                        ":SENSE:FRES:RANG:UPP 2KOHM",
                        ":SENSE:FRES:RANG:UPP 20KOHM",
                        ":SENSE:FRES:RANG:UPP 200KOHM"};
    t.mathFunction = {"calc:math:expr OHM", "calc:math:expr DELT", "calc:math:expr LIM"};
    t.resolution = {"sens:fres:res 0.0005", "sens:fres:res 0.00005"};

    t.tempSource = {"sens:tcom MAN", "sens:tcom PT100", "sens:tcom UINP", "sens:tcom IINP"};

    t.faultMode = {"calc:lim:faul none", "calc:lim:faul upp"};
    t.filterKeyword = {"ALL", "NOFAIL", "FAIL", "XVAL", "YTIME", "DELTA"};

    t.calibrationState = {"CAL:STAT OFF", "CAL:STAT ON"};
    t.calibrationRange = {"CAL:FRES 200MOHM", "CAL:FRES 2OHM",  "CAL:FRES 20OHM",
                          "CAL:FRES 200OHM",  "CAL:FRES 2KOHM", "CAL:FRES 20KOHM",
                          "CAL:FRES 200KOHM"};
    t.calibration20mVPoint = {"CAL:20MV:LOW", "CAL:20MV:HIGH"};
    t.calibrationVoltagePoint = {"CAL:VOLT:LOW", "CAL:VOLT:HIGH"};
    t.calibrationPt100Point = {"CAL:PT100:LOW", "CAL:PT100:HIGH"};
}

const CommandTables& Meter_CommandTables() {
    return tables();
}

}  // namespace hv7418
