#include "app/ui/panels/interactive_panel.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTimer>
#include <QVBoxLayout>

#include "app/core/app_state.h"
#include "app/core/interface_settings.h"
#include "app/core/measurement_session.h"
#include "app/core/recording.h"
#include "app/ui/panels/ascii_export_panel.h"
#include "app/ui/panels/panel_parts.h"
#include "app/ui/panels/store_activate_panel.h"
#include "app/ui/panels/strip_chart.h"
#include "app/ui/window_geometry.h"
#include "config/interactive_settings.h"
#include "config/measurement_rules.h"
#include "config/send_printer.h"
#include "config/send_temperature.h"
#include "config/transfer.h"
#include "files/export_format.h"
#include "logger/block_ops.h"
#include "platform/platform.h"

namespace dlv {

namespace {

InteractivePanel* currentPanel = nullptr;

constexpr const char* MEASURING_TITLE = "Currently Measuring";
constexpr const char* MEASURING_TEXT =
    "Changes on this item cannot be made while the device is in measurement mode.";
constexpr const char* SERIAL_PRINTER_TEXT =
    "You can't use the serial printer, during the serial communication with PC";

const char* const RANGE_NAMES[] = {"Automatic",  "200 m\u03A9", "2 \u03A9",   "20 \u03A9",
                                   "200 \u03A9", "2 k\u03A9",   "20 k\u03A9", "200 k\u03A9"};
const char* const SENSOR_NAMES[] = {"MAN", "PT100", "UINP", "IINP"};

TransferContext context() {
    AppState& app = App();
    return TransferContext{AppPlatform(), app.session, app.config, app.queryTimeEstimate};
}

template <typename T>
T* named(T* widget, const char* name) {
    widget->setObjectName(name);
    return widget;
}

QLineEdit* display(const char* name) {
    auto* edit = named(new QLineEdit, name);
    edit->setReadOnly(true);
    edit->setFocusPolicy(Qt::NoFocus);
    return edit;
}

QComboBox* rangeSelector(const char* name, int first) {
    auto* box = named(new QComboBox, name);
    for (int i = first; i <= 7; ++i) box->addItem(QString::fromUtf8(RANGE_NAMES[i]), i);
    return box;
}

void selectData(QComboBox* box, int value) {
    const int index = box->findData(value);
    if (index >= 0) box->setCurrentIndex(index);
}

}  // namespace

InteractivePanel::InteractivePanel(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName("PANEL_INTERACTIVE");
    setWindowTitle("Interactive measurement");
    setAttribute(Qt::WA_DeleteOnClose);
    buildControls();
    connectControls();
    Loop().setView(this);
    updateStartStopText();
    setWorking(false);
    connect(&Session(), &MeasurementSession::linkLostChanged, this, [this] { showWorking(); });
    measTimer_->start(MEAS_TICK_MS);
}

InteractivePanel::~InteractivePanel() {
    if (Loop().view() == this) Loop().setView(nullptr);
    if (currentPanel == this) {
        // Destroyed with the main window at the end of the program: the
        // state is kept true to its value, but the half-destroyed window
        // must not hear of it.
        currentPanel = nullptr;
        const QSignalBlocker quiet(&Session());
        Session().setInteractivePanelOpen(false);
    }
}

// --- building -----------------------------------------------------------------

void InteractivePanel::buildControls() {
    // The measured value, large and high in contrast like the meter's display.
    value_ = named(new QLabel("----"), "INTERACTIVE_VALUE");
    value_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    value_->setMinimumWidth(420);
    value_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QFont big("DejaVu Sans Mono");
    big.setStyleHint(QFont::Monospace);
    big.setPointSize(40);
    big.setBold(true);
    value_->setFont(big);
    value_->setStyleSheet(
        "QLabel { background: #0d1a12; color: #8dff6a; border: 2px solid #2f4f3a;"
        " border-radius: 8px; padding: 10px 18px; }");

    startStop_ = named(new QPushButton, "INTERACTIVE_START_STOP");
    startStop_->setCheckable(true);
    startStop_->setMinimumWidth(120);
    QFont buttonFont = startStop_->font();
    buttonFont.setPointSize(buttonFont.pointSize() + 3);
    buttonFont.setBold(true);
    startStop_->setFont(buttonFont);
    startStop_->setMinimumHeight(44);
    working_ = named(new QLabel, "INTERACTIVE_WORKING");
    working_->setAlignment(Qt::AlignCenter);
    working_->setMinimumWidth(90);
    outputCycle_ = named(new QCheckBox("&Output cycling"), "INTERACTIVE_OUTPUT_CYCLE");
    outputCycle_->setChecked(false);

    measTimer_ = new QTimer(this);
    measTimer_->setObjectName("INTERACTIVE_MEAS_TIMER");
    tempTimer_ = new QTimer(this);
    tempTimer_->setObjectName("INTERACTIVE_TEMP_TIMER");
    tempTimer_->setInterval(TEMP_TICK_MS);

    chart_ = named(new StripChart, "INTERACTIVE_CHART");
    chartOn_ = named(new QCheckBox("C&hart"), "INTERACTIVE_CHART_ON");
    chartMin_ = named(new QDoubleSpinBox, "INTERACTIVE_CHART_MIN");
    chartMax_ = named(new QDoubleSpinBox, "INTERACTIVE_CHART_MAX");
    for (QDoubleSpinBox* bound : {chartMin_, chartMax_}) {
        bound->setRange(-1e6, 1e6);
        bound->setDecimals(4);
        bound->setMinimumWidth(100);
        bound->setKeyboardTracking(false);
    }
    printChart_ = named(new QPushButton("&Print chart..."), "INTERACTIVE_PRINT_CHART");
    remark_ = named(new QPushButton("R&emark..."), "INTERACTIVE_REMARK");
    close_ = named(new QPushButton("&Close"), "INTERACTIVE_CLOSE");

    // Top: the value with the start/stop switch and the lamp.
    auto* top = new QHBoxLayout;
    top->addWidget(value_, 1);
    auto* controls = new QVBoxLayout;
    controls->addWidget(startStop_);
    controls->addWidget(working_);
    controls->addWidget(outputCycle_);
    controls->addStretch();
    top->addLayout(controls);

    // The chart with its own controls below it.
    auto* chartRow = new QHBoxLayout;
    chartRow->addWidget(chartOn_);
    auto* minLabel = new QLabel("Y m&in:");
    minLabel->setBuddy(chartMin_);
    auto* maxLabel = new QLabel("Y m&ax:");
    maxLabel->setBuddy(chartMax_);
    LabelFollowsField(minLabel, chartMin_);
    LabelFollowsField(maxLabel, chartMax_);
    chartRow->addWidget(minLabel);
    chartRow->addWidget(chartMin_);
    chartRow->addWidget(maxLabel);
    chartRow->addWidget(chartMax_);
    chartRow->addStretch();
    chartRow->addWidget(remark_);
    chartRow->addWidget(printChart_);

    auto* left = new QVBoxLayout;
    left->addLayout(top);
    left->addWidget(chart_, 1);
    left->addLayout(chartRow);
    left->addStretch(0);

    // The settings and result groups scroll in their own column, so the
    // panel fits a 1280x800 screen and, at a larger scale factor, every group
    // stays reachable.
    auto* groups = new QWidget;
    groups->setObjectName("INTERACTIVE_GROUPS");
    auto* right = new QVBoxLayout(groups);
    right->setContentsMargins(0, 0, 0, 0);
    right->addWidget(buildMeasurementGroup());
    right->addWidget(buildComparatorGroup());
    right->addWidget(buildEnvelopeGroup());
    right->addWidget(buildLoggerGroup());
    right->addWidget(buildTemperatureGroup());
    printerOn_ = named(new QCheckBox("Device p&rinter output"), "INTERACTIVE_PRINTER_ON");
    right->addWidget(printerOn_);
    right->addStretch();
    auto* scroll = new QScrollArea;
    scroll->setObjectName("INTERACTIVE_GROUPS_SCROLL");
    scroll->setWidget(groups);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setMinimumWidth(groups->sizeHint().width() +
                            scroll->verticalScrollBar()->sizeHint().width());
    auto* closeRow = new QHBoxLayout;
    closeRow->addStretch();
    closeRow->addWidget(close_);
    auto* rightColumn = new QVBoxLayout;
    rightColumn->addWidget(scroll, 1);
    rightColumn->addLayout(closeRow);

    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left, 1);
    layout->addLayout(rightColumn, 0);
    // Within the screen's free area, never larger than 1180x720.
    QSize size(1180, 720);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        size = size.boundedTo(screen->availableGeometry().size() - QSize(40, 60));
    }
    resize(size.expandedTo(minimumSizeHint()));
}

