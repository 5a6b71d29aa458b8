#pragma once
// Construction options of a simulated meter.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "metersim/clock.h"

namespace metersim {

// Older firmware has no "DAT:SIZE?" for the total logger memory and sends
// dates as dd,mm,yy; extended firmware has both and sends dd,mm,yyyy.
enum class Firmware { Older, Extended };

// One scripted reading of the resistance under test.
struct Sample {
    double ohms = 0.0;
    std::uint8_t faultBits = 0;  // resistance status bits 7..0 (0x40 open sense leads)
    bool overrange = false;      // the reading lies beyond every range (">>>")
    // When set, the value text the meter answers for this reading (a number
    // and its unit word as written, "12.345MOHM"), in place of the text of
    // its range and resolution; ohms is its value.
    std::string text;
};

// The resistance on the meter's terminals.
struct ResistanceUnderTest {
    double nominalOhms = 1.2345;
    double noiseOhms = 0.00001;       // standard deviation of each reading
    double driftOhmsPerSecond = 0.0;  // added per second of meter time
    std::uint8_t faultBits = 0;       // a persistent fault (0x40 = open leads)
    std::vector<Sample> sequence;     // when not empty: served in turn, then again
};

// What "FE?" answers once the newest value has been fetched and no newer one
// is complete: Newest answers that value again; Once has nothing to send
// (over RS-232 the meter answers EOT), as before the first value.
enum class FetchMode { Newest, Once };

// Meter date and time at construction; year 0 takes the system's local time.
struct DateTime {
    int year = 0, month = 1, day = 1, hour = 0, minute = 0, second = 0;
};

struct MeterOptions {
    Firmware firmware = Firmware::Extended;
    std::uint64_t seed = 1;
    ResistanceUnderTest resistance;
    // Milliseconds per measured value; negative: from the integration time,
    // the measuring mode and the averaging (see sim/README.md).
    int measurementTimeMs = -1;
    // nullptr: a RealClock.
    std::shared_ptr<Clock> clock;
    DateTime start;
    // The firmware date in identification field 4 as MMYY; empty: by generation
    // ("1196" older, "0905" extended).
    std::string firmwareDate;
    // Total logger memory in values; 0: 20000 older, 40000 extended.
    int loggerMemory = 0;
    // The environment the temperature sources see.
    double ambientCelsius = 23.0;  // at the PT100 sensor
    double voltageInput = 2.3;     // volts at the voltage input
    double currentInputMa = 8.6;   // milliamperes at the current input
    int inputRegister = 0;         // the four digital inputs, bits 3..0
    FetchMode fetch = FetchMode::Newest;
};

std::vector<Sample> parseSampleList(const std::string& text, bool* ok = nullptr);

}  // namespace metersim
