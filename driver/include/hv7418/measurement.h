#pragma once
// Measurement settings: averaging, continuous measuring, source voltage limit,
// load type, measuring mode, integration time, range and the limits of
// automatic ranging, the math function with reference value and resolution,
// and the front display.
//
// Every operation takes the session handle first (1..10, else -1), checks all
// its arguments before anything is sent (the code of each check is given
// below), and stops at the first failing command or query with its status.
// Outputs parsed before a failure keep their values.
//
// Range index: 0 automatic, 1 = 200 mOhm, 2 = 2 Ohm, 3 = 20 Ohm, 4 = 200 Ohm,
// 5 = 2 kOhm, 6 = 20 kOhm, 7 = 200 kOhm.

#include "hv7418/status.h"

namespace hv7418 {

// averagingMode 0 moving / 1 repeating (-2); averagingCount 0..100 (-3);
// loadType 0 real / 1 inductive ("comp") (-4); continuous 0..1 (-5); voltageLimit 0..1
// (-6); measuringMode 0..3 (-7); integrationTime 0..3 (-8).
// Sent in the order averaging mode, count, continuous, voltage limit, load
// type, measuring mode, integration time.
MeterStatus Meter_ConfigureMeasurement(MeterHandle handle, int averagingMode, int averagingCount,
                                       int loadType, int continuous, int voltageLimit,
                                       int measuringMode, int integrationTime);
// Reads the same seven settings back. Averaging mode and load type are 1 for
// every reply but "MOV" / "REAL"; an unknown measuring mode or integration
// time leaves its output unwritten.
MeterStatus Meter_GetMeasurementConfig(MeterHandle handle, int& averagingMode, int& averagingCount,
                                       int& loadType, int& continuous, int& voltageLimit,
                                       int& measuringMode, int& integrationTime);

// rangeIndex 0..7 (-2). A manual range first switches automatic ranging off.
MeterStatus Meter_SetRange(MeterHandle handle, int rangeIndex);
// 0 when automatic ranging is on, else the manual range (0 for a name the
// driver does not know).
MeterStatus Meter_GetRange(MeterHandle handle, int& rangeIndex);
// "SENSE:FRES:RANG?": the range in use, also under automatic ranging, 1..7
// (lenient: 0 for a name the driver does not know).
MeterStatus Meter_GetPresentRange(MeterHandle handle, int& rangeIndex);

// lower 1..7 (-2); upper 1..7 (-3); lower must lie below upper (-4).
MeterStatus Meter_SetAutoRangeLimits(MeterHandle handle, int lower, int upper);
MeterStatus Meter_GetAutoRangeLimits(MeterHandle handle, int& lower, int& upper);

// mathFunction 0 ohm / 1 delta / 2 limit (-2); referenceOhms unchecked;
// resolution 0 (0.0005) / 1 (0.00005) (-3). Queries the manual range first
// (reply discarded).
MeterStatus Meter_ConfigureMath(MeterHandle handle, int mathFunction, double referenceOhms,
                                int resolution);
// An unknown math function reply leaves mathFunction unwritten; resolution is
// 1 for every reply but "0.0005"; the reference comes back in ohms.
MeterStatus Meter_GetMathConfig(MeterHandle handle, int& mathFunction, double& referenceOhms,
                                int& resolution);

// Eight display flags, each 0..1, codes -2..-9 in order.
MeterStatus Meter_ConfigureDisplay(MeterHandle handle, int range, int current, int temperature,
                                   int samples, int trigger, int autoRange, int load,
                                   int measuringMode);
MeterStatus Meter_GetDisplayConfig(MeterHandle handle, int& range, int& current, int& temperature,
                                   int& samples, int& trigger, int& autoRange, int& load,
                                   int& measuringMode);

// contrast 0.0..1.0 (-2).
MeterStatus Meter_SetDisplayContrast(MeterHandle handle, double contrast);
MeterStatus Meter_GetDisplayContrast(MeterHandle handle, double& contrast);

}  // namespace hv7418