QGroupBox* InteractivePanel::buildMeasurementGroup() {
    auto* group = new QGroupBox("Measurement");
    measurementForm_ = new QFormLayout(group);
    range_ = rangeSelector("INTERACTIVE_RANGE", 0);
    range20mV_ = display("INTERACTIVE_RANGE_20MV");
    range20mV_->setText(QString::fromUtf8("200 m\u03A9 (20 mV limit)"));
    autoLow_ = rangeSelector("INTERACTIVE_AUTO_RANGE_LOW", 1);
    autoHigh_ = rangeSelector("INTERACTIVE_AUTO_RANGE_HIGH", 1);
    math_ = named(new QComboBox, "INTERACTIVE_MATH");
    math_->addItems({"OHM", "DELTA", "LIMIT"});
    reference_ = named(new QDoubleSpinBox, "INTERACTIVE_REFERENCE");
    reference_->setRange(-200000.0, 200000.0);
    reference_->setDecimals(6);
    reference_->setSuffix(QString::fromUtf8(" \u03A9"));
    reference_->setKeyboardTracking(false);
    continuous_ = named(new QCheckBox("Co&ntinuous"), "INTERACTIVE_CONTINUOUS");
    load_ = display("INTERACTIVE_LOAD");
    voltageLimit_ = display("INTERACTIVE_VOLTAGE_LIMIT");
    record_ = named(new QCheckBox("Record &values"), "INTERACTIVE_RECORD");
    deviceSettings_ = named(new QPushButton("&Device settings..."), "INTERACTIVE_DEVICE_SETTINGS");

    auto addRow = [this](const char* text, QWidget* field) {
        auto* label = new QLabel(text);
        label->setBuddy(field);
        measurementForm_->addRow(label, field);
    };
    addRow("&Range:", range_);
    addRow("Range:", range20mV_);
    addRow("Auto &low:", autoLow_);
    addRow("Auto &high:", autoHigh_);
    addRow("&Math:", math_);
    addRow("Re&ference:", reference_);
    addRow("Load:", load_);
    addRow("Voltage limit:", voltageLimit_);
    measurementForm_->addRow(continuous_);
    measurementForm_->addRow(record_);
    measurementForm_->addRow(deviceSettings_);
    return group;
}

