// The host cost of showing a large read-out: PANEL_UPLOAD reads a full block
// (all values with date and time and the statistics) from the simulated
// meter in process (unpaced, pauses skipped: they are the meter's pacing,
// not host cost), then UPLOAD_LIST is painted at its top and at its end, the
// list model is reset over the buffer and painted again, and PANEL_PLOT is
// opened and painted with every point. Each figure is the median of a few
// runs, with the slowest beside it.
//
//   bench_readout_view [values] [--values-only]   (default 20000; offscreen
//                                                  unless a display is set)

#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QTableView>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/core/app_state.h"
#include "app/ui/panels/plot_panel.h"
#include "app/ui/panels/readout_graph.h"
#include "app/ui/panels/readout_list_model.h"
#include "app/ui/panels/upload_panel.h"
#include "hv7418/session.h"
#include "hv7418/transport/gpib_inproc.h"
#include "metersim/clock.h"
#include "metersim/gpib_device.h"
#include "metersim/meter.h"
#include "platform/platform.h"
#include "platform/quiet_platform.h"
#include "sim_gpib_device.h"

namespace {

using Clock = std::chrono::steady_clock;

// Block 0 of the meter filled with `values` measured values (10 ms apart),
// the others empty.
bool Fill(dlvbench::SimGpibDevice& device, int values) {
    metersim::Meter& meter = device.meter();
    for (int b = 1; b < 32; ++b) meter.execute("DAT:SIZE " + std::to_string(b) + ",0");
    meter.execute("DAT:SIZE 0," + std::to_string(values));
    meter.execute("DAT:STAT 1");
    meter.execute("init:cont on");
    meter.execute("IN");
    device.clock().advance(static_cast<std::int64_t>(values) * 10 + 10);
    meter.update();
    meter.execute("AB");
    meter.execute("DAT:COUNT? 0");
    return std::atoi(meter.takeReply().c_str()) == values;
}

// Pauses are skipped; a message would mean values were not read.
class BenchPlatform final : public dlv::QuietPlatform {
  public:
    int messages = 0;
    void message(const std::string& title, const std::string& text) override {
        ++messages;
        std::fprintf(stderr, "%s %s\n", title.c_str(), text.c_str());
    }
    void redraw() override { QApplication::processEvents(); }
};

double since(Clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

// Median and slowest of `runs` timings of `work`, in ms.
template <typename Work>
std::pair<double, double> timed(int runs, Work work) {
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        const auto t0 = Clock::now();
        work();
        ms.push_back(since(t0));
    }
    std::sort(ms.begin(), ms.end());
    return {ms[ms.size() / 2], ms.back()};
}

void print(const char* what, std::pair<double, double> f) {
    std::printf("%-46s median %8.2f ms  slowest %8.2f ms\n", what, f.first, f.second);
}

}  // namespace

int main(int argc, char** argv) {
    int values = 20000;
    bool valuesOnly = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--values-only") == 0) {
            valuesOnly = true;
        } else {
            values = std::atoi(argv[i]);
        }
    }
    if (values < 1 || values > 20000) {
        std::fprintf(stderr, "usage: bench_readout_view [values 1..20000] [--values-only]\n");
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    BenchPlatform platform;
    dlv::App().platform = &platform;

    auto device = std::make_shared<dlvbench::SimGpibDevice>(10, 0.0002, 0);
    if (!Fill(*device, values)) {
        std::fprintf(stderr, "bench_readout_view: the block was not filled\n");
        return 1;
    }
    auto bus = std::make_shared<hv7418::gpib::InProcessGpibBus>();
    bus->attach(5, device);
    hv7418::gpib::Gpib_SetBackend(bus);
    std::string identification;
    if (hv7418::Meter_InitGpib(5, 13, 0, identification, dlv::App().session) != 0) {
        std::fprintf(stderr, "bench_readout_view: no session\n");
        return 1;
    }
    dlv::App().config.identity.extendedFirmware = 1;
    dlv::App().config.logger.selectedBlock = 0;

    constexpr int RUNS = 5;
    int rc = 0;
    {
        dlv::UploadPanel panel;
        panel.resize(700, 600);
        panel.show();
        QApplication::processEvents();
        panel.findChild<QCheckBox*>("UPLOAD_VALUES_ONLY")->setChecked(valuesOnly);
        panel.findChild<QCheckBox*>("UPLOAD_STATISTICS")->setChecked(true);
        auto* read = panel.findChild<QPushButton*>("UPLOAD_READ");
        auto* list = panel.findChild<QTableView*>("UPLOAD_LIST");

        const auto t0 = Clock::now();
        read->click();
        const double readMs = since(t0);
        const int rows = panel.listModel()->rowCount();
        const int unread = panel.buffer().unreadCount();
        if (platform.messages > 0 || unread > 0 || rows != values + 4) {
            std::fprintf(stderr, "read-out incomplete: %d rows, %d unread\n", rows, unread);
            rc = 1;
        }

        std::printf("%d values %s, %d list lines (offscreen: %s)\n", values,
                    valuesOnly ? "values only" : "with date and time", rows,
                    qEnvironmentVariable("QT_QPA_PLATFORM").toLocal8Bit().constData());
        std::printf("%-46s          %8.2f ms\n", "UPLOAD_READ: read-out in process + list", readMs);
        print("UPLOAD_LIST painted at its top", timed(RUNS, [&] {
                  list->scrollToTop();
                  list->viewport()->repaint();
              }));
        print("UPLOAD_LIST scrolled to its end and painted", timed(RUNS, [&] {
                  list->scrollToTop();
                  list->scrollToBottom();
                  list->viewport()->repaint();
              }));
        print("list model reset over the buffer and painted", timed(RUNS, [&] {
                  panel.listModel()->setBuffer(&panel.buffer());
                  list->viewport()->repaint();
              }));
        int points = 0;
        print("PANEL_PLOT opened and painted", timed(RUNS, [&] {
                  dlv::PlotPanel plot(panel.buffer(), &panel);
                  plot.resize(800, 500);
                  plot.show();
                  QApplication::processEvents();
                  plot.graph()->repaint();
                  points = plot.graph()->pointCount();
              }));
        std::printf("(%d points plotted)\n", points);
        if (points != values) rc = 1;
    }
    hv7418::Meter_Close(dlv::App().session);
    return rc;
}
