#pragma once
// Driver sessions and the two primitives every meter command is built on.
//
// The driver is one module-wide state (ten session slots, the interface kind,
// the last status); it is called from one thread and is not reentrant. Each
// session keeps the link it was opened on, and every operation on a handle
// uses that link, so sessions over RS-232 and GPIB live side by side. A reply
// loses its two-character line end; a reply that does not end with it within
// the 300-byte reply buffer is a framing error (METER_ERR_REPLY_FRAMING). The
// session's timeout bounds the whole of each answer, not each byte of it.
// Command texts holding a control byte (below 0x20, or 0x7F), or longer than
// the command buffer, are refused before anything is sent.

#include <string>
#include <vector>

#include "hv7418/status.h"

namespace hv7418 {

enum class InterfaceKind { Gpib, Rs232 };

inline constexpr int METER_MAX_SESSIONS = 10;
inline constexpr int METER_BUFFER_SIZE = 300;
// RS-232: the most bytes a reply may be preceded by (a late ACK of an
// earlier frame, line noise) before its STX; more is a framing error.
inline constexpr int METER_SERIAL_NOISE_MAX = 8;

// --- public operations -------------------------------------------------------
MeterStatus Meter_InitGpib(int address, int timeoutCode, int reset, std::string& identification,
                           MeterHandle& handle);
MeterStatus Meter_InitSerial(int port, int baud, double timeoutSeconds, std::string& identification,
                             int reset, MeterHandle& handle);
MeterStatus Meter_Close(MeterHandle handle);
MeterStatus Meter_GoToLocal(MeterHandle handle);
MeterStatus Meter_WriteCommand(MeterHandle handle, const std::string& command);
MeterStatus Meter_Query(MeterHandle handle, const std::string& command, std::string& reply);

// --- how the getters read the meter's replies ----------------------------------
// Lenient (the default): as the command set describes each getter (a leading
// integer of any text, every reply but the first keyword of a two-valued
// setting taken as the second, an unknown keyword leaving its output alone).
// Strict: a reply counts only when all of it is what its query asks for (a
// whole number, a word of its list, a number with at most a unit word after
// it, exactly so many comma-separated fields; blanks around it allowed). A
// reply that does not read leaves its output unchanged and the getter goes on
// with its next query; it returns METER_ERR_REPLY_UNREADABLE at the end unless
// a later query failed, whose status it returns. The replies of the last
// operation that did not read are kept for the caller's report.
enum class ReplyReading { Lenient, Strict };
void Meter_SetReplyReading(ReplyReading reading);
ReplyReading Meter_GetReplyReading();

struct UnreadableReply {
    std::string query;  // as sent ("DAT:SIZE? 4")
    std::string reply;
};
// The replies of the last operation that did not read (strict reading only);
// every operation starts with an empty list.
const std::vector<UnreadableReply>& Meter_UnreadableReplies();
void Meter_NoteUnreadableReply(const std::string& query, const std::string& reply);
void Meter_ClearUnreadableReplies();

// The text of the last command or query the driver wrote or tried to write
// (as given, without its framing): names the step a caller's operation
// stopped at ("DAT:SIZE? 5"). Forgetting it first tells an operation that
// sent nothing (a value refused before the wire) by an empty text.
const std::string& Meter_LastCommand();
void Meter_ForgetLastCommand();

// Switches to strict reading for its lifetime and back to what was set.
class StrictReplies {
  public:
    StrictReplies() : before_(Meter_GetReplyReading()) {
        Meter_SetReplyReading(ReplyReading::Strict);
    }
    ~StrictReplies() { Meter_SetReplyReading(before_); }
    StrictReplies(const StrictReplies&) = delete;
    StrictReplies& operator=(const StrictReplies&) = delete;

  private:
    ReplyReading before_;
};

// --- module state, for operations of the driver and for tests ------------------
void Meter_SetupTables();
MeterStatus Meter_LastStatus();
// The link of the last open attempt, failed or not.
InterfaceKind Meter_InterfaceKind();
int Meter_OpenCounter();

// Sets the last status to code and returns -1 when value lies outside
// [lowest, highest]; returns 0 otherwise.
int Meter_CheckIntRange(int value, int lowest, int highest, MeterStatus code);
// The same for reals; a value that does not compare (NaN) fails.
int Meter_CheckRealRange(double value, double lowest, double highest, MeterStatus code);

// Sets the last status (operations of the driver use this to record a failure).
void Meter_SetLastStatus(MeterStatus status);

// Forgets every session and the set-up flag, closing what is open; for tests
// that need a driver as at program start.
void Meter_ResetForTests();

}  // namespace hv7418
