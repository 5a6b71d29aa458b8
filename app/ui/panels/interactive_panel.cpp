#include "app/ui/panels/interactive_panel.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTimer>
#include <QVBoxLayout>

#include "app/core/app_state.h"
#include "app/core/connection.h"
#include "app/core/link.h"
#include "app/core/measurement_session.h"
#include "app/core/recording.h"
#include "app/core/window_view.h"
#include "app/ui/panels/interactive_chart_pane.h"
#include "app/ui/panels/interactive_comparator_group.h"
#include "app/ui/panels/interactive_controls.h"
#include "app/ui/panels/interactive_envelope_group.h"
#include "app/ui/panels/interactive_logger_group.h"
#include "app/ui/panels/interactive_measurement_group.h"
#include "app/ui/panels/interactive_temperature_group.h"
#include "app/ui/panels/interactive_view.h"
#include "app/ui/panels/panel_parts.h"
#include "app/ui/window_geometry.h"
#include "config/interactive_settings.h"
#include "platform/platform.h"

namespace dlv {

namespace {

InteractivePanel* currentPanel = nullptr;

}  // namespace

InteractivePanel::InteractivePanel(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName("PANEL_INTERACTIVE");
    setWindowTitle("Interactive measurement");
    setAttribute(Qt::WA_DeleteOnClose);
    buildControls();
    connectControls();
    view_ = std::make_unique<InteractiveView>(
        InteractiveView::Parts{this, chartPane_, comparator_, envelope_, logger_, temperature_});
    linkView_ = std::make_unique<WindowSideView>(*view_);
    Loop().setView(linkView_.get());
    updateStartStopText();
    setWorking(false);
    connect(&Session(), &MeasurementSession::linkLostChanged, this, [this] { showWorking(); });
    measTimer_->start(MEAS_TICK_MS);
}

InteractivePanel::~InteractivePanel() {
    if (Loop().view() == linkView_.get()) Loop().setView(nullptr);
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
    value_ = NamedControl(new QLabel(NO_VALUE_DISPLAY_TEXT), "INTERACTIVE_VALUE");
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

    startStop_ = NamedControl(new QPushButton, "INTERACTIVE_START_STOP");
    startStop_->setCheckable(true);
    startStop_->setMinimumWidth(120);
    QFont buttonFont = startStop_->font();
    buttonFont.setPointSize(buttonFont.pointSize() + 3);
    buttonFont.setBold(true);
    startStop_->setFont(buttonFont);
    startStop_->setMinimumHeight(44);
    working_ = NamedControl(new QLabel, "INTERACTIVE_WORKING");
    working_->setAlignment(Qt::AlignCenter);
    working_->setMinimumWidth(90);
    outputCycle_ = NamedControl(new QCheckBox("O&utput cycling"), "INTERACTIVE_OUTPUT_CYCLE");
    outputCycle_->setChecked(false);

    measTimer_ = new QTimer(this);
    measTimer_->setObjectName("INTERACTIVE_MEAS_TIMER");
    tempTimer_ = new QTimer(this);
    tempTimer_->setObjectName("INTERACTIVE_TEMP_TIMER");
    tempTimer_->setInterval(TEMP_TICK_MS);

    chartPane_ = new InteractiveChartPane;
    close_ = NamedControl(new QPushButton("&Close"), "INTERACTIVE_CLOSE");

    // Top: the value, and under it the start/stop switch with the lamp (so
    // the panel stays narrow enough for a small screen at a large scale).
    auto* controls = new QHBoxLayout;
    controls->addWidget(startStop_);
    controls->addWidget(working_);
    controls->addWidget(outputCycle_);
    controls->addStretch();

    auto* left = new QVBoxLayout;
    left->addWidget(value_);
    left->addLayout(controls);
    left->addWidget(chartPane_, 1);

    // The settings and result groups scroll in their own column, so the
    // panel fits a 1280x800 screen and, at a larger scale factor, every group
    // stays reachable.
    auto* groups = new QWidget;
    groups->setObjectName("INTERACTIVE_GROUPS");
    auto* right = new QVBoxLayout(groups);
    right->setContentsMargins(0, 0, 0, 0);
    measurement_ = new InteractiveMeasurementGroup;
    comparator_ = new InteractiveComparatorGroup;
    envelope_ = new InteractiveEnvelopeGroup;
    logger_ = new InteractiveLoggerGroup;
    temperature_ = new InteractiveTemperatureGroup;
    right->addWidget(measurement_);
    right->addWidget(comparator_);
    right->addWidget(envelope_);
    right->addWidget(logger_);
    right->addWidget(temperature_);
    printerOn_ = NamedControl(new QCheckBox("&Device printer output"), "INTERACTIVE_PRINTER_ON");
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

void InteractivePanel::connectControls() {
    connect(startStop_, &QPushButton::clicked, this, [this](bool on) { startOrStop(on); });
    // The ticks run on the link; one that comes while the previous one (or
    // another job) still waits on the meter is skipped.
    connect(measTimer_, &QTimer::timeout, this,
            [] { Link().tryRun([] { Loop().CB_TimerInterrupt(); }); });
    connect(tempTimer_, &QTimer::timeout, this,
            [] { Link().tryRun([] { Loop().CB_TempTimerInterrupt(); }); });
    connect(close_, &QPushButton::clicked, this, [this] { close(); });
    connect(printerOn_, &QCheckBox::clicked, this, [this](bool on) { onPrinterSwitch(on); });
    connect(chartPane_->chartSwitch(), &QCheckBox::clicked, this,
            [this](bool on) { onChartSwitch(on); });

    // The groups' changes that reach other parts of the panel.
    connect(measurement_, &InteractiveMeasurementGroup::rangeChanged, this, [this] {
        if (App().chartOn) chartPane_->applyAxis(measurement_->range());
    });
    connect(measurement_, &InteractiveMeasurementGroup::mathChosen, this, [this](int index) {
        if (index == 1 || index == 2) setChart(false);
    });
    connect(measurement_, &InteractiveMeasurementGroup::mathChanged, this, [this](int index) {
        if (index == 2) comparator_->showOn(true);
        updateEnables();
    });
    // The remark asked for the record file also labels the chart.
    connect(measurement_, &InteractiveMeasurementGroup::recordAsked, this,
            [this] { chartPane_->showRemark(); });
    connect(comparator_, &InteractiveComparatorGroup::switched, this, [this] {
        measurement_->showMath(App().config.measurement.mathExpression);
        updateEnables();
    });

    // A loaded configuration or a recalled setup: show the new model.
    connect(&Session(), &MeasurementSession::modelReplaced, this, [this] {
        requestBlockListRebuild();
        refresh();
    });
}

// --- refresh and chart --------------------------------------------------------------

void InteractivePanel::refresh() {
    DeviceConfig& config = App().config;
    logger_->rebuildIfNeeded();
    measurement_->refresh(config);
    comparator_->refresh(config);
    envelope_->refresh(config);
    logger_->refresh(config);
    temperature_->refresh(config);
    printerOn_->setChecked(config.printer.printing != 0);

    const int math = config.measurement.mathExpression;
    if (math == 1 || math == 2) setChart(false);
    TransferContext limitMath = ProgramTransferContext();
    bool keepOn = false;
    Link().run([&] { keepOn = KeepComparatorOnForLimitMath(limitMath); });
    if (keepOn) comparator_->showOn(true);
    updateEnables();
    if (App().chartOn) setChart(true);
}

void InteractivePanel::requestBlockListRebuild() {
    logger_->requestRebuild();
}

void InteractivePanel::setChart(bool on) {
    chartPane_->setChart(on, measurement_->range());
}

void InteractivePanel::setChartBounds(double minimum, double maximum) {
    chartPane_->setBounds(minimum, maximum);
}

StripChart* InteractivePanel::chart() const {
    return chartPane_->chart();
}

void InteractivePanel::updateEnables() {
    const int math = App().config.measurement.mathExpression;
    measurement_->updateEnables(locked_, math);
    comparator_->updateEnables();
    envelope_->updateEnables(locked_);
    logger_->updateEnables(locked_);
    temperature_->updateEnables(locked_);
    chartPane_->chartSwitch()->setEnabled(math == 0);
}

// --- what the loop's view asks --------------------------------------------------------

void InteractivePanel::showValue(const std::string& text) {
    value_->setText(qText(text));
    // The tick holds the event loop while it waits on the meter: the new
    // text is painted now, not after the next wait. A repaint paints every
    // waiting part of the window (the chart too), so at most
    // VALUE_REPAINT_MS apart; a faster feed is painted by the event loop.
    if (!valuePainted_.isValid() || valuePainted_.elapsed() >= VALUE_REPAINT_MS) {
        value_->repaint();
        valuePainted_.start();
    }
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

void InteractivePanel::startTemperatureTimer() {
    if (!tempTimer_->isActive()) tempTimer_->start();
}

void InteractivePanel::lockSettings(bool locked) {
    locked_ = locked;
    updateEnables();
}

// --- callbacks ----------------------------------------------------------------

void InteractivePanel::updateStartStopText() {
    startStop_->setText(startStop_->isChecked() ? "&Stop" : "&Start");
}

void InteractivePanel::startOrStop(bool on) {
    // A run into a record file that holds an earlier run gets its own header.
    const bool cycling = outputCycle_->isChecked();
    // Stop waits for the tick that runs (at most its exchange), then stops.
    Link().run([&] {
        if (on && !Loop().measuring()) BeginRecordedRun(AppPlatform(), App().config.limits);
        Loop().CB_STARTorSTOP(on, cycling);
    });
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
    measTimer_->stop();
    tempTimer_->stop();
    const bool recording = Session().recording();
    Link().run([recording] {
        if (recording) StopRecording();
        Loop().StopMeasurement();
    });
    if (recording) measurement_->showRecording(false);
    switchStartStopOff();
    if (currentPanel == this) currentPanel = nullptr;
    Session().setInteractivePanelOpen(false);
    if (Loop().view() == linkView_.get()) Loop().setView(nullptr);
}

void InteractivePanel::onPrinterSwitch(bool on) {
    auto result = PrinterSwitchResult::Failed;
    SendAtOnce(
        [&](TransferContext& c) {
            result = ApplyPrinterSwitch(c, on, App().interface.isGpib());
            return result != PrinterSwitchResult::Failed;
        },
        [this] { printerOn_->setChecked(App().config.printer.printing != 0); });
    if (result == PrinterSwitchResult::SentOverRs232) {
        AppPlatform().message(TITLE_MESSAGE, SERIAL_PRINTER_TEXT);
    }
}

void InteractivePanel::onChartSwitch(bool on) {
    setChart(!App().chartOn && on);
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
