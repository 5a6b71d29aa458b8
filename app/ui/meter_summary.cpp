/*
 * Builds the main window's summary of the meter, whose rows are filled from App().config and the
 * measurement session by refresh. Refresh is run by the session's four signals, by a half-second
 * timer and by outside callers. The three job buttons wrap existing menu actions: each click
 * triggers its action, and each button is enabled only while its action and every menu holding
 * that action are enabled. The timer runs only while the interactive panel is open, is started and
 * stopped by refresh itself, and skips a tick while the link is busy.
 */
#include "app/ui/meter_summary.h"

#include <QAction>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <vector>

#include "app/core/app_state.h"
#include "app/core/link.h"
#include "app/core/measurement_session.h"
#include "app/core/reconnect.h"
#include "app/ui/panels/panel_parts.h"
#include "config/value_text.h"
#include "hv7418/transport/port_map.h"

namespace dlv {

namespace {

const char* const SENSOR_TEXTS[] = {"manual temperature", "PT100", "voltage input",
                                    "current input"};

// Device strings are read as Latin-1, so each byte becomes one character and no byte sequence is
// rejected.
QString latin(const std::string& text) {
    return QString::fromLatin1(text.c_str());
}

// Only non-empty identity fields are joined with ", "; when all five are empty the row reads "not
// identified".
QString identificationText(const MeterIdentity& id) {
    QStringList fields;
    for (const std::string& field :
         {id.idn1.str(), id.idn2.str(), id.idn3.str(), id.idn4.str(), id.idn5.str()}) {
        if (!field.empty()) fields << latin(field);
    }
    return fields.isEmpty() ? QString("not identified") : fields.join(", ");
}

// A GPIB interface shows its primary address and the backend setting; otherwise the row shows the
// COM port number, the device path it maps to ("no device" when there is none) and the baud rate.
QString linkText(const AppState& app) {
    if (app.interface.isGpib()) {
        return QString("GPIB, primary address %1 (%2)")
            .arg(app.interface.gpibAddress)
            .arg(QString::fromStdString(hv7418::ports::gpibBackendSetting()));
    }
    const std::string device = hv7418::ports::devicePath(app.interface.comPort);
    return QString("RS-232, COM%1 (%2), %3 baud")
        .arg(app.interface.comPort)
        .arg(device.empty() ? QString("no device") : QString::fromStdString(device))
        .arg(app.interface.baudRate);
}

// Codes 0 to 2 have a text, and code 1 also shows the reference value; any other code is shown as
// a number, e.g. 7 gives "unknown (7)".
QString mathText(const MeasurementSettings& m) {
    switch (m.mathExpression) {
        case 0:
            return "resistance (OHM)";
        case 1:
            return QString("delta to %1 (DELTA)").arg(latin(FormatLimitValue(m.referenceValue)));
        case 2:
            return "limit evaluation (LIMIT)";
        default:
            return QString("unknown (%1)").arg(m.mathExpression);
    }
}

QString comparatorText(const LimitSettings& l) {
    if (l.limitCheckOn == 0) return "off";
    auto value = [](double ohms) { return latin(FormatLimitValue(ohms)); };
    // Only a count of exactly 4 lists four limits; any other count, not just 2, falls to the
    // two-limit text.
    if (l.limitCount == 4) {
        return QString("on, 4 limits: %1 < %2 < %3 < %4")
            .arg(value(l.underLimit), value(l.lowLimit), value(l.highLimit), value(l.overLimit));
    }
    return QString("on, 2 limits: %1 < %2").arg(value(l.lowLimit), value(l.highLimit));
}

QString loggerText(const LoggerSettings& l) {
    const int block = l.selectedBlock;
    QString name;
    // The block name is looked up only for an index in 0..LOGGER_BLOCKS-1; for any other index the
    // row still shows the number, e.g. "off, block -1", without a name.
    if (block >= 0 && block < LOGGER_BLOCKS) {
        name = latin(l.blockName[static_cast<std::size_t>(block)].str()).trimmed();
    }
    QString text = QString("%1, block %2").arg(l.loggerOn != 0 ? "on" : "off").arg(block);
    if (!name.isEmpty()) text += QString(" \"%1\"").arg(name);
    if (!l.countText.str().empty()) text += QString(", %1 values").arg(latin(l.countText.str()));
    return text;
}

QString tempCompText(const TempCompSettings& t) {
    if (t.tcOn == 0) return "off";
    // Sensor codes 0 to 3 index SENSOR_TEXTS and any other gives "sensor N"; temperatures show one
    // decimal, and the manual temperature is appended only for sensor 0.
    const QString sensor = t.sensor >= 0 && t.sensor <= 3 ? SENSOR_TEXTS[t.sensor]
                                                          : QString("sensor %1").arg(t.sensor);
    QString text = QString("on, %1, reference %2 \u00B0C, coefficient %3")
                       .arg(sensor)
                       .arg(t.referenceTemperature, 0, 'f', 1)
                       .arg(t.selectedCoefficient);
    if (t.sensor == 0) text += QString(", %1 \u00B0C").arg(t.manualTemperature, 0, 'f', 1);
    return text;
}

}  // namespace

MeterSummary::MeterSummary(QAction* interactive, QAction* loggerReadout,
                           QAction* storeConfiguration, QWidget* parent)
    : QWidget(parent) {
    setObjectName("MAIN_SUMMARY");
    auto* layout = new QVBoxLayout(this);

    auto* meter = new QGroupBox("Meter", this);
    auto* meterForm = new QFormLayout(meter);
    identification_ = addRow(meterForm, "SUMMARY_IDENTIFICATION", "Identification:");
    link_ = addRow(meterForm, "SUMMARY_LINK", "Interface:");
    linkState_ = addRow(meterForm, "SUMMARY_LINK_STATE", "Link:");
    layout->addWidget(meter);

    auto* settings = new QGroupBox("Settings", this);
    auto* settingsForm = new QFormLayout(settings);
    range_ = addRow(settingsForm, "SUMMARY_RANGE", "Range:");
    math_ = addRow(settingsForm, "SUMMARY_MATH", "Math:");
    comparator_ = addRow(settingsForm, "SUMMARY_COMPARATOR", "Comparator:");
    logger_ = addRow(settingsForm, "SUMMARY_LOGGER", "Data logger:");
    tempComp_ = addRow(settingsForm, "SUMMARY_TEMP_COMP", "Temperature compensation:");
    lastValue_ = addRow(settingsForm, "SUMMARY_LAST_VALUE", "Last value:");
    QFont big = lastValue_->font();
    big.setPointSizeF(big.pointSizeF() * 1.6);
    big.setBold(true);
    lastValue_->setFont(big);
    layout->addWidget(settings);

    auto* buttons = new QHBoxLayout;
    const std::pair<const char*, QAction*> jobs[] = {
        {"SUMMARY_INTERACTIVE", interactive},
        {"SUMMARY_LOGGER_READOUT", loggerReadout},
        {"SUMMARY_STORE_CONFIG", storeConfiguration},
    };
    for (const auto& [name, action] : jobs) {
        // The menu entry has the mnemonic; the button runs the same command
        // and takes none, so Alt+letter stays unambiguous.
        QString text = action->text().remove("...").append("...");
        // An escaped "&&" is parked as the character 1 so that only single mnemonic ampersands are
        // removed, e.g. "&Store..." becomes "Store..." while a literal "&&" survives.
        text.replace("&&", QChar(1)).remove('&').replace(QChar(1), "&&");
        auto* button = new QPushButton(text, this);
        button->setObjectName(name);
        // Usable when the entry is, and the menu that holds it too (the
        // whole Setup menu is dimmed while measuring).
        std::vector<QAction*> gates{action};
        // Each QMenu among the action's associated objects adds its menuAction to the gates, so
        // dimming a whole menu also dims the button.
        for (QObject* holder : action->associatedObjects()) {
            if (auto* menu = qobject_cast<QMenu*>(holder)) gates.push_back(menu->menuAction());
        }
        // The lambda holds its own copy of the gates and reruns on every changed signal of any
        // gate; it also runs once right away, so the button starts in the right state.
        auto follow = [button, gates] {
            button->setEnabled(std::all_of(gates.begin(), gates.end(),
                                           [](QAction* gate) { return gate->isEnabled(); }));
        };
        for (QAction* gate : gates) connect(gate, &QAction::changed, button, follow);
        follow();
        // The click triggers the action itself, so the button runs the same code as choosing the
        // menu entry.
        connect(button, &QPushButton::clicked, action, &QAction::trigger);
        buttons->addWidget(button);
    }
    buttons->addStretch();
    layout->addLayout(buttons);
    layout->addStretch();

    follow_ = new QTimer(this);
    follow_->setInterval(500);
    // Between jobs only: a job on the link may be writing the model.
    connect(follow_, &QTimer::timeout, this, [this] {
        if (!Link().busy()) refresh();
    });

    MeasurementSession* session = &Session();
    // Measuring, the interactive panel opening or closing, and the link being lost or regained
    // each change the link state, the last value or the timer state, so each of them reruns
    // refresh.
    for (auto signal :
         {&MeasurementSession::measuringChanged, &MeasurementSession::interactivePanelOpenChanged,
          &MeasurementSession::linkLostChanged}) {
        connect(session, signal, this, [this] { refresh(); });
    }
    connect(session, &MeasurementSession::modelReplaced, this, [this] { refresh(); });
    refresh();
}

QLabel* MeterSummary::addRow(QFormLayout* form, const char* name, const QString& label) {
    auto* value = new QLabel(this);
    value->setObjectName(name);
    value->setTextInteractionFlags(Qt::TextSelectableByMouse);
    value->setWordWrap(true);
    form->addRow(label, value);
    return value;
}

void MeterSummary::refresh() {
    const AppState& app = App();
    const MeasurementSession& session = Session();
    const DeviceConfig& config = app.config;

    identification_->setText(identificationText(config.identity));
    link_->setText(linkText(app));
    // A lost link comes first, with its text taken from the reconnector; otherwise a session value
    // of 0 means not connected, and only a live session can report measuring.
    if (session.linkLost()) {
        linkState_->setText(QString::fromStdString(Reconnector().lostText()));
    } else if (app.session == 0) {
        linkState_->setText("not connected");
    } else {
        linkState_->setText(session.measuring() ? "connected, measuring" : "connected");
    }

    QString range = RangeLabel(config.measurement.range);
    // Range code 0 also shows autoRangeLow to autoRangeHigh in brackets.
    if (config.measurement.range == 0) {
        range += QString(" (%1 to %2)")
                     .arg(RangeLabel(config.measurement.autoRangeLow),
                          RangeLabel(config.measurement.autoRangeHigh));
    }
    range_->setText(range);
    math_->setText(mathText(config.measurement));
    comparator_->setText(comparatorText(config.limits));
    logger_->setText(loggerText(config.logger));
    tempComp_->setText(tempCompText(config.tempComp));

    // The value the interactive panel shows (the last one measured).
    QString value = "-";
    // The value is read from the INTERACTIVE_VALUE label found anywhere under this window, and
    // only while the session reports the panel open; with no parent, no such label or an empty
    // label, "-" is shown.
    if (session.interactivePanelOpen() && parentWidget() != nullptr) {
        const auto* shown = window()->findChild<QLabel*>("INTERACTIVE_VALUE");
        if (shown != nullptr) value = shown->text();
        if (value.isEmpty()) value = "-";
    }
    lastValue_->setText(value);

    // Tying start and stop to the panel flag at every refresh keeps the timer in step with it, and
    // the isActive checks stop a running timer from being restarted.
    if (session.interactivePanelOpen() && !follow_->isActive()) follow_->start();
    if (!session.interactivePanelOpen() && follow_->isActive()) follow_->stop();
}

}  // namespace dlv
