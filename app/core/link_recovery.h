#pragma once
// What follows when the meter answers again after the link was lost, for the
// measurement tick (a quiet attempt every few seconds) and the Reconnect entry
// of the main window alike. The keeper (app/core/reconnect.h) only counts
// failures and opens the session again; this sits above it and the
// measurement loop:
//  - the identification is compared with the one the meter had; a different
//    meter is announced and its state read into the model afresh;
//  - while recording, one line marks the gap ("# link lost 10:15:02 -
//    10:15:09");
//  - a measurement that was running resumes ("IN" again).

#include <string>

namespace dlv {

// The message when another meter answers: this line, the new identification,
// then "Its settings are read afresh." (titled "Message :").
inline constexpr const char* ANOTHER_METER_TEXT = "Another meter answers now:";

// The session was opened again and answered with this identification.
void RecoverLink(const std::string& identification);

// The Reconnect entry: one attempt now; a failure shows the connection failure
// message. True when the link is back (or was not lost).
bool ReconnectNow();

}  // namespace dlv
