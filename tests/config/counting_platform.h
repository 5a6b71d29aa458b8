#pragma once
// The scripted platform with every gauge advance counted (the scripted one
// stops its gauge at the maximum, as the real one does) and every pause,
// advance and progress call kept in one ordered trace.

#include <string>
#include <vector>

#include "forwarding_platform.h"
#include "scripted_platform.h"

namespace dlvtest {

class CountingPlatform final : public ForwardingPlatform {
  public:
    CountingPlatform() : ForwardingPlatform(s) {}

    dlv::ScriptedPlatform s;
    int advances = 0;         // since the last progressShow
    std::vector<int> maxima;  // every progressShow maximum
    std::vector<std::string>
        trace;  // "show <label> <max>", "adv", "hide", "pause <s>", "busy <0|1>"

    void message(const std::string& t, const std::string& x) override {
        trace.push_back("message " + t);
        ForwardingPlatform::message(t, x);
    }
    int buttons(const std::string& t, const std::string& x, const std::vector<std::string>& l,
                int a, int e, int c) override {
        trace.push_back("buttons " + t);
        return ForwardingPlatform::buttons(t, x, l, a, e, c);
    }
    void setBusyCursor(bool on) override {
        trace.push_back(on ? "busy 1" : "busy 0");
        ForwardingPlatform::setBusyCursor(on);
    }
    void pause(double seconds) override {
        trace.push_back(seconds == 0.05   ? "pause step"
                        : seconds == 0.01 ? "pause loop"
                                          : "pause ?");
        ForwardingPlatform::pause(seconds);
    }
    void progressShow(const std::string& label, int maximum) override {
        advances = 0;
        maxima.push_back(maximum);
        trace.push_back("show " + label);
        ForwardingPlatform::progressShow(label, maximum);
    }
    void progressAdvance() override {
        ++advances;
        trace.push_back("adv");
        ForwardingPlatform::progressAdvance();
    }
    void progressHide() override {
        trace.push_back("hide");
        ForwardingPlatform::progressHide();
    }

    int count(const std::string& entry) const {
        int n = 0;
        for (const auto& e : trace) n += e == entry;
        return n;
    }
};

}  // namespace dlvtest