QGroupBox* InteractivePanel::buildComparatorGroup() {
    auto* group = new QGroupBox("Comparator");
    auto* grid = new QGridLayout(group);
    comparatorOn_ = named(new QCheckBox("Com&parator on"), "INTERACTIVE_COMPARATOR_ON");
    grid->addWidget(comparatorOn_, 0, 0, 1, 4);
    const char* limitNames[4] = {"INTERACTIVE_OVER_LIMIT", "INTERACTIVE_HIGH_LIMIT",
                                 "INTERACTIVE_LOW_LIMIT", "INTERACTIVE_UNDER_LIMIT"};
    const char* limitLabels[4] = {"Over:", "High:", "Low:", "Under:"};
    for (int i = 0; i < 4; ++i) {
        limitText_[i] = display(limitNames[i]);
        limitLabel_[i] = new QLabel(limitLabels[i]);
    }
    const char* countNames[5] = {"INTERACTIVE_CLASS_COUNT_1", "INTERACTIVE_CLASS_COUNT_2",
                                 "INTERACTIVE_CLASS_COUNT_3", "INTERACTIVE_CLASS_COUNT_4",
                                 "INTERACTIVE_CLASS_COUNT_5"};
    const char* countLabels[5] = {"Under", "Low", "Pass", "High", "Over"};
    for (int i = 0; i < 5; ++i) {
        classCount_[i] = display(countNames[i]);
        classCount_[i]->setAlignment(Qt::AlignRight);
        classCount_[i]->setMaximumWidth(80);
        classLabel_[i] = new QLabel(countLabels[i]);
    }
    // Rows from the top class down: the limit between two classes sits
    // between their counters.
    grid->addWidget(limitLabel_[0], 1, 0);
    grid->addWidget(limitText_[0], 1, 1);
    grid->addWidget(classLabel_[4], 1, 2);
    grid->addWidget(classCount_[4], 1, 3);
    grid->addWidget(limitLabel_[1], 2, 0);
    grid->addWidget(limitText_[1], 2, 1);
    grid->addWidget(classLabel_[3], 2, 2);
    grid->addWidget(classCount_[3], 2, 3);
    grid->addWidget(classLabel_[2], 3, 2);
    grid->addWidget(classCount_[2], 3, 3);
    grid->addWidget(limitLabel_[2], 4, 0);
    grid->addWidget(limitText_[2], 4, 1);
    grid->addWidget(classLabel_[1], 4, 2);
    grid->addWidget(classCount_[1], 4, 3);
    grid->addWidget(limitLabel_[3], 5, 0);
    grid->addWidget(limitText_[3], 5, 1);
    grid->addWidget(classLabel_[0], 5, 2);
    grid->addWidget(classCount_[0], 5, 3);
    return group;
}

QGroupBox* InteractivePanel::buildEnvelopeGroup() {
    auto* group = new QGroupBox("Envelope");
    auto* form = new QFormLayout(group);
    envelopeOn_ = named(new QCheckBox("En&velope on"), "INTERACTIVE_ENVELOPE_ON");
    envelopeClear_ = named(new QPushButton("Clea&r"), "INTERACTIVE_ENVELOPE_CLEAR");
    auto* row = new QHBoxLayout;
    row->addWidget(envelopeOn_);
    row->addStretch();
    row->addWidget(envelopeClear_);
    form->addRow(row);
    const char* names[3] = {"INTERACTIVE_ENVELOPE_1", "INTERACTIVE_ENVELOPE_2",
                            "INTERACTIVE_ENVELOPE_3"};
    const char* labels[3] = {"Minimum:", "Maximum:", "Span:"};
    for (int i = 0; i < 3; ++i) {
        envelope_[i] = display(names[i]);
        form->addRow(labels[i], envelope_[i]);
    }
    return group;
}

