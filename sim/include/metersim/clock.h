#pragma once
// Time as the simulated meter sees it: milliseconds on a monotonic scale.
// Tests use VirtualClock and move time on themselves; meter-sim uses
// RealClock.

#include <cstdint>

namespace metersim {

class Clock {
  public:
    virtual ~Clock() = default;
    // Milliseconds since an arbitrary origin; never goes back.
    virtual std::int64_t nowMs() const = 0;
    // Returns once nowMs() >= ms. A virtual clock jumps there at once.
    virtual void waitUntil(std::int64_t ms) = 0;
};

// Time stands still until the test advances it.
class VirtualClock final : public Clock {
  public:
    explicit VirtualClock(std::int64_t startMs = 0) : now_(startMs) {}
    std::int64_t nowMs() const override { return now_; }
    void waitUntil(std::int64_t ms) override {
        if (ms > now_) now_ = ms;
    }
    void advance(std::int64_t ms) {
        if (ms > 0) now_ += ms;
    }

  private:
    std::int64_t now_;
};

// The steady system clock; waitUntil sleeps.
class RealClock final : public Clock {
  public:
    std::int64_t nowMs() const override;
    void waitUntil(std::int64_t ms) override;
};

}  // namespace metersim
