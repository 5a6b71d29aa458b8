#include "app/ui/panels/strip_chart.h"

#include <QLineF>
#include <QList>
#include <QPaintEvent>
#include <QPainter>
#include <QPolygonF>
#include <QTimer>
#include <algorithm>
#include <cmath>

#include "app/ui/panels/axis_ticks.h"

namespace dlv {

namespace {

constexpr int REPAINT_DELAY_MS = 40;  // at most 25 redraws a second
constexpr int DIVISIONS = 10;         // grid cells along each axis
constexpr int TICK = 4;               // length of the tick marks outside the plot
constexpr double MARKER_RADIUS = 2.5;

const QColor GRID(226, 226, 226);
const QColor AXIS(150, 150, 150);

// The value's place on the y-axis in pixels, kept near the plot so that far
// values still draw (clipped) at their slope.
double YPixel(const QRectF& plot, double minimum, double maximum, double value) {
    const double height = plot.height();
    const double y = plot.bottom() - (value - minimum) / (maximum - minimum) * height;
    return std::clamp(y, plot.top() - 16 * height, plot.bottom() + 16 * height);
}

}  // namespace

StripChart::StripChart(QWidget* parent) : QWidget(parent) {
    setMinimumSize(300, 180);
    setAccessibleName("Strip chart");
    setAttribute(Qt::WA_OpaquePaintEvent);
    repaintTimer_ = new QTimer(this);
    repaintTimer_->setSingleShot(true);
    repaintTimer_->setInterval(REPAINT_DELAY_MS);
    connect(repaintTimer_, &QTimer::timeout, this, [this] { update(); });
    ring_.resize(static_cast<std::size_t>(capacity_));
    setTraceCount(1);
}

StripChart::~StripChart() = default;

void StripChart::setTraceCount(int count) {
    const int wanted = std::clamp(count, 1, MAX_TRACES);
    // A trace switched on starts with the next point.
    for (int i = traceCount_; i < wanted; ++i) start_[static_cast<std::size_t>(i)] = next_;
    traceCount_ = wanted;
    update();
}

QColor StripChart::traceColor(int trace) const {
    if (trace == 0) return QColor(0, 160, 0);
    if (traceCount_ <= 3) return Qt::black;
    return trace <= 2 ? Qt::red : Qt::blue;
}

bool StripChart::traceHasMarkers(int trace) const {
    return trace == 0;
}

bool StripChart::traceVisible(int trace) const {
    return trace >= 0 && trace < traceCount_;
}

void StripChart::setYAxis(double minimum, double maximum) {
    yMinimum_ = minimum;
    yMaximum_ = maximum;
    update();
}

void StripChart::setYTitle(const QString& title) {
    yTitle_ = title;
    // The chart is painted: assistive technology reads its title and remark
    // from the widget's accessible texts.
    setAccessibleDescription(yTitle_);
    update();
}

void StripChart::setLabel(const QString& label) {
    label_ = label;
    setAccessibleName(label_.isEmpty() ? QString("Strip chart") : "Strip chart: " + label_);
    update();
}

std::size_t StripChart::slot(long long seq) const {
    return static_cast<std::size_t>(seq % capacity_);
}

long long StripChart::windowStart() const {
    return next_ - kept_;
}

long long StripChart::traceStart(int trace) const {
    return std::max(start_[static_cast<std::size_t>(trace)], windowStart());
}

void StripChart::append(const std::array<float, MAX_TRACES>& values) {
    ring_[slot(next_)] = values;
    ++next_;
    kept_ = std::min<long long>(kept_ + 1, capacity_);
    scheduleRepaint();
}

void StripChart::scheduleRepaint() {
    if (!repaintTimer_->isActive()) repaintTimer_->start();
}

void StripChart::clear() {
    next_ = 0;
    kept_ = 0;
    start_.fill(0);
    update();
}

std::vector<QPointF> StripChart::points(int trace) const {
    if (!traceVisible(trace)) return {};
    std::vector<QPointF> out;
    for (long long seq = traceStart(trace); seq < next_; ++seq) {
        out.emplace_back(static_cast<double>(seq),
                         static_cast<double>(ring_[slot(seq)][static_cast<std::size_t>(trace)]));
    }
    return out;
}

void StripChart::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    setCapacity(std::max(MIN_CAPACITY, 2 * width()));
}

