#include "app/ui/panels/strip_chart.h"

#include <QChart>
#include <QChartView>
#include <QLineSeries>
#include <QList>
#include <QPen>
#include <QTimer>
#include <QVBoxLayout>
#include <QValueAxis>
#include <algorithm>

namespace dlv {

namespace {

constexpr int FLUSH_DELAY_MS = 40;  // at most 25 redraws a second

}  // namespace

StripChart::StripChart(QWidget* parent) : QWidget(parent) {
    chart_ = new QChart;
    chart_->legend()->hide();
    chart_->setBackgroundRoundness(0);
    chart_->setMargins(QMargins(4, 4, 4, 4));
    xAxis_ = new QValueAxis;
    xAxis_->setLabelsVisible(false);
    xAxis_->setTickCount(11);
    xAxis_->setRange(0, MIN_SPAN);
    yAxis_ = new QValueAxis;
    yAxis_->setLabelFormat("%g");
    yAxis_->setTickCount(11);
    yAxis_->setRange(0, 1);
    chart_->addAxis(xAxis_, Qt::AlignBottom);
    chart_->addAxis(yAxis_, Qt::AlignLeft);
    for (int i = 0; i < MAX_TRACES; ++i) {
        auto* s = new QLineSeries;
        chart_->addSeries(s);
        s->attachAxis(xAxis_);
        s->attachAxis(yAxis_);
        // Points arrive in batches; keep the series from animating them.
        s->setUseOpenGL(false);
        series_[static_cast<std::size_t>(i)] = s;
    }
    chart_->setAnimationOptions(QChart::NoAnimation);

    view_ = new QChartView(chart_, this);
    // Plain lines draw several times faster than smoothed ones over a full window.
    view_->setRenderHint(QPainter::Antialiasing, false);
    view_->setMinimumSize(300, 180);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view_);

    flushTimer_ = new QTimer(this);
    flushTimer_->setSingleShot(true);
    flushTimer_->setInterval(FLUSH_DELAY_MS);
    connect(flushTimer_, &QTimer::timeout, this, [this] { flush(); });

    setTraceCount(1);
}

StripChart::~StripChart() = default;

void StripChart::setTraceCount(int count) {
    traceCount_ = std::clamp(count, 1, MAX_TRACES);
    for (int i = 0; i < MAX_TRACES; ++i) {
        QLineSeries* s = series_[static_cast<std::size_t>(i)];
        const bool on = i < traceCount_;
        s->setVisible(on);
        if (!on) {
            window_[static_cast<std::size_t>(i)].clear();
            s->clear();
        }
        QPen pen(traceColor(i));
        pen.setWidthF(i == 0 ? 1.5 : 1.2);
        s->setPen(pen);
        s->setPointsVisible(traceHasMarkers(i));
        if (traceHasMarkers(i)) {
            s->setMarkerSize(4);
            s->setColor(traceColor(i));
        }
    }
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
    return trace >= 0 && trace < MAX_TRACES &&
           series_[static_cast<std::size_t>(trace)]->isVisible();
}

void StripChart::setYAxis(double minimum, double maximum) {
    yAxis_->setRange(minimum, maximum);
}

double StripChart::yMinimum() const {
    return yAxis_->min();
}

double StripChart::yMaximum() const {
    return yAxis_->max();
}

void StripChart::setYTitle(const QString& title) {
    yAxis_->setTitleText(title);
}

QString StripChart::yTitle() const {
    return yAxis_->titleText();
}

void StripChart::setLabel(const QString& label) {
    chart_->setTitle(label);
}

QString StripChart::label() const {
    return chart_->title();
}

void StripChart::append(const std::array<float, MAX_TRACES>& values) {
    const double x = static_cast<double>(next_++);
    for (int i = 0; i < traceCount_; ++i) {
        auto& window = window_[static_cast<std::size_t>(i)];
        window.emplace_back(x, static_cast<double>(values[static_cast<std::size_t>(i)]));
        while (static_cast<int>(window.size()) > capacity_) window.pop_front();
    }
    scheduleFlush();
}

void StripChart::scheduleFlush() {
    dirty_ = true;
    if (!flushTimer_->isActive()) flushTimer_->start();
}

void StripChart::flush() {
    flushTimer_->stop();
    if (!dirty_) return;
    dirty_ = false;
    for (int i = 0; i < traceCount_; ++i) {
        const auto& window = window_[static_cast<std::size_t>(i)];
        series_[static_cast<std::size_t>(i)]->replace(QList<QPointF>(window.begin(), window.end()));
    }
    // The plot fills from the left until the window is full, then scrolls
    // with the newest point at the right edge.
    const double last = static_cast<double>(next_);
    const double span =
        std::clamp(last, static_cast<double>(MIN_SPAN), static_cast<double>(capacity_));
    const double first = std::max(0.0, last - span);
    xAxis_->setRange(first, first + span);
}

void StripChart::clear() {
    for (int i = 0; i < MAX_TRACES; ++i) {
        window_[static_cast<std::size_t>(i)].clear();
        series_[static_cast<std::size_t>(i)]->clear();
    }
    next_ = 0;
    dirty_ = false;
    xAxis_->setRange(0, MIN_SPAN);
}

std::vector<QPointF> StripChart::points(int trace) const {
    if (trace < 0 || trace >= MAX_TRACES) return {};
    const QList<QPointF> list = series_[static_cast<std::size_t>(trace)]->points();
    return std::vector<QPointF>(list.begin(), list.end());
}

QWidget* StripChart::printable() const {
    return view_;
}

void StripChart::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    updateCapacity();
}

void StripChart::updateCapacity() {
    const int width = static_cast<int>(chart_->plotArea().width());
    const int wanted = std::max(MIN_CAPACITY, 2 * (width > 0 ? width : this->width()));
    if (wanted == capacity_) return;
    capacity_ = wanted;
    for (auto& window : window_) {
        while (static_cast<int>(window.size()) > capacity_) window.pop_front();
    }
    dirty_ = true;
    flush();
}

}  // namespace dlv
