#pragma once
// Temperature compensation: state, temperature source, reference and manual
// temperature, PT100 and analogue input scaling, the ten temperature
// coefficients, and the present temperature.
//
// Every operation takes the session handle first (1..10, else -1) and stops
// at the first failing command or query with its status. Arguments are
// checked before anything is sent, with one exception: the manual
// temperature of Meter_ConfigureTempCompensation.

#include "hv7418/status.h"

namespace hv7418 {

// Temperature sources.
inline constexpr int TEMP_SOURCE_MANUAL = 0;
inline constexpr int TEMP_SOURCE_PT100 = 1;
inline constexpr int TEMP_SOURCE_VOLTAGE = 2;
inline constexpr int TEMP_SOURCE_CURRENT = 3;

// state 0..1 (-2); source 0..3 (-3); referenceTemp -9999.9..9999.9 (-4);
// manualTemp -9999.9..9999.9 (-5). The manual temperature is used and tested
// only for source 0, and only after state, source and reference have been
// sent: a bad manual temperature returns -5 with those three in effect.
MeterStatus Meter_ConfigureTempCompensation(MeterHandle handle, int state, int source,
                                            double referenceTemp, double manualTemp);
// An unknown source reply leaves source unwritten; the manual temperature is
// queried only when source then holds 0.
MeterStatus Meter_GetTempCompensation(MeterHandle handle, int& state, int& source,
                                      double& referenceTemp, double& manualTemp);
MeterStatus Meter_ReadTemperature(MeterHandle handle, double& temperature);

// Three values passed through unchecked, in order.
MeterStatus Meter_SetPt100Scaling(MeterHandle handle, double a, double b, double c);
MeterStatus Meter_GetPt100Scaling(MeterHandle handle, double& a, double& b, double& c);

// Input kinds of the analogue scaling.
inline constexpr int INPUT_VOLTAGE = 0;
inline constexpr int INPUT_CURRENT = 1;

// input 0 voltage / 1 current (-2); inputLow (-3) and inputHigh (-4) within
// 0..10 V or 0..20 mA; tempLow (-5), tempHigh (-6) within -200..800. Tested
// in the order kind, tempLow, tempHigh, inputLow, inputHigh.
MeterStatus Meter_SetInputScaling(MeterHandle handle, int input, double inputLow, double inputHigh,
                                  double tempLow, double tempHigh);
// input 0..1 (-2). A unit after a number (e.g. "4MA") is ignored; a missing
// field leaves its output unwritten.
MeterStatus Meter_GetInputScaling(MeterHandle handle, int input, double& inputLow,
                                  double& inputHigh, double& tempLow, double& tempHigh);

// number 1..10 (-2); value unchecked.
MeterStatus Meter_SetTempCoefficient(MeterHandle handle, int number, int value);
MeterStatus Meter_GetTempCoefficient(MeterHandle handle, int number, int& value);
// number 1..10 (-2).
MeterStatus Meter_SelectTempCoefficient(MeterHandle handle, int number);
// The leading integer of the meter's answer, which is the value of the
// selected coefficient rather than its number: a caller finds the number by
// comparing with the ten values.
MeterStatus Meter_GetSelectedTempCoefficient(MeterHandle handle, int& number);

}  // namespace hv7418
