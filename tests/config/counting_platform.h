#pragma once
// The scripted platform with every gauge advance counted (the scripted one
// stops its gauge at the maximum, as the real one does) and every pause,
// advance and progress call kept in one ordered trace.

#include <string>
#include <vector>

#include "scripted_platform.h"

namespace dlvtest {

class CountingPlatform final : public dlv::Platform {
  public:
    dlv::ScriptedPlatform s;
    int advances = 0;         // since the last progressShow
    std::vector<int> maxima;  // every progressShow maximum
    std::vector<std::string>
        trace;  // "show <label> <max>", "adv", "hide", "pause <s>", "busy <0|1>"

    void message(const std::string& t, const std::string& x) override {
        trace.push_back("message " + t);
        s.message(t, x);
    }
    bool confirm(const std::string& t, const std::string& x) override { return s.confirm(t, x); }
    int buttons(const std::string& t, const std::string& x, const std::vector<std::string>& l,
                int a, int e, int c) override {
        trace.push_back("buttons " + t);
        return s.buttons(t, x, l, a, e, c);
    }
    std::string prompt(const std::string& t, const std::string& x, int m) override {
        return s.prompt(t, x, m);
    }
    std::string selectFile(const std::string& f, const std::string& p, const std::string& t,
                           dlv::FileDialogMode mode) override {
        return s.selectFile(f, p, t, mode);
    }
    std::string selectFolder(const std::string& t, const std::string& f) override {
        return s.selectFolder(t, f);
    }
    void setBusyCursor(bool on) override {
        trace.push_back(on ? "busy 1" : "busy 0");
        s.setBusyCursor(on);
    }
    void redraw() override { s.redraw(); }
    void pause(double seconds) override {
        trace.push_back(seconds == 0.05   ? "pause step"
                        : seconds == 0.01 ? "pause loop"
                                          : "pause ?");
        s.pause(seconds);
    }
    void progressShow(const std::string& label, int maximum) override {
        advances = 0;
        maxima.push_back(maximum);
        trace.push_back("show " + label);
        s.progressShow(label, maximum);
    }
    void progressLabel(const std::string& label) override { s.progressLabel(label); }
    void progressAdvance() override {
        ++advances;
        trace.push_back("adv");
        s.progressAdvance();
    }
    void progressHide() override {
        trace.push_back("hide");
        s.progressHide();
    }
    bool progressCancelRequested() override { return s.progressCancelRequested(); }
    std::string programDirectory() override { return s.programDirectory(); }
    void setPrintSettings(const dlv::PrintSettings& p) override { s.setPrintSettings(p); }
    bool printWidget(QWidget* w) override { return s.printWidget(w); }

    int count(const std::string& entry) const {
        int n = 0;
        for (const auto& e : trace) n += e == entry;
        return n;
    }
};

}  // namespace dlvtest
