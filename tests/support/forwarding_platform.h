/*
 * Each override passes its arguments unchanged to the wrapped platform and returns that platform's
 * result. A derived class therefore overrides only the calls it watches and can call this class's
 * version to forward the rest. The wrapped platform is held by reference, not owned, so it must
 * outlive this object. Holding it that way also removes copy assignment.
 */
#pragma once
// A platform that hands every call to another one, for test and benchmark
// platforms that watch or change a few calls (count pauses, trace the
// progress panel, press cancel) and leave the rest to the platform inside.

#include <string>
#include <vector>

#include "platform/platform.h"

namespace dlvtest {

class ForwardingPlatform : public dlv::Platform {
  public:
    // Only the reference is stored; the wrapped platform is neither copied nor owned.
    explicit ForwardingPlatform(dlv::Platform& inner) : inner_(inner) {}

    void message(const std::string& t, const std::string& x) override { inner_.message(t, x); }
    bool confirm(const std::string& t, const std::string& x) override {
        return inner_.confirm(t, x);
    }
    // The active, enter and escape button indices go to the inner platform in the same order.
    int buttons(const std::string& t, const std::string& x, const std::vector<std::string>& l,
                int a, int e, int c) override {
        return inner_.buttons(t, x, l, a, e, c);
    }
    std::string prompt(const std::string& t, const std::string& x, int m) override {
        return inner_.prompt(t, x, m);
    }
    std::string selectFile(const std::string& f, const std::string& p, const std::string& t,
                           dlv::FileDialogMode mode) override {
        return inner_.selectFile(f, p, t, mode);
    }
    std::string selectFolder(const std::string& t, const std::string& f) override {
        return inner_.selectFolder(t, f);
    }
    void setBusyCursor(bool on) override { inner_.setBusyCursor(on); }
    void redraw() override { inner_.redraw(); }
    // A subclass that counts or changes pauses can still call this method to let the inner
    // platform act.
    void pause(double seconds) override { inner_.pause(seconds); }
    void progressShow(const std::string& label, int maximum) override {
        inner_.progressShow(label, maximum);
    }
    void progressLabel(const std::string& label) override { inner_.progressLabel(label); }
    void progressAdvance() override { inner_.progressAdvance(); }
    void progressHide() override { inner_.progressHide(); }
    // Whatever cancel the inner platform reports passes through unless a subclass overrides this
    // to press cancel itself.
    bool progressCancelRequested() override { return inner_.progressCancelRequested(); }
    std::string programDirectory() override { return inner_.programDirectory(); }
    bool programDirectoryWritable() override { return inner_.programDirectoryWritable(); }
    void setPrintSettings(const dlv::PrintSettings& p) override { inner_.setPrintSettings(p); }
    // The widget pointer is passed on as it is.
    bool printWidget(QWidget* w) override { return inner_.printWidget(w); }

  private:
    dlv::Platform& inner_;
};

}  // namespace dlvtest
