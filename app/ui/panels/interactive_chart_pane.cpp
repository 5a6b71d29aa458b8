/*
 * Builds the chart pane and keeps the strip chart, its switch and the y-axis bound fields in step
 * with the app state. setChart shows or hides the pane; when shown, it sets the axis through
 * applyAxis and the trace count from the comparator. Bounds entered by the user go through
 * onBounds, which stores them in kept_ together with the range they were entered in, so applyAxis
 * can bring them back for that range. The chart's label is taken from the remark of the current
 * export state.
 */
#include "app/ui/panels/interactive_chart_pane.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/core/app_state.h"
#include "app/core/interface_settings.h"
#include "app/core/recording.h"
#include "app/ui/panels/interactive_controls.h"
#include "app/ui/panels/panel_parts.h"
#include "app/ui/panels/strip_chart.h"
#include "files/export_format.h"
#include "platform/platform.h"

namespace dlv {

InteractiveChartPane::InteractiveChartPane(QWidget* parent) : QWidget(parent) {
    chart_ = NamedControl(new StripChart, "INTERACTIVE_CHART");
    chartOn_ = NamedControl(new QCheckBox("C&hart"), "INTERACTIVE_CHART_ON");
    chartMin_ = NamedControl(new QDoubleSpinBox, "INTERACTIVE_CHART_MIN");
    chartMax_ = NamedControl(new QDoubleSpinBox, "INTERACTIVE_CHART_MAX");
    for (QDoubleSpinBox* bound : {chartMin_, chartMax_}) {
        bound->setRange(-1e6, 1e6);
        bound->setDecimals(4);
        bound->setMinimumWidth(100);
        bound->setKeyboardTracking(false);
    }
    printChart_ = NamedControl(new QPushButton("Pr&int chart..."), "INTERACTIVE_PRINT_CHART");
    remark_ = NamedControl(new QPushButton("Remar&k..."), "INTERACTIVE_REMARK");

    // The chart with its own controls below it.
    auto* row = new QHBoxLayout;
    row->addWidget(chartOn_);
    auto* minLabel = new QLabel("&Y min:");
    minLabel->setBuddy(chartMin_);
    auto* maxLabel = new QLabel("Y ma&x:");
    maxLabel->setBuddy(chartMax_);
    LabelFollowsField(minLabel, chartMin_);
    LabelFollowsField(maxLabel, chartMax_);
    row->addWidget(minLabel);
    row->addWidget(chartMin_);
    row->addWidget(maxLabel);
    row->addWidget(chartMax_);
    row->addStretch();
    row->addWidget(remark_);
    row->addWidget(printChart_);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(chart_, 1);
    layout->addLayout(row);
    layout->addStretch(0);

    connect(printChart_, &QPushButton::clicked, this, [this] { onPrint(); });
    connect(remark_, &QPushButton::clicked, this, [this] { onRemark(); });
    connect(chartMin_, &QDoubleSpinBox::editingFinished, this, [this] { onBounds(); });
    connect(chartMax_, &QDoubleSpinBox::editingFinished, this, [this] { onBounds(); });
}

void InteractiveChartPane::setChart(bool on, int range) {
    AppState& app = App();
    if (!on) {
        app.chartOn = false;
        // Hiding covers the bound fields too; when the chart is on, applyAxis decides their
        // visibility and shows them only for a fixed axis.
        for (QWidget* w :
             std::initializer_list<QWidget*>{chart_, printChart_, remark_, chartMin_, chartMax_}) {
            w->setVisible(false);
        }
        chartOn_->setChecked(false);
        return;
    }
    chart_->setVisible(true);
    printChart_->setVisible(true);
    remark_->setVisible(true);
    chartOn_->setChecked(true);
    app.chartOn = true;
    applyAxis(range);
    const LimitSettings& l = app.config.limits;
    // limitCheckOn 0 gives 1 trace; otherwise a limitCount of 2 gives 3 traces, and any other
    // count gives 5.
    chart_->setTraceCount(l.limitCheckOn == 0 ? 1 : l.limitCount == 2 ? 3 : 5);
    showRemark();
}

void InteractiveChartPane::applyAxis(int range) {
    const ChartAxis axis = ChartAxisForRange(range);
    range_ = range;
    chart_->setYTitle(axis.title);
    // An automatic axis returns right after this, so the hidden bound fields keep whatever values
    // they last had.
    chartMin_->setVisible(axis.fixed);
    chartMax_->setVisible(axis.fixed);
    if (!axis.fixed) return;
    // Kept bounds are used only for their own range: with kept_.range 3, range 3 brings the user's
    // bounds back, while range 4 starts from that range's axis minimum and maximum. kept_.range
    // starts at -1 until bounds have been entered.
    const bool keep = kept_.range == range;
    const double minimum = keep ? kept_.minimum : axis.minimum;
    const double maximum = keep ? kept_.maximum : axis.maximum;
    chartMin_->setValue(minimum);
    chartMax_->setValue(maximum);
    chart_->setYAxis(minimum, maximum);
}

// These bounds are written straight to the chart, not through onBounds, so they are neither
// checked nor stored in kept_.
void InteractiveChartPane::showAxis(double minimum, double maximum) {
    chartMin_->setValue(minimum);
    chartMax_->setValue(maximum);
    chart_->setYAxis(minimum, maximum);
}

// Goes through onBounds like a user entry, so unordered bounds are dropped and ordered ones are
// kept for range_.
void InteractiveChartPane::setBounds(double minimum, double maximum) {
    chartMin_->setValue(minimum);
    chartMax_->setValue(maximum);
    onBounds();
}

void InteractiveChartPane::append(const ChartPoint& point) {
    // A point with a different trace count resets the chart's count before it is appended, so the
    // chart follows the point rather than the comparator settings.
    if (point.count != chart_->traceCount()) chart_->setTraceCount(point.count);
    chart_->append(point.values);
}

void InteractiveChartPane::showRemark() {
    chart_->setLabel(qText(CurrentExport().remark.str()));
}

void InteractiveChartPane::onBounds() {
    const double minimum = chartMin_->value();
    const double maximum = chartMax_->value();
    // Equal bounds are refused too: min 5 and max 5 leave both the axis and kept_ unchanged, while
    // the fields go on showing the refused values.
    if (!(minimum < maximum)) return;
    chart_->setYAxis(minimum, maximum);
    // range_ is the range last passed to applyAxis.
    kept_ = {range_, minimum, maximum};
}

void InteractiveChartPane::onPrint() {
    // The interface's print settings are applied to the platform again before every print.
    ApplyPrintSettings(AppPlatform(), App().interface);
    AppPlatform().printWidget(chart_->printable());
}

void InteractiveChartPane::onRemark() {
    ExportState& state = CurrentExport();
    const std::string remark = AppPlatform().prompt("Enter Remark", REMARK_PROMPT_TEXT, MAX_REMARK);
    // A control character would break the record header's line: refused,
    // the remark stays as it was.
    if (!RemarkAcceptable(remark)) {
        AppPlatform().message(TITLE_ERROR, REMARK_REFUSED_TEXT);
        return;
    }
    // The remark is stored in the export state, and showRemark reads it from there into the chart
    // label.
    state.remark = remark;
    showRemark();
}

}  // namespace dlv
