#pragma once
// Faults a link injects on the meter's side, settable at run time. Counters
// count down as the faults are served; 0 means off.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace metersim {

struct LinkFaults {
    int nak = 0;         // the next frames are answered with NAK (not executed)
    int eot = 0;         // the next frames are answered with EOT (not executed)
    int silence = 0;     // the next frames get no answer at all (not executed)
    int garbage = 0;     // the next answers are preceded by junk bytes
    int cut = 0;         // the next replies stop half way (no end byte / no END)
    int dropAfter = -1;  // after this many more frames the meter falls silent for good
    int pullAfter = -1;  // after this many more frames the cable is pulled (front end closes)

    bool dropped = false;  // fallen silent (dropAfter reached)
    bool pulled = false;   // cable pulled (pullAfter reached)

    void reset() { *this = LinkFaults{}; }
};

// Parses "nak=2,eot=1,silence=1,garbage=1,cut=1,drop=10,pull=20"; false on
// an unknown name or a bad number.
bool parseLinkFaults(const char* text, LinkFaults& faults);

// Seeded random faults, about one per `rate` transactions (frames on RS-232,
// messages on GPIB), drawn evenly among the classes below. The same seed
// gives the same faults for the same traffic.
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

struct Chaos {
    bool on = false;
    std::uint64_t state = 1;
    int rate = 50;         // about one fault per this many transactions
    int timeoutMs = 2000;  // the client's timeout the late and stalled answers aim at
    int replugMs = 3000;   // how long a pulled cable stays out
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

// Parses "SEED[:RATE]" (RATE from 2); false on a bad text.
bool parseChaos(const char* text, Chaos& chaos);

}  // namespace metersim
