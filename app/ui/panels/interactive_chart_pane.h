#pragma once
// The chart pane of the interactive panel: the strip chart of the measured
// values with the comparator limits (INTERACTIVE_CHART) and the row below it
// with the chart switch, the y-axis bounds, the remark and the chart print.
// The panel decides when the chart is on (SetChart); the pane shows it.

#include <QWidget>

#include "app/core/measurement_loop.h"

class QCheckBox;
class QDoubleSpinBox;
class QPushButton;

namespace dlv {

class StripChart;

class InteractiveChartPane final : public QWidget {
  public:
    explicit InteractiveChartPane(QWidget* parent = nullptr);

    StripChart* chart() const { return chart_; }
    // INTERACTIVE_CHART_ON; the panel handles its clicks.
    QCheckBox* chartSwitch() const { return chartOn_; }

    // SetChart: on shows the chart with its axis for the range index and the
    // traces by the comparator, off hides it; App().chartOn follows.
    void setChart(bool on, int range);
    // The y-axis title and, for a fixed range, its bounds by the range index.
    void applyAxis(int range);
    // Automatic range: the bounds the loop found, shown in the bound fields.
    void showAxis(double minimum, double maximum);
    // The bounds entered into INTERACTIVE_CHART_MIN and _MAX (applied only
    // when the minimum lies below the maximum).
    void setBounds(double minimum, double maximum);
    void append(const ChartPoint& point);
    // The chart's label from the remark of the record header.
    void showRemark();

  private:
    // The bounds the user entered, kept for the range they were entered in:
    // switching the chart off and on (or a refresh) shows them again; the
    // axis of another range starts from that range's full scale.
    struct KeptBounds {
        int range = -1;
        double minimum = 0;
        double maximum = 0;
    };
    KeptBounds kept_;
    int range_ = -1;

    void onBounds();
    void onPrint();
    void onRemark();

    StripChart* chart_ = nullptr;
    QCheckBox* chartOn_ = nullptr;
    QDoubleSpinBox* chartMin_ = nullptr;
    QDoubleSpinBox* chartMax_ = nullptr;
    QPushButton* printChart_ = nullptr;
    QPushButton* remark_ = nullptr;
};

}  // namespace dlv
