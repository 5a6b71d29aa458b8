#pragma once
// A front end of meter-sim: file descriptors to watch and what to do when
// they are ready. The main loop polls all front ends together.

#include <poll.h>

#include <vector>

namespace metersim::app {

class FrontEnd {
  public:
    virtual ~FrontEnd() = default;
    // Appends the descriptors to watch now.
    virtual void watch(std::vector<pollfd>& fds) = 0;
    // Called for every watched descriptor after poll.
    virtual void ready(const pollfd& fd) = 0;
    // Called at least every 100 ms.
    virtual void tick() {}
    // The cable pulled (SIGUSR1) and plugged in again (SIGUSR2).
    virtual void pull() {}
    virtual void plugIn() {}
};

// A stop was asked for (SIGINT, SIGTERM): set from the signal handler, read
// by every loop that could otherwise wait on a client, so that no client can
// keep the simulator from ending.
void requestStop();
bool stopRequested();

// A client that takes none of the bytes sent to it for this long is given up.
inline constexpr long long STALLED_CLIENT_US = 1000000;

// Monotonic time (CLOCK_MONOTONIC) in microseconds and in nanoseconds.
long long monotonicUs();
long long monotonicNs();
// Sleep until the monotonic time reaches the given absolute deadline (no
// drift from one sleep to the next; a deadline already past returns at once).
// A stop asked for during the sleep ends it: an answer held back for a late
// or stalled reply (up to one and a half of the client's timeout) does not
// hold up the stop.
void sleepUntilUs(long long us);
void sleepUntilNs(long long ns);

}  // namespace metersim::app
