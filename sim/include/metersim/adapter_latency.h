#pragma once
// The receive side of a USB-serial adapter as its latency timer makes it:
// bytes that come in from the line wait in the adapter's buffer until the
// timer has run out since the first of them came in, or until the buffer
// holds 62 bytes (a 64-byte USB packet less its two status bytes); then all
// the waiting bytes go to the PC at once, and the next byte starts the
// timer anew. This is the longest a real adapter holds a byte: its timer
// runs freely, so there a byte waits between nothing and the timer's time.
// Times are nanoseconds of a monotonic clock the caller supplies.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace metersim {

class AdapterLatency {
  public:
    static constexpr std::size_t BUFFER_BYTES = 62;

    explicit AdapterLatency(int latencyMs = 0)
        : latencyNs_(latencyMs > 0 ? static_cast<std::int64_t>(latencyMs) * 1000000 : 0) {}

    bool holds() const { return latencyNs_ > 0; }

    // When each byte reaches the PC, given when each came in from the line
    // (in order, not decreasing). Without a timer: as it came in.
    std::vector<std::int64_t> deliveries(const std::vector<std::int64_t>& arrivals) const {
        if (!holds()) return arrivals;
        std::vector<std::int64_t> out(arrivals.size());
        std::size_t first = 0;
        while (first < arrivals.size()) {
            const std::int64_t timerEnds = arrivals[first] + latencyNs_;
            std::size_t end = first;
            while (end < arrivals.size() && end - first < BUFFER_BYTES &&
                   arrivals[end] < timerEnds) {
                ++end;
            }
            // A full buffer goes at once, with its last byte.
            const std::int64_t release =
                end - first == BUFFER_BYTES ? arrivals[end - 1] : timerEnds;
            for (std::size_t k = first; k < end; ++k) out[k] = release;
            first = end;
        }
        return out;
    }

  private:
    std::int64_t latencyNs_;
};

}  // namespace metersim