void StripChart::setCapacity(int capacity) {
    if (capacity == capacity_) return;
    // The newest points move into a ring of the new size.
    std::vector<Row> ring(static_cast<std::size_t>(capacity));
    kept_ = std::min<long long>(kept_, capacity);
    for (long long seq = next_ - kept_; seq < next_; ++seq) {
        ring[static_cast<std::size_t>(seq % capacity)] = ring_[slot(seq)];
    }
    ring_ = std::move(ring);
    capacity_ = capacity;
    update();
}

void StripChart::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    const QFontMetrics metrics(font());

    // The y-axis labels: round values from the minimum up, one number of
    // decimals for all.
    const bool rangeOk = yMaximum_ > yMinimum_;
    const double low = rangeOk ? yMinimum_ : 0.0;
    const double high = rangeOk ? yMaximum_ : 1.0;
    const AxisTicks ticks = RoundTicks(low, high, DIVISIONS);
    std::vector<QString> tickText;
    int labelWidth = 0;
    for (const double value : ticks.values) {
        tickText.push_back(ticks.text(value));
        labelWidth = std::max(labelWidth, metrics.horizontalAdvance(tickText.back()));
    }

    QFont titleFont = font();
    titleFont.setBold(true);
    QFont labelFont = titleFont;
    labelFont.setPointSizeF(labelFont.pointSizeF() * 1.2);
    const QFontMetrics labelMetrics(labelFont);

    const int margin = 8;
    const int labelHeight = label_.isEmpty() ? 0 : labelMetrics.height() + 6;
    const int titleWidth = yTitle_.isEmpty() ? 0 : metrics.height() + 6;
    const double top = margin + labelHeight + metrics.height() / 2.0;
    const double left = margin + titleWidth + labelWidth + TICK + 4;
    const double right = width() - margin - 4;
    const double bottom = height() - margin - TICK - metrics.height() / 2.0;
    if (right - left < 10 || bottom - top < 10) return;
    const QRectF plot(QPointF(left, top), QPointF(right, bottom));

    if (!label_.isEmpty()) {
        painter.setFont(labelFont);
        painter.setPen(Qt::black);
        painter.drawText(QRectF(0, margin, width(), labelMetrics.height()), Qt::AlignCenter,
                         label_);
    }
    if (!yTitle_.isEmpty()) {
        painter.save();
        painter.setFont(titleFont);
        painter.setPen(QColor(60, 60, 60));
        painter.translate(margin, plot.center().y());
        painter.rotate(-90);
        painter.drawText(QRectF(-plot.height() / 2, 0, plot.height(), metrics.height()),
                         Qt::AlignCenter, yTitle_);
        painter.restore();
    }

    // Grid, axes and tick marks.
    painter.setFont(font());
    for (int i = 0; i <= DIVISIONS; ++i) {
        const double x = std::round(plot.left() + plot.width() * i / DIVISIONS) + 0.5;
        painter.setPen(GRID);
        painter.drawLine(QPointF(x, plot.top()), QPointF(x, plot.bottom()));
        painter.setPen(AXIS);
        painter.drawLine(QPointF(x, plot.bottom()), QPointF(x, plot.bottom() + TICK));
    }
    for (std::size_t i = 0; i < ticks.values.size(); ++i) {
        const double at = std::clamp((ticks.values[i] - low) / (high - low), 0.0, 1.0);
        const double y = std::round(plot.bottom() - plot.height() * at) + 0.5;
        painter.setPen(GRID);
        painter.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
        painter.setPen(AXIS);
        painter.drawLine(QPointF(plot.left() - TICK, y), QPointF(plot.left(), y));
        painter.setPen(QColor(40, 40, 40));
        painter.drawText(
            QRectF(0, y - metrics.height() / 2.0, plot.left() - TICK - 3, metrics.height()),
            Qt::AlignRight | Qt::AlignVCenter, tickText[i]);
    }
    painter.setPen(AXIS);
    const double axisX = std::round(plot.left()) + 0.5;
    const double axisY = std::round(plot.bottom()) + 0.5;
    painter.drawLine(QPointF(axisX, plot.top()), QPointF(axisX, plot.bottom()));
    painter.drawLine(QPointF(plot.left(), axisY), QPointF(plot.right(), axisY));

    // The x-axis: the newest points, filling from the left until the window
    // is full.
    const double span = static_cast<double>(
        std::clamp<long long>(next_, MIN_SPAN, static_cast<long long>(capacity_)));
    const long long first = std::max(0LL, next_ - static_cast<long long>(span));
    painter.setClipRect(plot);
    // The value on top of the limit lines.
    for (int trace = traceCount_ - 1; trace >= 0; --trace) {
        drawTrace(painter, plot, trace, first, span);
    }
}

