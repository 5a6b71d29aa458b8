#pragma once
// A platform with no user (benchmarks, fuzz targets): no pop-up is answered
// (confirmations say no, button rows take their escape button, prompts and
// file choices are empty), pauses are skipped, progress is not shown,
// nothing is printed. A user of it overrides what it counts or does
// differently.

#include <string>
#include <vector>

#include "platform/platform.h"

namespace dlv {

class QuietPlatform : public Platform {
  public:
    void message(const std::string&, const std::string&) override {}
    bool confirm(const std::string&, const std::string&) override { return false; }
    int buttons(const std::string&, const std::string&, const std::vector<std::string>&, int, int,
                int escapeButton) override {
        return escapeButton;
    }
    std::string prompt(const std::string&, const std::string&, int) override { return {}; }
    std::string selectFile(const std::string&, const std::string&, const std::string&,
                           FileDialogMode) override {
        return {};
    }
    std::string selectFolder(const std::string&, const std::string&) override { return {}; }
    void setBusyCursor(bool) override {}
    void redraw() override {}
    void pause(double) override {}
    void progressShow(const std::string&, int) override {}
    void progressLabel(const std::string&) override {}
    void progressAdvance() override {}
    void progressHide() override {}
    bool progressCancelRequested() override { return false; }
    std::string programDirectory() override { return {}; }
    void setPrintSettings(const PrintSettings&) override {}
    bool printWidget(QWidget*) override { return false; }
};

}  // namespace dlv
