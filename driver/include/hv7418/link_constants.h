#pragma once
// The link's constants in one place: the baud rates the meter offers, the
// limits of a serial session's timeout, the default timeouts of the program,
// of dlv7418-cli and of the search for the meter, and the GPIB timeout code
// for a number of seconds.

#include <array>

namespace hv7418 {

// The rates the meter offers, highest first (the order the search tries).
inline constexpr std::array<int, 6> METER_BAUD_RATES = {38400, 19200, 9600, 4800, 2400, 1200};
// Meter_InitSerial takes any rate between the lowest and the highest.
inline constexpr int LOWEST_BAUD_RATE = METER_BAUD_RATES.back();
inline constexpr int HIGHEST_BAUD_RATE = METER_BAUD_RATES.front();
// The rate offered when none is stored yet (a first run) and dlv7418-cli's default.
inline constexpr int DEFAULT_BAUD_RATE = 9600;

// The timeout of a serial session, in seconds: 0 up to this.
inline constexpr double MAX_SERIAL_TIMEOUT_SECONDS = 72000.0;

// The program's session timeout: 10 s over RS-232, and the GPIB code of
// 10 s (13).
inline constexpr double PROGRAM_TIMEOUT_SECONDS = 10.0;
inline constexpr int PROGRAM_GPIB_TIMEOUT_CODE = 13;
// dlv7418-cli's session timeout unless --timeout says otherwise.
inline constexpr double CLI_TIMEOUT_SECONDS = 2.0;
// Each attempt of the search for the meter (a port at one baud rate).
inline constexpr double SEARCH_TIMEOUT_SECONDS = 0.3;

// The shortest GPIB timeout code (1..17) whose time is at least this many
// seconds; 17 (1000 s) when none is that long.
int Meter_GpibTimeoutCode(double seconds);

}  // namespace hv7418
