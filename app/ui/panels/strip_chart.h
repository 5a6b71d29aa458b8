#pragma once
// A strip chart over Qt Charts: up to five traces fed one point per tick,
// holding a bounded window of the newest points (about twice the plot width
// in pixels), so a run of a day costs the same per tick as its first minute.
// Appended points collect in the window and reach the series in one batch
// (QXYSeries::replace) when the chart is next drawn, not per point.
//
// Traces: 1 the measured value (green line with point markers); with the
// comparator 2 and 3 the lower and upper limit, 4 and 5 the under and over
// limit, as plain solid lines (black with two limits; red and blue with four).

#include <QColor>
#include <QPointF>
#include <QString>
#include <QWidget>
#include <array>
#include <deque>
#include <vector>

class QChart;
class QChartView;
class QLineSeries;
class QTimer;
class QValueAxis;

namespace dlv {

class StripChart final : public QWidget {
  public:
    static constexpr int MAX_TRACES = 5;
    static constexpr int MIN_CAPACITY = 200;
    // The x-axis spans at least this many points (a fresh chart fills from the left).
    static constexpr int MIN_SPAN = 100;

    explicit StripChart(QWidget* parent = nullptr);
    ~StripChart() override;

    // 1, 3 or 5 traces with their styles; the points shown so far are kept
    // for the traces that remain.
    void setTraceCount(int count);
    int traceCount() const { return traceCount_; }

    void setYAxis(double minimum, double maximum);
    double yMinimum() const;
    double yMaximum() const;
    void setYTitle(const QString& title);
    QString yTitle() const;
    // The label above the plot (the remark).
    void setLabel(const QString& label);
    QString label() const;

    // One point per trace (the first traceCount() values).
    void append(const std::array<float, MAX_TRACES>& values);
    // The pending points into the series now (done by itself before drawing).
    void flush();
    void clear();

    // Points kept per trace at most.
    int capacity() const { return capacity_; }
    // Points of one trace (0-based) as the series holds them after flush().
    std::vector<QPointF> points(int trace) const;
    // Points appended since the start, including those that left the window.
    long long appended() const { return next_; }

    QColor traceColor(int trace) const;
    bool traceHasMarkers(int trace) const;
    bool traceVisible(int trace) const;

    // The widget to print (chart with label and axes).
    QWidget* printable() const;

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    void updateCapacity();
    void scheduleFlush();

    QChart* chart_ = nullptr;
    QChartView* view_ = nullptr;
    QValueAxis* xAxis_ = nullptr;
    QValueAxis* yAxis_ = nullptr;
    std::array<QLineSeries*, MAX_TRACES> series_{};
    std::array<std::deque<QPointF>, MAX_TRACES> window_;
    QTimer* flushTimer_ = nullptr;
    int traceCount_ = 1;
    int capacity_ = 1000;
    long long next_ = 0;
    bool dirty_ = false;
};

}  // namespace dlv
