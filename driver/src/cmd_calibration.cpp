// Calibration commands.
#include "hv7418/system.h"

#include "cmd_common.h"
#include "command_tables.h"

namespace hv7418 {

using cmd::checkInt;
using cmd::checkWireReal;
using cmd::enter;
using textnum::format;

// enter() zeroes the last status, clears unreadable-reply notes and checks the handle (-1). The
// state 0 or 1 (else -2) indexes the calibrationState table, whose text is sent as is.
MeterStatus Meter_SetCalibrationState(MeterHandle handle, int state) {
    if (MeterStatus s = enter(handle)) return s;
    if (MeterStatus s = checkInt(state, 0, 1, -2)) return s;
    return Meter_WriteCommand(handle, Meter_CommandTables().calibrationState[state]);
}

// calibrationRange 0..6 indexes the calibrationRange table. The value must be finite and within
// ±1e15 (else -3). It is sent after a comma with six decimals, so 1.5 goes out as the table text
// followed by ",1.500000".
MeterStatus Meter_CalibrateRange(MeterHandle handle, int calibrationRange, double value) {
    if (MeterStatus s = enter(handle)) return s;
    if (MeterStatus s = checkInt(calibrationRange, 0, 6, -2)) return s;
    if (MeterStatus s = checkWireReal(value, -3)) return s;
    const std::string& text = Meter_CommandTables().calibrationRange[calibrationRange];
    return Meter_WriteCommand(handle, format("%s,%f", text.c_str(), value));
}

// Point 0 or 1 selects the calibration20mVPoint table entry; any other point returns -2.
MeterStatus Meter_Calibrate20mVPoint(MeterHandle handle, int point) {
    if (MeterStatus s = enter(handle)) return s;
    if (MeterStatus s = checkInt(point, 0, 1, -2)) return s;
    return Meter_WriteCommand(handle, Meter_CommandTables().calibration20mVPoint[point]);
}

// Only the handle is checked; the command text is fixed.
MeterStatus Meter_Init20mVCalibration(MeterHandle handle) {
    if (MeterStatus s = enter(handle)) return s;
    return Meter_WriteCommand(handle, "CAL:20MV:INIT");
}

// The arguments are checked in order, so the first bad one sets the code: -2 for a, -3 for b, -4
// for c. For example, 1, 2, 0.5 is sent as "CAL:20MV 1.000000,2.000000,0.500000".
MeterStatus Meter_Set20mVCalibration(MeterHandle handle, double a, double b, double c) {
    if (MeterStatus s = enter(handle)) return s;
    if (MeterStatus s = checkWireReal(a, -2)) return s;
    if (MeterStatus s = checkWireReal(b, -3)) return s;
    if (MeterStatus s = checkWireReal(c, -4)) return s;
    return Meter_WriteCommand(handle, format("CAL:20MV %f,%f,%f", a, b, c));
}

MeterStatus Meter_CalibrateVoltagePoint(MeterHandle handle, int point) {
    if (MeterStatus s = enter(handle)) return s;
    if (MeterStatus s = checkInt(point, 0, 1, -2)) return s;
    return Meter_WriteCommand(handle, Meter_CommandTables().calibrationVoltagePoint[point]);
}

MeterStatus Meter_InitVoltageCalibration(MeterHandle handle) {
    if (MeterStatus s = enter(handle)) return s;
    return Meter_WriteCommand(handle, "CAL:VOLT:INIT");
}

// a fails with -2 and b with -3; both are sent with six decimals, comma-separated.
MeterStatus Meter_SetVoltageCalibration(MeterHandle handle, double a, double b) {
    if (MeterStatus s = enter(handle)) return s;
    if (MeterStatus s = checkWireReal(a, -2)) return s;
    if (MeterStatus s = checkWireReal(b, -3)) return s;
    return Meter_WriteCommand(handle, format("CAL:VOLT %f,%f", a, b));
}

MeterStatus Meter_SetCurrentCalibration(MeterHandle handle, double value) {
    if (MeterStatus s = enter(handle)) return s;
    if (MeterStatus s = checkWireReal(value, -2)) return s;
    return Meter_WriteCommand(handle, format("CAL:CURR %f", value));
}

// Unlike the range calibration, the value follows the table text after a blank rather than a
// comma.
MeterStatus Meter_CalibratePt100Point(MeterHandle handle, int point, double value) {
    if (MeterStatus s = enter(handle)) return s;
    if (MeterStatus s = checkInt(point, 0, 1, -2)) return s;
    if (MeterStatus s = checkWireReal(value, -3)) return s;
    const std::string& text = Meter_CommandTables().calibrationPt100Point[point];
    return Meter_WriteCommand(handle, format("%s %f", text.c_str(), value));
}

// Takes no argument beyond the handle, so only the handle check can fail before the write.
MeterStatus Meter_CalibratePt100(MeterHandle handle) {
    if (MeterStatus s = enter(handle)) return s;
    return Meter_WriteCommand(handle, "CAL:PT100");
}

}  // namespace hv7418
