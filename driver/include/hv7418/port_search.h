#pragma once
// The search for the meter: every present serial port that no program holds
// is tried at each baud rate the meter offers, highest first, with a short
// timeout: the identification query in the meter's framing (the open of a
// session, Meter_InitSerial), on a port number no session uses, pointed at
// the device for the attempt. A port where a meter answered is not tried at
// lower rates.

#include <functional>
#include <string>
#include <vector>

namespace hv7418 {

// The rates the meter offers, highest first.
const std::vector<int>& MeterBaudRates();

// One device to try: its path and the COM number that maps to it (0: none).
struct SearchCandidate {
    std::string device;
    int comNumber = 0;
};

// The present devices: those COM1..16 map to, then the ports the system
// reports that no COM number maps to (each device once, by its real path);
// phantom ports (no hardware behind them) are left out.
std::vector<SearchCandidate> SearchCandidates();

struct SearchOutcome {
    std::string device;
    int comNumber = 0;
    bool found = false;
    int baud = 0;                // found: the rate the meter answered at
    std::string identification;  // found: the reply to "*IDN?"
    bool busy = false;           // another program holds the port
    std::string problem;         // not found: why (busy, no permission, no answer)
};

// Called before each attempt; false cancels the search (what was found so
// far is returned).
using SearchProgress = std::function<bool(const SearchCandidate&, int baud)>;

// Tries the candidates. No port number free for the attempts leaves the
// outcomes empty.
std::vector<SearchOutcome> SearchForMeter(const std::vector<SearchCandidate>& candidates,
                                          double timeoutSeconds, const SearchProgress& progress);

}  // namespace hv7418
