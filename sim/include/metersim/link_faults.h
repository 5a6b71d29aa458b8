#pragma once
// Faults a link injects on the meter's side, settable at run time. Counters
// count down as the faults are served; 0 means off.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace metersim {

// What the PC took that a client could record (over RS-232: acknowledged;
// over GPIB: read whole, with END): a measured value a fetch delivered, or
// one logger record a read-out query delivered.
struct ServedValue {
    bool fetch = false;        // a fetch ("FE?"), else a logger record
    long sequence = 0;         // fetch: values fetched so far, this one included
    std::int64_t meterMs = 0;  // fetch: the meter's clock when it was taken
    int block = 0;             // logger: block and memory number
    int memory = 0;
    std::string value;  // the value text as sent
    std::string date;   // logger, dated queries: "dd,mm,yyyy"
    std::string time;   // logger, dated queries: "hh,mm,ss,cc"
    // Not a value: where a random fault spoilt a reply ("dropped-byte text
    // 5/14 FE?"), for a campaign to tell the faults framing shows from those
    // it cannot.
    std::string note;
};

struct LinkFaults {
    int nak = 0;         // the next frames are answered with NAK (not executed)
    int eot = 0;         // the next frames are answered with EOT (not executed)
    int silence = 0;     // the next frames get no answer at all (not executed)
    int garbage = 0;     // the next answers are preceded by junk bytes
    int cut = 0;         // the next replies stop half way (no end byte / no END)
    int dropAfter = -1;  // after this many more frames the meter falls silent for good
    int pullAfter = -1;  // after this many more frames the cable is pulled (front end closes)
    // RS-232: every frame of this command ("FE?", upper case) is answered with
    // NAK (not executed), for as long as it is set.
    std::string nakCommand;

    bool dropped = false;  // fallen silent (dropAfter reached)
    bool pulled = false;   // cable pulled (pullAfter reached)

    void reset() { *this = LinkFaults{}; }
};

// The values a reply to `command` served ("FE?" and the logger read-out
// queries), appended to out; fetched counts the fetches.
void noteServedReply(const std::string& command, const std::string& reply, long& fetched,
                     std::int64_t meterMs, std::vector<ServedValue>& out);

// Parses "nak=2,eot=1,silence=1,garbage=1,cut=1,drop=10,pull=20,nak-on=FE?";
// false on an unknown name or a bad number.
bool parseLinkFaults(const char* text, LinkFaults& faults);

// The dice of seeded random faults: about one fault per `rate` transactions
// (frames on RS-232, messages on GPIB). The same seed gives the same faults
// for the same traffic.
struct ChaosDice {
    bool on = false;
    std::uint64_t state = 1;
    int rate = 50;         // about one fault per this many transactions
    int timeoutMs = 2000;  // the client's timeout the late and stalled answers aim at
    int replugMs = 3000;   // how long a pulled cable (a dropped connection) stays out

    // One transaction: a class 0..classes-1 to inject, or -1.
    int roll(int classes);
};

// Parses "SEED[:RATE]" (RATE from 2); false on a bad text.
bool parseChaos(const char* text, ChaosDice& dice);

// RS-232 random faults, drawn evenly among the classes below.
enum class ChaosFault {
    Nak,          // the frame is answered with NAK (not executed)
    MissingAck,   // the frame gets no answer at all (not executed)
    LateReply,    // the reply comes late: past half the timeout, within it
    CutReply,     // the reply stops half way
    JunkByte,     // junk bytes before the answer
    DroppedByte,  // one byte of the reply is lost
    Stall,        // the answer comes only after the timeout has passed
    PulledCable,  // the cable is pulled and comes back after a few seconds
};
inline constexpr int CHAOS_FAULT_CLASSES = 8;

// The class's name in counts and options ("nak", "missing-ack", ...).
const char* chaosFaultName(ChaosFault fault);

struct Chaos : ChaosDice {
    std::array<long, CHAOS_FAULT_CLASSES> injected{};  // per class, as served
    // Drawn by the next transaction whatever the dice say, even when off
    // (tests place one fault where they want it); with nextOn, by the next
    // frame with that command text.
    std::optional<ChaosFault> next;
    std::string nextOn;

    // One transaction (its command text): the fault to inject, if any.
    std::optional<ChaosFault> draw(const std::string& command = {});
    void count(ChaosFault fault) { ++injected[static_cast<std::size_t>(fault)]; }
    long total() const;
    // "nak=N missing-ack=N ..." for the log and the side file.
    std::string countsText() const;
};

// GPIB random faults (the GPIB-Ethernet side), drawn evenly among these.
enum class GpibFault {
    CutReply,            // the reply stops half way, without END; the rest is lost
    LateReply,           // the reply comes late: past half the timeout, within it
    Stall,               // the reply comes only after the timeout: it is lost
    LostServiceRequest,  // the next service request is not seen (taken back)
    DroppedConnection,   // the controller drops its connections (the message is
                         // lost) and listens again after a few seconds
};
inline constexpr int GPIB_FAULT_CLASSES = 5;

// The class's name in counts ("cut-reply", "late-reply", "stall",
// "lost-srq", "dropped-connection").
const char* gpibFaultName(GpibFault fault);

struct GpibChaos : ChaosDice {
    std::array<long, GPIB_FAULT_CLASSES> injected{};  // per class, as served
    // Drawn by the next message whatever the dice say, even when off.
    std::optional<GpibFault> next;

    // One message: the fault to inject, if any.
    std::optional<GpibFault> draw();
    void count(GpibFault fault) { ++injected[static_cast<std::size_t>(fault)]; }
    long total() const;
    std::string countsText() const;
};

}  // namespace metersim
