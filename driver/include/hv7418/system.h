#pragma once
// Front-panel access rights, the printer, the setting stores, the digital
// register outputs and inputs, date and time, key lock, and calibration.
//
// Every operation takes the session handle first (1..10, else -1), checks all
// its arguments before anything is sent (codes below), and stops at the
// first failing command or query with its status.
//
// Store names and the printer label: at most 10 characters. Accepted are the
// blank, every printable character except ";" "," '"' "'", and bytes 0x80
// and above; a text with a semicolon, comma, quote, line end or other
// control character is refused with its check code (store name -3, label -8)
// and nothing is sent, because it would change what the command line does.
// Before sending, the caller's text itself is changed: in a store name every
// blank except one in the last character becomes "_", in the label every
// blank. Replies carrying a name or label are read up to the first blank.

#include <string>

#include "hv7418/status.h"

namespace hv7418 {

// --- access rights ---------------------------------------------------------------

// 19 flags, each 0..1, one per lockable front-panel function. The checks run
// in the order of their codes: meas -2, expr -3, prin -4, comp -5, comm -6,
// mem -7, cont -8, stat -9, reg -10, cal -11, dat -12, scal -13, date -14,
// fast -15, limConf -16, limEval -17, envConf -18, envEval -19, manr -20.
// Sent in the order meas, expr, prin, comp, mem, comm, cont, stat, reg, cal,
// dat, scal, date, fast, limConf, limEval, envConf, envEval, manr.
MeterStatus Meter_SetAccessRights(MeterHandle handle, int meas, int expr, int prin, int comp,
                                  int cont, int mem, int comm, int stat, int reg, int scal, int dat,
                                  int cal, int date, int fast, int limConf, int limEval,
                                  int envConf, int envEval, int manr);
MeterStatus Meter_GetAccessRights(MeterHandle handle, int& meas, int& expr, int& prin, int& comp,
                                  int& cont, int& mem, int& comm, int& stat, int& reg, int& scal,
                                  int& dat, int& cal, int& date, int& fast, int& limConf,
                                  int& limEval, int& envConf, int& envEval, int& manr);

// --- printer -----------------------------------------------------------------------

// start 1 prints, 0 aborts printing (-2).
MeterStatus Meter_Print(MeterHandle handle, int start);
// "HCOP:ABOR": ends a printout start-up finds running (the short form of
// the abort Meter_Print sends; both end printing).
MeterStatus Meter_AbortPrintout(MeterHandle handle);
// Items temperature -2, number -3, label -4, time -5, date -6 (each 0..1);
// header 1..1000 (-7); label (-8, see the rule above); print interval hours
// 0..99 (-9), minutes 0..59 (-10), seconds 0..59 (-11). The label's blanks
// are replaced after the item and header commands have gone out.
MeterStatus Meter_ConfigurePrinter(MeterHandle handle, int tempItem, int numberItem, int labelItem,
                                   int timeItem, int dateItem, int header, std::string& label,
                                   int hours, int minutes, int seconds);
MeterStatus Meter_GetPrinterConfig(MeterHandle handle, int& tempItem, int& numberItem,
                                   int& labelItem, int& timeItem, int& dateItem, int& header,
                                   std::string& label, int& hours, int& minutes, int& seconds);
MeterStatus Meter_ResetPrintNumber(MeterHandle handle);

// --- setting stores ------------------------------------------------------------------

// store 0..32 (-2).
MeterStatus Meter_GetStoreName(MeterHandle handle, int store, std::string& name);
// store 0..32 (-2); name (-3, see the rule above).
MeterStatus Meter_DefineStoreName(MeterHandle handle, int store, std::string& name);
MeterStatus Meter_SaveSetup(MeterHandle handle, int store);
MeterStatus Meter_RecallSetup(MeterHandle handle, int store);

// --- registers, date and time, key lock ----------------------------------------------

// Output bits, each 0..1: bit2 (-2), bit1 (-3), bit0 (-4); sent as one number.
MeterStatus Meter_SetOutputRegister(MeterHandle handle, int bit2, int bit1, int bit0);
// Bits 3, 2, 1 and 0 of the input register.
MeterStatus Meter_GetInputRegister(MeterHandle handle, int& bit3, int& bit2, int& bit1, int& bit0);
// hour 0..23 (-2); minute 0..59 (-3); second 0..59 (-4); day 1..31 (-5);
// month 1..12 (-6); year 1900..3000 (-7).
MeterStatus Meter_SetDateTime(MeterHandle handle, int hour, int minute, int second, int day,
                              int month, int year);
// lock 0..1 (-2).
MeterStatus Meter_SetKeyLock(MeterHandle handle, int lock);

// --- calibration -----------------------------------------------------------------------

// state 0..1 (-2).
MeterStatus Meter_SetCalibrationState(MeterHandle handle, int state);
// calibrationRange 0..6 (-2), one below the measuring-range index; value
// unchecked.
MeterStatus Meter_CalibrateRange(MeterHandle handle, int calibrationRange, double value);
// point 0 low / 1 high (-2).
MeterStatus Meter_Calibrate20mVPoint(MeterHandle handle, int point);
MeterStatus Meter_Init20mVCalibration(MeterHandle handle);
MeterStatus Meter_Set20mVCalibration(MeterHandle handle, double a, double b, double c);
// point 0 low / 1 high (-2).
MeterStatus Meter_CalibrateVoltagePoint(MeterHandle handle, int point);
MeterStatus Meter_InitVoltageCalibration(MeterHandle handle);
MeterStatus Meter_SetVoltageCalibration(MeterHandle handle, double a, double b);
MeterStatus Meter_SetCurrentCalibration(MeterHandle handle, double value);
// point 0 low / 1 high (-2); value unchecked.
MeterStatus Meter_CalibratePt100Point(MeterHandle handle, int point, double value);
MeterStatus Meter_CalibratePt100(MeterHandle handle);

}  // namespace hv7418