QGroupBox* InteractivePanel::buildLoggerGroup() {
    auto* group = new QGroupBox("Data logger");
    auto* form = new QFormLayout(group);
    loggerOn_ = named(new QCheckBox("Lo&gger on"), "INTERACTIVE_LOGGER_ON");
    loggerBlock_ = named(new QComboBox, "INTERACTIVE_LOGGER_BLOCK");
    loggerBlock_->setContextMenuPolicy(Qt::CustomContextMenu);
    loggerBlock_->setToolTip("Right click: rename the block");
    // The count text: a click changes the block size.
    loggerCount_ = named(new QPushButton, "INTERACTIVE_LOGGER_COUNT");
    loggerCount_->setFlat(true);
    loggerCount_->setToolTip("Click: change the block size");
    form->addRow(loggerOn_);
    auto* blockLabel = new QLabel("&Block:");
    blockLabel->setBuddy(loggerBlock_);
    form->addRow(blockLabel, loggerBlock_);
    form->addRow("Size(count):", loggerCount_);
    return group;
}

QGroupBox* InteractivePanel::buildTemperatureGroup() {
    auto* group = new QGroupBox("Temperature compensation");
    temperatureForm_ = new QFormLayout(group);
    tcOn_ = named(new QCheckBox("&Compensation on"), "INTERACTIVE_TC_ON");
    tcSensor_ = display("INTERACTIVE_TC_SENSOR");
    tcReference_ = named(new QDoubleSpinBox, "INTERACTIVE_TC_REFERENCE");
    temperature_ = named(new QDoubleSpinBox, "INTERACTIVE_TEMPERATURE");
    for (QDoubleSpinBox* box : {tcReference_, temperature_}) {
        box->setRange(-9999.9, 9999.9);
        box->setDecimals(1);
        box->setSuffix(QString::fromUtf8(" \u00B0C"));
        box->setKeyboardTracking(false);
    }
    tcExtra1_ = named(new QLabel("Sensor:"), "INTERACTIVE_TC_EXTRA_1");
    tcExtra2_ = named(new QLabel("Ref.Temp.:"), "INTERACTIVE_TC_EXTRA_2");
    temperatureLabel_ = new QLabel("Man.Temp.:");
    temperatureLabel_->setBuddy(temperature_);
    temperatureForm_->addRow(tcOn_);
    temperatureForm_->addRow(tcExtra1_, tcSensor_);
    temperatureForm_->addRow(tcExtra2_, tcReference_);
    temperatureForm_->addRow(temperatureLabel_, temperature_);
    return group;
}

void InteractivePanel::connectControls() {
    connect(startStop_, &QPushButton::clicked, this, [this](bool on) { startOrStop(on); });
    connect(measTimer_, &QTimer::timeout, this, [] { Loop().CB_TimerInterrupt(); });
    connect(tempTimer_, &QTimer::timeout, this, [] { Loop().CB_TempTimerInterrupt(); });
    connect(close_, &QPushButton::clicked, this, [this] { close(); });
    connect(loggerOn_, &QCheckBox::clicked, this, [this](bool on) { onLoggerSwitch(on); });
    connect(comparatorOn_, &QCheckBox::clicked, this, [this](bool on) { onComparatorSwitch(on); });
    connect(envelopeOn_, &QCheckBox::clicked, this, [this](bool on) { onEnvelopeSwitch(on); });
    connect(printerOn_, &QCheckBox::clicked, this, [this](bool on) { onPrinterSwitch(on); });
    connect(remark_, &QPushButton::clicked, this, [this] { onRemark(); });
    connect(record_, &QCheckBox::clicked, this, [this](bool on) { onRecordSwitch(on); });
    // The recalled setup reaches this panel through modelReplaced.
    connect(deviceSettings_, &QPushButton::clicked, this, [this] { OpenStoreActivatePanel(this); });
    connect(printChart_, &QPushButton::clicked, this, [this] { onPrintChart(); });
    connect(chartMin_, &QDoubleSpinBox::editingFinished, this, [this] { onChartBounds(); });
    connect(chartMax_, &QDoubleSpinBox::editingFinished, this, [this] { onChartBounds(); });

    connect(chartOn_, &QCheckBox::clicked, this, [this](bool on) { onChartSwitch(on); });
    connect(continuous_, &QCheckBox::clicked, this, [this](bool on) { onContinuous(on); });
    connect(range_, &QComboBox::activated, this, [this](int index) { onRange(index); });
    connect(autoLow_, &QComboBox::activated, this, [this] { onAutoRange(); });
    connect(autoHigh_, &QComboBox::activated, this, [this] { onAutoRange(); });
    connect(math_, &QComboBox::activated, this, [this](int index) { onMath(index); });
    connect(reference_, &QDoubleSpinBox::editingFinished, this, [this] { onReference(); });
    connect(loggerBlock_, &QComboBox::activated, this, [this](int index) { onLoggerBlock(index); });
    connect(loggerBlock_, &QComboBox::customContextMenuRequested, this,
            [this] { onRenameBlock(); });
    connect(loggerCount_, &QPushButton::clicked, this, [this] { onBlockSize(); });
    connect(envelopeClear_, &QPushButton::clicked, this, [this] { onEnvelopeClear(); });
    connect(tcOn_, &QCheckBox::clicked, this, [this] { onTempComp(); });
    connect(tcReference_, &QDoubleSpinBox::editingFinished, this, [this] { onTempComp(); });
    connect(temperature_, &QDoubleSpinBox::editingFinished, this, [this] { onTempComp(); });

    // A loaded configuration or a recalled setup: show the new model.
    connect(&Session(), &MeasurementSession::modelReplaced, this, [this] {
        requestBlockListRebuild();
        refresh();
    });
    connect(&Session(), &MeasurementSession::recordingChanged, this,
            [this](bool on) { record_->setChecked(on); });
}

