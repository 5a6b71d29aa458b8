#pragma once
// A strip chart that paints itself: up to five traces fed one point per tick
// into a ring of the newest points (about twice the plot width), so a tick
// costs the same after a day as in the first minute: appending is a write
// into the ring, and drawing reduces the points of each pixel column to
// their first, lowest, highest and last value, one polyline per trace, so it
// costs at most a few points per column whatever the run's length.
//
// Traces: 1 the measured value (green line with point markers); with the
// comparator 2 and 3 the lower and upper limit, 4 and 5 the under and over
// limit, as plain solid lines (black with two limits; red and blue with four).
// The markers are drawn while the points lie at least MARKER_SPACING pixels
// apart; closer together they would merge into a band, and the line alone
// shows the values. A value that is not finite breaks its line.
//
// The plot fills from the left until the window is full, then scrolls with
// the newest point at the right edge. Values beyond the y-axis are clipped.

#include <QColor>
#include <QPointF>
#include <QString>
#include <QWidget>
#include <array>
#include <vector>

class QPainter;
class QTimer;

namespace dlv {

class StripChart final : public QWidget {
  public:
    static constexpr int MAX_TRACES = 5;
    static constexpr int MIN_CAPACITY = 200;
    // The x-axis spans at least this many points (a fresh chart fills from the left).
    static constexpr int MIN_SPAN = 100;
    // Markers of the value trace need this many pixels between two points.
    static constexpr double MARKER_SPACING = 3.0;

    explicit StripChart(QWidget* parent = nullptr);
    ~StripChart() override;

    // 1, 3 or 5 traces with their styles; the points shown so far are kept
    // for the traces that remain, a trace added starts empty.
    void setTraceCount(int count);
    int traceCount() const { return traceCount_; }

    void setYAxis(double minimum, double maximum);
    double yMinimum() const { return yMinimum_; }
    double yMaximum() const { return yMaximum_; }
    void setYTitle(const QString& title);
    QString yTitle() const { return yTitle_; }
    // The label above the plot (the remark).
    void setLabel(const QString& label);
    QString label() const { return label_; }

    // One point per trace (the first traceCount() values). The chart is
    // redrawn at most 25 times a second.
    void append(const std::array<float, MAX_TRACES>& values);
    void clear();

    // Points kept per trace at most.
    int capacity() const { return capacity_; }
    // Points of one trace (0-based) in the window, oldest first; x counts
    // the points appended since the start.
    std::vector<QPointF> points(int trace) const;
    // Points appended since the start, including those that left the window.
    long long appended() const { return next_; }

    QColor traceColor(int trace) const;
    bool traceHasMarkers(int trace) const;
    bool traceVisible(int trace) const;

    // The widget to print (chart with label and axes).
    QWidget* printable() { return this; }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    using Row = std::array<float, MAX_TRACES>;

    // Ring position of the point with sequence number seq (in the window).
    std::size_t slot(long long seq) const;
    // Oldest sequence number held, and of one trace.
    long long windowStart() const;
    long long traceStart(int trace) const;
    void setCapacity(int capacity);
    void scheduleRepaint();
    void drawTrace(QPainter& painter, const QRectF& plot, int trace, long long first,
                   double span) const;

    std::vector<Row> ring_;
    // A trace holds the points from its start on (set when it is switched on).
    std::array<long long, MAX_TRACES> start_{};
    QTimer* repaintTimer_ = nullptr;
    QString yTitle_;
    QString label_;
    double yMinimum_ = 0.0;
    double yMaximum_ = 1.0;
    int traceCount_ = 1;
    int capacity_ = 1000;
    long long next_ = 0;
    // Points held in the ring (fewer than its size until it has filled, or
    // after it has grown).
    long long kept_ = 0;
};

}  // namespace dlv
