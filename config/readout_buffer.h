#pragma once
// The result of the last data-logger read-out: filled by the read-out
// (logger/), listed and plotted by its panels, written by the ASCII export
// (files/). Plain data, no behaviour.

#include <string>
#include <vector>

#include "config/device_config.h"

namespace dlv {

// One value read out of the logger. A reply text longer than its field is cut
// to the field's capacity. `read` is false for a record whose chunk or single
// query failed: its texts stay empty and the export leaves its number and
// unit empty rather than inventing a value.
struct ReadoutRecord {
    FixedText<11> date;   // dd.mm.yyyy; empty in values-only mode
    FixedText<15> time;   // hh:mm:ss:cc; empty in values-only mode
    FixedText<34> value;  // number, blank, unit (as ValueTextToOhms rewrites it)
    bool read = false;
};

// The block statistics as the meter answers them, each rewritten as number,
// blank, unit; the first three also in ohms for the plot lines.
struct BlockStatistics {
    FixedText<30> minimum;
    FixedText<30> maximum;
    FixedText<30> average;
    FixedText<30> deviation;
    double minimumOhms = 0.0;
    double maximumOhms = 0.0;
    double averageOhms = 0.0;
};

struct ReadoutBuffer {
    int block = 0;
    int fromMemory = 0;  // memory numbers of the first and last record
    int toMemory = 0;
    bool valuesOnly = false;
    bool withStatistics = false;
    // One record and one plot value (ohms) per memory number, ascending.
    std::vector<ReadoutRecord> records;
    std::vector<float> plotValues;
    BlockStatistics statistics;  // when withStatistics
    bool allocated = false;
    // A read-out the user cancelled keeps what was read so far.
    bool partial = false;

    // Records whose value could not be read.
    int unreadCount() const {
        int n = 0;
        for (const auto& r : records) n += r.read ? 0 : 1;
        return n;
    }
    void release() { *this = ReadoutBuffer{}; }
};

}  // namespace dlv
