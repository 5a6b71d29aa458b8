#pragma once
// The labelled values of a chart axis: round steps (1, 2 or 5 times a power
// of ten) and one number of decimals for the whole axis, the fewest that
// tell the steps apart, so an axis from 1.22 to 1.25 reads 1.220, 1.225, ...
// 1.250 rather than 1.22, 1.223, ... 1.25.

#include <QString>
#include <vector>

namespace dlv {

struct AxisTicks {
    double step = 1.0;
    int decimals = 0;
    std::vector<double> values;  // the round values from low to high, both included
    QString text(double value) const;
};

// At most `most` steps between low and high (low < high; otherwise the axis
// 0..1). A value within a hundredth of a step of low or high counts as on it.
AxisTicks RoundTicks(double low, double high, int most);

}  // namespace dlv
