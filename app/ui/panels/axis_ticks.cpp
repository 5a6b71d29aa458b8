/*
 * Picks round tick values and one shared decimal count for a chart axis, and formats values with
 * that count.
 */
#include "app/ui/panels/axis_ticks.h"

#include <algorithm>
#include <cmath>

namespace dlv {

QString AxisTicks::text(double value) const {
    // No "-0.000" for a value that rounds to zero.
    if (std::abs(value) < step * 1e-6) value = 0.0;
    return QString::number(value, 'f', decimals);
}

AxisTicks RoundTicks(double low, double high, int most) {
    if (!(low < high) || !std::isfinite(low) || !std::isfinite(high)) {
        low = 0.0;
        high = 1.0;
    }
    most = std::max(1, most);
    const double raw = (high - low) / most;
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    AxisTicks ticks;
    ticks.step = 10.0 * power;
    for (const double factor : {1.0, 2.0, 5.0}) {
        // The first of 1, 2 or 5 times the power that covers raw wins, otherwise 10 times; for
        // example, low 1.22, high 1.25 and most 6 give raw 0.005, power 0.001, step 0.005, 3
        // decimals and ticks 1.220 to 1.250.
        if (factor * power >= raw * (1 - 1e-9)) {
            ticks.step = factor * power;
            break;
        }
    }
    ticks.decimals = std::max(0, static_cast<int>(-std::floor(std::log10(ticks.step) + 1e-9)));
    const double slack = ticks.step * 0.01;
    for (double n = std::ceil((low - slack) / ticks.step);; n += 1.0) {
        const double value = n * ticks.step;
        if (value > high + slack) break;
        ticks.values.push_back(value);
    }
    return ticks;
}

}  // namespace dlv
