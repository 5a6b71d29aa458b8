#pragma once
// Faults a link injects on the meter's side, settable at run time. Counters
// count down as the faults are served; 0 means off.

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

}  // namespace metersim