void StripChart::drawTrace(QPainter& painter, const QRectF& plot, int trace, long long first,
                           double span) const {
    const long long begin = traceStart(trace);
    if (begin >= next_) return;
    const bool rangeOk = yMaximum_ > yMinimum_;
    const double low = rangeOk ? yMinimum_ : 0.0;
    const double high = rangeOk ? yMaximum_ : 1.0;
    const double step = plot.width() / span;
    const bool markers = traceHasMarkers(trace) && step >= MARKER_SPACING;
    const std::size_t t = static_cast<std::size_t>(trace);
    auto xPixel = [&](long long seq) {
        return plot.left() + static_cast<double>(seq - first) * step;
    };

    // A wide line over a dense window would be stroked as a filled outline
    // of many overlapping segments, which is slow: there the value draws as a
    // one-pixel line (the strokes of its columns make it solid anyway).
    const bool wide = trace == 0 && step >= 1.0;
    QPen pen(traceColor(trace));
    pen.setWidthF(wide ? 1.5 : 0.0);
    painter.setPen(pen);
    QList<QLineF> segments;
    // Smoothed lines cost about three times as much to draw; the markers,
    // few by their spacing, are smoothed.
    painter.setRenderHint(QPainter::Antialiasing, false);

    // The points of one pixel column reduced to first, lowest, highest and
    // last (in their order), which draws the same picture as all of them.
    QPolygonF line;
    line.reserve(static_cast<qsizetype>(std::min(4.0 * plot.width(), span)) + 8);
    struct Bucket {
        long long column = -1;
        long long seq[4] = {};  // first, lowest, highest, last
        float value[4] = {};
    } bucket;
    auto flushBucket = [&] {
        if (bucket.column < 0) return;
        int order[4] = {0, 1, 2, 3};
        if (bucket.seq[1] > bucket.seq[2]) std::swap(order[1], order[2]);
        long long previous = -1;
        for (int k : order) {
            if (bucket.seq[k] == previous) continue;
            previous = bucket.seq[k];
            line.append(QPointF(xPixel(bucket.seq[k]),
                                YPixel(plot, low, high, static_cast<double>(bucket.value[k]))));
        }
        bucket.column = -1;
    };
    auto drawLine = [&] {
        flushBucket();
        if (line.size() == 1) {
            painter.drawPoint(line.front());
        } else if (wide) {
            // Segment by segment: a wide polyline that crosses itself is
            // stroked as one outline, at a cost that grows much faster.
            segments.clear();
            for (qsizetype i = 1; i < line.size(); ++i)
                segments.append(QLineF(line[i - 1], line[i]));
            painter.drawLines(segments);
        } else if (line.size() > 1) {
            painter.drawPolyline(line);
        }
        if (markers && !line.isEmpty()) {
            painter.save();
            painter.setPen(Qt::NoPen);
            painter.setBrush(traceColor(trace));
            painter.setRenderHint(QPainter::Antialiasing, true);
            for (const QPointF& p : line) painter.drawEllipse(p, MARKER_RADIUS, MARKER_RADIUS);
            painter.restore();
        }
        line.clear();
    };

    for (long long seq = begin; seq < next_; ++seq) {
        const float v = ring_[slot(seq)][t];
        if (!std::isfinite(v)) {
            drawLine();
            continue;
        }
        const auto column = static_cast<long long>((xPixel(seq) - plot.left()));
        if (column != bucket.column) {
            flushBucket();
            bucket.column = column;
            std::fill(std::begin(bucket.seq), std::end(bucket.seq), seq);
            std::fill(std::begin(bucket.value), std::end(bucket.value), v);
            continue;
        }
        if (v < bucket.value[1]) {
            bucket.value[1] = v;
            bucket.seq[1] = seq;
        }
        if (v > bucket.value[2]) {
            bucket.value[2] = v;
            bucket.seq[2] = seq;
        }
        bucket.value[3] = v;
        bucket.seq[3] = seq;
    }
    drawLine();
}

}  // namespace dlv
