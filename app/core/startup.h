#pragma once
// Start-up, the quit question and shutdown of the program.
//
// RunStartup does everything before the event loop: the command line, the
// working folders, the print defaults, the main panels, the interface
// settings (or the first-run choice), the connection and identification, the
// check marks, the wait until the meter is idle, the device state and the
// printer stop. The caller then runs the event loop (or ends) and calls
// Shutdown.

#include <string>
#include <vector>

namespace dlv {

enum class StartupResult { RunEventLoop, End };

// The bounds of the wait until the meter is idle: start-up goes on (with a
// message) after this many failed "STAT:OPER?" queries in a row, or after the
// measuring bit was seen set in this many polls (60 s of 0.01 s pauses).
inline constexpr int IDLE_POLL_MAX_FAILURES = 3;
inline constexpr int IDLE_POLL_MAX_BUSY_POLLS = 6000;
inline constexpr const char* IDLE_POLL_SILENT_TEXT =
    "The meter does not answer the status query.\nStart-up goes on without waiting for the end "
    "of the measurement.";
inline constexpr const char* IDLE_POLL_BUSY_TEXT =
    "The meter is still measuring after 60 s.\nStart-up goes on without waiting for the end of "
    "the measurement.";

inline constexpr const char* QUIT_QUESTION_TEXT = "Do you want to quit the program?";

// args: the command-line arguments without the program name.
StartupResult RunStartup(const std::vector<std::string>& args);

// The first-run interface choice; RunEventLoop to go on, End after "Abort".
// Creates "EXPORT" in the program data folder in every case.
StartupResult FirstRunChoice();

// Abort a running measurement and poll "STAT:OPER?" until bit 4 clears (bounded).
void WaitUntilMeterIdle();

// Polls "STAT:OPER?" every 0.01 s until bit 4 clears. Bounded: after
// IDLE_POLL_MAX_FAILURES failed queries in a row it shows silentText, after
// IDLE_POLL_MAX_BUSY_POLLS polls with the bit set busyText (each titled
// "Error-Message :", once) and gives up. True when the meter was seen idle.
bool PollUntilMeterIdle(const char* silentText, const char* busyText);

// The quit question (menu Quit and the close box): on Yes the event loop ends.
// Returns true when the user chose to quit.
bool RequestQuit();

// Destroys the main panels, closes the record file while recording, closes the
// session.
void Shutdown();

}  // namespace dlv