// --- refresh and chart --------------------------------------------------------------

void InteractivePanel::rebuildBlockList() {
    AppState& app = App();
    LoggerSettings& logger = app.config.logger;
    QSignalBlocker block(loggerBlock_);
    loggerBlock_->clear();
    for (int i = 0; i < LOGGER_BLOCKS; ++i) {
        loggerBlock_->addItem(qText(BlockEntryText(logger, i)), i);
    }
    rebuildForOpen_ = false;
    rebuildForLoad_ = false;
    TransferContext refresh = context();
    RefreshCountText(refresh);
}

void InteractivePanel::refresh() {
    DeviceConfig& config = App().config;
    if (rebuildForOpen_ || rebuildForLoad_) rebuildBlockList();

    const MeasurementSettings& m = config.measurement;
    const LimitSettings& l = config.limits;
    envelope_[0]->setText(qText(config.envelope.envelopeText1.str()));
    envelope_[1]->setText(qText(config.envelope.envelopeText2.str()));
    envelope_[2]->setText(qText(config.envelope.envelopeText3.str()));
    comparatorOn_->setChecked(l.limitCheckOn != 0);
    envelopeOn_->setChecked(config.envelope.envelopeOn != 0);
    load_->setText(m.load == 1 ? "inductive" : "real");
    voltageLimit_->setText(m.voltageLimit20mV == 1 ? "20 mV" : "off");
    measurementForm_->setRowVisible(range20mV_, m.voltageLimit20mV == 1);
    measurementForm_->setRowVisible(range_, m.voltageLimit20mV != 1);
    limitText_[0]->setText(qText(l.overLimitText.str()));
    limitText_[1]->setText(qText(l.highLimitText.str()));
    limitText_[2]->setText(qText(l.lowLimitText.str()));
    limitText_[3]->setText(qText(l.underLimitText.str()));
    showClassCounts();
    continuous_->setChecked(m.continuous != 0);
    selectData(range_, m.range);
    selectData(autoLow_, m.autoRangeLow);
    selectData(autoHigh_, m.autoRangeHigh);
    math_->setCurrentIndex(m.mathExpression >= 0 && m.mathExpression <= 2 ? m.mathExpression : 0);
    reference_->setValue(m.referenceValue);
    loggerCount_->setText(qText(config.logger.countText.str()));
    loggerOn_->setChecked(config.logger.loggerOn != 0);
    loggerBlock_->setCurrentIndex(config.logger.selectedBlock);
    temperature_->setValue(config.tempComp.manualTemperature);
    tcReference_->setValue(config.tempComp.referenceTemperature);
    tcOn_->setChecked(config.tempComp.tcOn != 0);
    const int sensor = config.tempComp.sensor;
    tcSensor_->setText(sensor >= 0 && sensor <= 3 ? SENSOR_NAMES[sensor] : "");
    printerOn_->setChecked(config.printer.printing != 0);

    if (m.mathExpression == 1 || m.mathExpression == 2) setChart(false);
    TransferContext limitMath = context();
    if (KeepComparatorOnForLimitMath(limitMath)) comparatorOn_->setChecked(true);
    measurementForm_->setRowVisible(autoLow_, m.range == 0);
    measurementForm_->setRowVisible(autoHigh_, m.range == 0);
    showLimitRows(config.limits.limitCount == 4);
    showTemperatureRows(config.tempComp.tcOn != 0);
    updateEnables();
    if (App().chartOn) setChart(true);
}

void InteractivePanel::showLimitRows(bool fourLimits) {
    for (int i : {0, 3}) {
        limitText_[i]->setVisible(fourLimits);
        limitLabel_[i]->setVisible(fourLimits);
    }
    for (int i : {0, 4}) {
        classCount_[i]->setVisible(fourLimits);
        classLabel_[i]->setVisible(fourLimits);
    }
}

