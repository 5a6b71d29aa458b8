#pragma once
// A meter on a virtual clock, and one conversation step per call.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "metersim/meter.h"

namespace simtest {

struct Step {
    std::string message;
    bool accepted;
    std::string reply;  // "" also means: no reply expected
};

inline metersim::MeterOptions quietOptions(metersim::Firmware fw,
                                           std::shared_ptr<metersim::VirtualClock> clock) {
    metersim::MeterOptions o;
    o.firmware = fw;
    o.clock = std::move(clock);
    o.resistance.nominalOhms = 1.2345;
    o.resistance.noiseOhms = 0.0;
    o.measurementTimeMs = 100;
    o.start = {2013, 3, 5, 8, 4, 9};
    return o;
}

class SimFixture : public ::testing::Test {
  protected:
    void make(metersim::Firmware fw = metersim::Firmware::Extended) {
        clock = std::make_shared<metersim::VirtualClock>(1000);
        meter = std::make_unique<metersim::Meter>(quietOptions(fw, clock));
    }
    void SetUp() override { make(); }

    // Sends a command and expects it accepted.
    void send(const std::string& message) {
        EXPECT_TRUE(meter->execute(message)) << message;
        EXPECT_FALSE(meter->hasReply()) << message;
    }
    // Sends a query and returns its reply ("<none>" when there is none).
    std::string ask(const std::string& message) {
        EXPECT_TRUE(meter->execute(message)) << message;
        if (!meter->hasReply()) return "<none>";
        return meter->takeReply();
    }
    void run(const std::vector<Step>& steps) {
        for (const Step& s : steps) {
            bool ok = meter->execute(s.message);
            EXPECT_EQ(ok, s.accepted) << s.message;
            std::string r = meter->hasReply() ? meter->takeReply() : "";
            EXPECT_EQ(r, s.reply) << s.message;
        }
    }
    // Starts a measurement and lets it finish.
    std::string measureOnce() {
        send("IN");
        clock->advance(100);
        return ask("FE?");
    }

    std::shared_ptr<metersim::VirtualClock> clock;
    std::unique_ptr<metersim::Meter> meter;
};

}  // namespace simtest
