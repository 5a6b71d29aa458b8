/*
 * Paints a read-out as a line plot. setValues copies the buffer's plot values and, when the
 * read-out included statistics, three horizontal reference lines. setLabel sets the caption and
 * the accessible name. Both setters only schedule a repaint. paintEvent derives one value range
 * from the finite points and the lines. It then draws a framed area with round-valued labels on
 * both axes, the data path broken at non-finite values, and the reference lines on top.
 */
#include "app/ui/panels/readout_graph.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

#include "app/ui/panels/axis_ticks.h"

namespace dlv {

ReadoutGraph::ReadoutGraph(QWidget* parent) : QWidget(parent) {
    setObjectName("PLOT_GRAPH");
    setAccessibleName("Data logger plot");
    setMinimumSize(480, 300);
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    setPalette(p);
}

void ReadoutGraph::setValues(const ReadoutBuffer& buffer) {
    // The values are copied, so later changes to the buffer show only after another setValues
    // call.
    values_ = buffer.plotValues;
    lines_.clear();
    if (buffer.withStatistics) {
        const BlockStatistics& s = buffer.statistics;
        lines_.push_back({s.minimumOhms, Qt::red, "Minimum"});
        lines_.push_back({s.maximumOhms, Qt::red, "Maximum"});
        lines_.push_back({s.averageOhms, Qt::magenta, "Average"});
    }
    update();
}

void ReadoutGraph::setLabel(const QString& label) {
    label_ = label;
    // The plot is painted: assistive technology reads the remark from the
    // widget's accessible name.
    setAccessibleName(label_.isEmpty() ? QString("Data logger plot")
                                       : "Data logger plot: " + label_);
    update();
}

void ReadoutGraph::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, false);
    const QFontMetrics metrics(font());
    // Two text lines are kept above the frame for the label. The left margin fits a y label as
    // wide as "-0.00000e+00". The area is at least 10 by 10 pixels even in a tiny widget.
    const int top = metrics.height() * 2;
    const int left = metrics.horizontalAdvance("-0.00000e+00") + 8;
    const QRect area(left, top, std::max(10, width() - left - 12),
                     std::max(10, height() - top - metrics.height() * 2));

    painter.setPen(Qt::black);
    painter.drawText(QRect(0, 0, width(), top), Qt::AlignCenter, label_);

    // The value range of the points and the statistic lines.
    double low = INFINITY;
    // The range starts inverted, so the first finite value sets both ends. NaN and infinite points
    // never widen it.
    double high = -INFINITY;
    for (float v : values_) {
        if (!std::isfinite(v)) continue;
        low = std::min(low, static_cast<double>(v));
        high = std::max(high, static_cast<double>(v));
    }
    for (const Line& line : lines_) {
        low = std::min(low, line.ohms);
        high = std::max(high, line.ohms);
    }
    // With no finite point and no statistic line, the range falls back to 0..1.
    if (!std::isfinite(low)) {
        low = 0.0;
        high = 1.0;
    }
    // Equal values get a pad of 1% of their size, at least 1e-9. All points at 100 give 99..101,
    // and the 5% margin below then gives 98.9..101.1.
    if (high - low < 1e-12) {
        const double pad = std::max(std::abs(low) * 0.01, 1e-9);
        low -= pad;
        high += pad;
    }
    const double margin = (high - low) * 0.05;
    low -= margin;
    high += margin;
    const int n = static_cast<int>(values_.size());
    // At least 1, so one point does not divide by zero. That point sits at the left edge. With
    // 1001 points and an area 500 wide, index 500 lands 250 pixels in.
    const double lastIndex = std::max(1, n - 1);
    auto x = [&](double index) { return area.left() + index / lastIndex * area.width(); };
    auto y = [&](double ohms) {
        return area.bottom() - (ohms - low) / (high - low) * area.height();
    };

    // Axes labelled at round values, one number of decimals for each axis;
    // a label at an end of the x axis stays inside the widget.
    painter.drawRect(area);
    const AxisTicks yTicks = RoundTicks(low, high, 5);
    for (const double ohms : yTicks.values) {
        const int py = static_cast<int>(y(ohms));
        painter.drawText(QRect(0, py - metrics.height() / 2, left - 4, metrics.height()),
                         Qt::AlignRight | Qt::AlignVCenter, yTicks.text(ohms));
    }
    const AxisTicks xTicks = RoundTicks(0.0, lastIndex, 5);
    for (const double index : xTicks.values) {
        const QString text = QString::number(std::llround(index));
        const int half = metrics.horizontalAdvance(text) / 2 + 2;
        // The label centre is clamped so that the first and last x labels stay inside the widget.
        const int px = std::clamp(static_cast<int>(x(index)), half, width() - half);
        painter.drawText(QRect(px - half, area.bottom() + 2, 2 * half, metrics.height()),
                         Qt::AlignHCenter | Qt::AlignTop, text);
    }

    // The values; a record not read breaks the line.
    painter.setClipRect(area.adjusted(1, 1, 0, 0));
    QPainterPath path;
    bool drawing = false;
    for (int i = 0; i < n; ++i) {
        const float v = values_[static_cast<std::size_t>(i)];
        if (!std::isfinite(v)) {
            drawing = false;
            continue;
        }
        const QPointF point(x(i), y(v));
        if (drawing) {
            path.lineTo(point);
        } else {
            path.moveTo(point);
            drawing = true;
        }
    }
    // Width 0 is a cosmetic pen: one pixel wide however the painter is scaled, including when
    // printed.
    painter.setPen(QPen(Qt::darkGreen, 0));
    painter.drawPath(path);

    for (const Line& line : lines_) {
        const double py = y(line.ohms);
        painter.setPen(QPen(line.colour, 0));
        // Each statistic line spans index 0 to the last index, with its word at the left just
        // above it.
        painter.drawLine(QPointF(x(0), py), QPointF(x(lastIndex), py));
        painter.drawText(QPointF(x(0) + 2, py - 2), line.text);
    }
}

}  // namespace dlv
