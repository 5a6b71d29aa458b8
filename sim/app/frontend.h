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

// Monotonic time in microseconds.
long long monotonicUs();
// Sleeps until the monotonic time reaches us.
void sleepUntilUs(long long us);

}  // namespace metersim::app
