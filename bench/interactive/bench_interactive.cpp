// Prints the host cost of one measurement tick of the interactive panel:
// the fetch from the simulated meter in process (virtual clock, unpaced),
// the value shown, the chart point written into the chart's ring; and, apart
// from it, the cost of drawing the chart (at most 25 times a second). Measured
// over the first minute (600 values at 10 values a second) and again after
// feeding a day's worth of values (864,000 by default) as fast as possible;
// the resident memory after the first minute and at the end.
//
//   bench_interactive [values]     (offscreen unless a display is set)

#include <QApplication>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/core/app_state.h"
#include "app/core/measurement_loop.h"
#include "app/ui/panels/interactive_panel.h"
#include "app/ui/panels/strip_chart.h"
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

// Pauses are the meter's pacing, not host cost: skipped here.
class BenchPlatform final : public dlv::QuietPlatform {
  public:
    void message(const std::string& title, const std::string& text) override {
        std::fprintf(stderr, "%s %s\n", title.c_str(), text.c_str());
    }
};

long residentKiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
    }
    return -1;
}

struct Figures {
    double median = 0;
    double p99 = 0;
    double mean = 0;
};

Figures summary(std::vector<double>& ms) {
    std::sort(ms.begin(), ms.end());
    Figures f;
    f.median = ms[ms.size() / 2];
    f.p99 = ms[std::min(ms.size() - 1, ms.size() * 99 / 100)];
    for (double v : ms) f.mean += v;
    f.mean /= static_cast<double>(ms.size());
    return f;
}

double since(Clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

// Ticks as the panel runs them (fetch, value shown, chart point into the
// ring), and separately the chart drawn after each: milliseconds of each.
std::pair<Figures, Figures> timedTicks(dlv::InteractivePanel& panel, int count) {
    std::vector<double> tick;
    std::vector<double> draw;
    for (int i = 0; i < count; ++i) {
        const auto t0 = Clock::now();
        dlv::Loop().CB_TimerInterrupt();
        tick.push_back(since(t0));
        const auto t1 = Clock::now();
        panel.chart()->repaint();
        QApplication::processEvents();
        draw.push_back(since(t1));
    }
    return {summary(tick), summary(draw)};
}

}  // namespace

int main(int argc, char** argv) {
    const long total = argc > 1 ? std::atol(argv[1]) : 864000;
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    BenchPlatform platform;
    dlv::App().platform = &platform;

    // The clock moves 1 ms per transfer and jumps to the next value while
    // the driver waits for it.
    auto device = std::make_shared<dlvbench::SimGpibDevice>(100, 0.003, 1);
    for (const char* command :
         {"init:cont on", ":SENSE:FRES:RANG:AUTO OFF", ":SENSE:FRES:RANG:MAN 2OHM",
          "CALC:LIM:COUN 2", "CALC:LIM:LOW 1.23", "CALC:LIM:UPP 1.24", "CALC:LIM:STAT 1"}) {
        device->meter().execute(command);
    }
    auto bus = std::make_shared<hv7418::gpib::InProcessGpibBus>();
    bus->attach(5, device);
    hv7418::gpib::Gpib_SetBackend(bus);
    std::string identification;
    if (hv7418::Meter_InitGpib(5, 13, 0, identification, dlv::App().session) != 0) {
        std::fprintf(stderr, "bench_interactive: no session\n");
        return 1;
    }
    dlv::DeviceConfig& config = dlv::App().config;
    config.measurement.continuous = 1;
    config.measurement.range = 2;
    config.limits.limitCheckOn = 1;
    config.limits.limitCount = 2;
    config.limits.lowLimit = 1.23;
    config.limits.highLimit = 1.24;

    dlv::InteractivePanel* panel = dlv::OpenInteractivePanel(nullptr);
    panel->findChild<QTimer*>("INTERACTIVE_MEAS_TIMER")->stop();
    panel->setChart(true);
    panel->setChartBounds(1.22, 1.25);
    QApplication::processEvents();
    dlv::Loop().CB_STARTorSTOP(true, false);

    const int minute = 600;
    const auto [firstTick, firstDraw] = timedTicks(*panel, minute);
    const long rssMinute = residentKiB();

    // Fed as fast as possible: ticks and chart points, the chart drawn now
    // and then.
    long fed = minute;
    auto feedTo = [&](long until) {
        for (; fed < until; ++fed) {
            dlv::Loop().CB_TimerInterrupt();
            if (fed % 1000 == 0) QApplication::processEvents();
        }
    };
    // Until the chart's window is full: from here on a tick costs the same.
    const long full = 2L * panel->chart()->capacity();
    feedTo(std::min(full, total - 2L * minute));
    const auto [fullTick, fullDraw] = timedTicks(*panel, minute);
    fed += minute;
    const auto feed0 = Clock::now();
    const long before = fed;
    feedTo(total - minute);
    const double feedSeconds = std::chrono::duration<double>(Clock::now() - feed0).count();

    const auto [lastTick, lastDraw] = timedTicks(*panel, minute);
    const long rssEnd = residentKiB();
    dlv::Loop().StopMeasurement();

    auto print = [](const char* what, const Figures& f) {
        std::printf("%-34s median %7.3f ms  p99 %7.3f ms  mean %7.3f ms\n", what, f.median, f.p99,
                    f.mean);
    };
    std::printf("values fed: %ld (chart window %d points per trace, %lld appended)\n", total,
                panel->chart()->capacity(), panel->chart()->appended());
    print("tick, first minute:", firstTick);
    print("tick, window full:", fullTick);
    print("tick, after the feed:", lastTick);
    print("chart drawn, first minute:", firstDraw);
    print("chart drawn, window full:", fullDraw);
    print("chart drawn, after the feed:", lastDraw);
    std::printf(
        "tick median after the feed against the first minute: %+.1f %%, against the "
        "full window: %+.1f %%\n",
        100.0 * (lastTick.median - firstTick.median) / firstTick.median,
        100.0 * (lastTick.median - fullTick.median) / fullTick.median);
    std::printf("fast feed: %.1f s (%.3f ms per tick without drawing)\n", feedSeconds,
                1000.0 * feedSeconds / static_cast<double>(std::max(1L, fed - before)));
    std::printf("resident memory: %ld KiB after the first minute, %ld KiB at the end (%+ld KiB)\n",
                rssMinute, rssEnd, rssEnd - rssMinute);
    delete panel;
    hv7418::Meter_Close(dlv::App().session);
    return 0;
}