void InteractivePanel::showTemperatureRows(bool on) {
    temperatureForm_->setRowVisible(tcSensor_, on);
    temperatureForm_->setRowVisible(tcReference_, on);
    temperatureForm_->setRowVisible(temperature_, on);
    const bool manual = App().config.tempComp.sensor == 0;
    temperatureLabel_->setText(manual ? "Man.Temp.:" : "Meas.Temp.:");
}

void InteractivePanel::setChart(bool on) {
    AppState& app = App();
    if (!on) {
        app.chartOn = false;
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
    applyChartAxis();
    const LimitSettings& l = app.config.limits;
    chart_->setTraceCount(l.limitCheckOn == 0 ? 1 : l.limitCount == 2 ? 3 : 5);
    chart_->setLabel(qText(CurrentExport().remark.str()));
}

void InteractivePanel::applyChartAxis() {
    const ChartAxis axis = ChartAxisForRange(range_->currentData().toInt());
    chart_->setYTitle(axis.title);
    chartMin_->setVisible(axis.fixed);
    chartMax_->setVisible(axis.fixed);
    if (!axis.fixed) return;
    chartMin_->setValue(axis.minimum);
    chartMax_->setValue(axis.maximum);
    chart_->setYAxis(axis.minimum, axis.maximum);
}

void InteractivePanel::updateEnables() {
    const DeviceConfig& config = App().config;
    const int math = config.measurement.mathExpression;
    const bool operable = !locked_;
    for (QWidget* w : std::initializer_list<QWidget*>{
             continuous_, range_, math_, tcOn_, tcReference_, loggerBlock_, autoLow_, autoHigh_}) {
        w->setEnabled(operable);
    }
    reference_->setEnabled(operable && math == 1);
    loggerCount_->setEnabled(operable && !loggerCountDimmed_);
    envelopeClear_->setEnabled(operable && !envelopeDimmed_);
    // Recording takes the display text of OHM values only.
    record_->setEnabled(operable && math == 0);
    deviceSettings_->setEnabled(operable);
    chartOn_->setEnabled(math == 0);
    // The temperature: an input for the manual sensor while idle; for a
    // measuring sensor a display, readable while a measurement runs.
    const bool manual = config.tempComp.sensor == 0;
    temperature_->setReadOnly(!manual || locked_);
    temperature_->setEnabled(manual ? !locked_ : locked_);
    for (QLineEdit* e : envelope_) e->setEnabled(!envelopeDimmed_);
    for (QLineEdit* c : classCount_) c->setEnabled(!classCountsDimmed_);
}

// --- MeasurementView ---------------------------------------------------------------

void InteractivePanel::showValue(const std::string& text) {
    value_->setText(qText(text));
    // The tick holds the event loop while it waits on the meter: the new
    // text is painted now, not after the next wait.
    value_->repaint();
}

void InteractivePanel::switchStartStopOff() {
    startStop_->setChecked(false);
    updateStartStopText();
}

void InteractivePanel::setWorking(bool on) {
    workingOn_ = on;
    showWorking();
}

// The lamp: "Working" in green while measuring, "Link lost" in red while a
// measurement waits for the meter to answer again, dark otherwise.
void InteractivePanel::showWorking() {
    const bool lost = workingOn_ && Session().linkLost();
    working_->setText(lost ? "Link lost" : workingOn_ ? "Working" : "");
    working_->setStyleSheet(lost ? "QLabel { background: #c62828; color: white; font-weight: bold;"
                                   " border-radius: 6px; padding: 3px 8px; }"
                            : workingOn_
                                ? "QLabel { background: #2e9d3a; color: white; font-weight: bold;"
                                  " border-radius: 6px; padding: 3px 8px; }"
                                : "QLabel { background: #d8d8d8; border-radius: 6px;"
                                  " padding: 3px 8px; }");
    working_->repaint();
}

void InteractivePanel::showTemperature(double celsius) {
    temperature_->setValue(celsius);
}

void InteractivePanel::startTemperatureTimer() {
    if (!tempTimer_->isActive()) tempTimer_->start();
}

void InteractivePanel::lockSettings(bool locked) {
    locked_ = locked;
    updateEnables();
}

void InteractivePanel::dimResults(bool envelope, bool classCounts, bool loggerCount) {
    envelopeDimmed_ = envelopeDimmed_ || envelope;
    classCountsDimmed_ = classCountsDimmed_ || classCounts;
    loggerCountDimmed_ = loggerCountDimmed_ || loggerCount;
    updateEnables();
}

void InteractivePanel::enableResults() {
    envelopeDimmed_ = false;
    classCountsDimmed_ = false;
    updateEnables();
}

void InteractivePanel::switchLoggerOff() {
    loggerOn_->setChecked(false);
}

void InteractivePanel::showLoggerCount() {
    loggerCount_->setText(qText(App().config.logger.countText.str()));
    loggerCountDimmed_ = false;
    updateEnables();
}

void InteractivePanel::showEnvelopeTexts() {
    const EnvelopeSettings& e = App().config.envelope;
    envelope_[0]->setText(qText(e.envelopeText1.str()));
    envelope_[1]->setText(qText(e.envelopeText2.str()));
    envelope_[2]->setText(qText(e.envelopeText3.str()));
}

void InteractivePanel::showClassCounts() {
    const LimitSettings& l = App().config.limits;
    const int counts[5] = {l.classCount1, l.classCount2, l.classCount3, l.classCount4,
                           l.classCount5};
    for (int i = 0; i < 5; ++i) classCount_[i]->setText(QString::number(counts[i]));
}

void InteractivePanel::setChartAxis(double minimum, double maximum) {
    chartMin_->setValue(minimum);
    chartMax_->setValue(maximum);
    chart_->setYAxis(minimum, maximum);
}

void InteractivePanel::appendChartPoint(const ChartPoint& point) {
    if (point.count != chart_->traceCount()) chart_->setTraceCount(point.count);
    chart_->append(point.values);
}

// --- callbacks ----------------------------------------------------------------

void InteractivePanel::updateStartStopText() {
    startStop_->setText(startStop_->isChecked() ? "&Stop" : "&Start");
}

void InteractivePanel::startOrStop(bool on) {
    // A run into a record file that holds an earlier run gets its own header.
    if (on && !Loop().measuring()) BeginRecordedRun(AppPlatform(), App().config.limits);
    Loop().CB_STARTorSTOP(on, outputCycle_->isChecked());
    // The switch shows what the loop did (a single measurement may be over
    // already; a call during a running tick changes nothing).
    startStop_->setChecked(Loop().measuring());
    updateStartStopText();
}

void InteractivePanel::closeEvent(QCloseEvent* event) {
    if (!closing_) onClose();
    event->accept();
}

void InteractivePanel::onClose() {
    closing_ = true;
    if (Session().recording()) {
        StopRecording();
        record_->setChecked(false);
    }
    measTimer_->stop();
    tempTimer_->stop();
    Loop().StopMeasurement();
    switchStartStopOff();
    if (currentPanel == this) currentPanel = nullptr;
    Session().setInteractivePanelOpen(false);
    if (Loop().view() == this) Loop().setView(nullptr);
}

void InteractivePanel::onLoggerSwitch(bool on) {
    App().config.logger.loggerOn = on ? 1 : 0;
    TransferContext c = context();
    SendLoggerState(c);
    c.platform.pause(STEP_PAUSE);
    if (Loop().measuring()) {
        loggerCountDimmed_ = true;
        if (!on) Loop().rereadAtStop(StopReread::Logger);
        updateEnables();
    }
}

void InteractivePanel::onComparatorSwitch(bool on) {
    const bool measuring = Loop().measuring();
    TransferContext c = context();
    if (ApplyComparatorSwitch(c, on, measuring) == ComparatorSwitchResult::Refused) {
        comparatorOn_->setChecked(true);
        AppPlatform().message(MEASURING_TITLE, MEASURING_TEXT);
        return;
    }
    if (measuring && !on) Loop().rereadAtStop(StopReread::Limits);
    math_->setCurrentIndex(App().config.measurement.mathExpression);
    if (measuring) classCountsDimmed_ = true;
    updateEnables();
}

void InteractivePanel::onEnvelopeSwitch(bool on) {
    App().config.envelope.envelopeOn = on ? 1 : 0;
    TransferContext c = context();
    SendEnvelopeState(c);
    if (Loop().measuring()) {
        if (!on) Loop().rereadAtStop(StopReread::Envelope);
        envelopeDimmed_ = true;
        updateEnables();
    }
}

void InteractivePanel::onPrinterSwitch(bool on) {
    AppState& app = App();
    app.config.printer.printing = on ? 1 : 0;
    TransferContext c = context();
    SendPrinting(c, App().config.printer);
    c.platform.pause(STEP_PAUSE);
    if (on && !app.interface.isGpib()) AppPlatform().message(TITLE_MESSAGE, SERIAL_PRINTER_TEXT);
}

void InteractivePanel::onRemark() {
    ExportState& state = CurrentExport();
    const std::string remark = AppPlatform().prompt("Enter Remark", REMARK_PROMPT_TEXT, MAX_REMARK);
    // A control character would break the record header's line: refused,
    // the remark stays as it was.
    if (!RemarkAcceptable(remark)) {
        AppPlatform().message(TITLE_ERROR, REMARK_REFUSED_TEXT);
        return;
    }
    state.remark = remark;
    chart_->setLabel(qText(state.remark.str()));
}

void InteractivePanel::onRecordSwitch(bool on) {
    if (!on) {
        StopRecording();
        return;
    }
    // The export panel, the file dialog and the remark prompt; anything but
    // a running recording leaves the switch off.
    if (OpenRecordingExport(this) != 1) record_->setChecked(Session().recording());
    // The remark asked for the record file also labels the chart.
    chart_->setLabel(qText(CurrentExport().remark.str()));
}

void InteractivePanel::onPrintChart() {
    ApplyPrintSettings(AppPlatform(), App().interface);
    AppPlatform().printWidget(chart_->printable());
}

void InteractivePanel::setChartBounds(double minimum, double maximum) {
    chartMin_->setValue(minimum);
    chartMax_->setValue(maximum);
    onChartBounds();
}

void InteractivePanel::onChartBounds() {
    const double minimum = chartMin_->value();
    const double maximum = chartMax_->value();
    if (minimum < maximum) chart_->setYAxis(minimum, maximum);
}

// The measurement-setting controls. Their rules and sending are shared with
// the measurement settings panel (config/measurement_rules.h); the panel
// shows the model afterwards.

void InteractivePanel::onChartSwitch(bool on) {
    setChart(!App().chartOn && on);
}

void InteractivePanel::onContinuous(bool on) {
    TransferContext c = context();
    ChangeContinuous(c, on ? 1 : 0);
}

void InteractivePanel::onRange(int index) {
    TransferContext c = context();
    ChangeRange(c, range_->itemData(index).toInt());
    const MeasurementSettings& m = App().config.measurement;
    selectData(range_, m.range);  // a failed send falls back to 200 mOhm
    measurementForm_->setRowVisible(autoLow_, m.range == 0);
    measurementForm_->setRowVisible(autoHigh_, m.range == 0);
    if (App().chartOn) applyChartAxis();
}

void InteractivePanel::onAutoRange() {
    TransferContext c = context();
    ChangeAutoRangeLimits(c, autoLow_->currentData().toInt(), autoHigh_->currentData().toInt());
    const MeasurementSettings& m = App().config.measurement;
    selectData(autoLow_, m.autoRangeLow);  // an invalid pair has been reset
    selectData(autoHigh_, m.autoRangeHigh);
}

void InteractivePanel::onMath(int index) {
    if (index == 1 || index == 2) setChart(false);
    TransferContext c = context();
    ChangeMathExpression(c, index);
    if (index == 2) comparatorOn_->setChecked(true);
    updateEnables();
}

void InteractivePanel::onReference() {
    if (reference_->value() == App().config.measurement.referenceValue) {
        return;  // focus left without a change
    }
    TransferContext c = context();
    ChangeReferenceValue(c, reference_->value());
}

void InteractivePanel::onLoggerBlock(int index) {
    TransferContext c = context();
    if (SelectLoggerBlock(c, loggerBlock_->itemData(index).toInt())) c.platform.pause(STEP_PAUSE);
    loggerCount_->setText(qText(App().config.logger.countText.str()));
}

void InteractivePanel::onRenameBlock() {
    TransferContext c = context();
    if (!RenameSelectedBlock(c)) return;
    const LoggerSettings& logger = App().config.logger;
    const int entry = loggerBlock_->findData(logger.selectedBlock);
    if (entry >= 0)
        loggerBlock_->setItemText(entry, qText(BlockEntryText(logger, logger.selectedBlock)));
}

void InteractivePanel::onBlockSize() {
    TransferContext c = context();
    if (ChangeSelectedBlockSize(c))
        loggerCount_->setText(qText(App().config.logger.countText.str()));
}

void InteractivePanel::onEnvelopeClear() {
    TransferContext c = context();
    ClearEnvelope(c);
    showEnvelopeTexts();
}

void InteractivePanel::onTempComp() {
    TempCompSettings& t = App().config.tempComp;
    const int tcOn = tcOn_->isChecked() ? 1 : 0;
    const double reference = tcReference_->value();
    const double manual = t.sensor == 0 ? temperature_->value() : t.manualTemperature;
    if (tcOn == t.tcOn && reference == t.referenceTemperature && manual == t.manualTemperature) {
        return;  // focus left without a change
    }
    t.tcOn = tcOn;
    t.referenceTemperature = reference;
    t.manualTemperature = manual;
    TransferContext c = context();
    SendTempCompensation(c, t);
    c.platform.pause(STEP_PAUSE);
    showTemperatureRows(t.tcOn != 0);
    updateEnables();
}

// --- entry points --------------------------------------------------------------

InteractivePanel* OpenInteractivePanel(QWidget* parent) {
    if (currentPanel != nullptr) {
        currentPanel->raise();
        return currentPanel;
    }
    auto* panel = new InteractivePanel(parent);
    currentPanel = panel;
    panel->findChild<QCheckBox*>("INTERACTIVE_OUTPUT_CYCLE")->setVisible(App().outputCycling);
    panel->show();
    panel->setChart(false);
    panel->refresh();
    KeepWindowGeometry(panel, "interactive");
    Session().setInteractivePanelOpen(true);
    return panel;
}

InteractivePanel* CurrentInteractivePanel() {
    return currentPanel;
}

void RefreshInteractivePanel() {
    if (currentPanel != nullptr) currentPanel->refresh();
}

void SetChart(bool on) {
    if (currentPanel != nullptr) currentPanel->setChart(on);
}

}  // namespace dlv
