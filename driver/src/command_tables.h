#pragma once
// The command value tables: the fixed command texts that an enumerated
// argument selects. Meter_SetupTables refills them at every open; an
// operation indexes a table only after its argument check has passed.

#include <array>
#include <string>

namespace hv7418 {

struct CommandTables {
    // Measurement settings.
    std::array<std::string, 2> averagingMode;
    std::array<std::string, 2> loadType;
    std::array<std::string, 2> continuous;
    std::array<std::string, 2> voltageLimit;
    std::array<std::string, 4> measuringMode;
    std::array<std::string, 4> integrationTime;
    std::array<std::string, 8> range;           // 0 automatic, 1..7 manual
    std::array<std::string, 8> autoRangeLower;  // index 1..7 used; 0 unused
    std::array<std::string, 8> autoRangeUpper;  // index 1..7 used; 0 unused
    std::array<std::string, 3> mathFunction;
    std::array<std::string, 2> resolution;

    // Temperature compensation.
    std::array<std::string, 4> tempSource;

    // Comparator and data logger.
    std::array<std::string, 2> faultMode;
    std::array<std::string, 6> filterKeyword;

    // Calibration.
    std::array<std::string, 2> calibrationState;
    std::array<std::string, 7> calibrationRange;
    std::array<std::string, 2> calibration20mVPoint;
    std::array<std::string, 2> calibrationVoltagePoint;
    std::array<std::string, 2> calibrationPt100Point;
};

// Fills every table with its texts (called from Meter_SetupTables at every open).
void Meter_FillCommandTables();

// The tables as last filled (all texts empty before the first open).
const CommandTables& Meter_CommandTables();

}  // namespace hv7418
