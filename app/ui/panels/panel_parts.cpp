/*
 * Gathers what the settings panels share. It converts texts between the model's Latin-1 bytes and
 * QString, and checks and reports meter and remark texts. It builds the standard OK/Cancel box,
 * the tab chains, and choice, range and number controls. Its Bind functions write one field of the
 * edited record on every change unless the panel's filling flag is set; they capture the field and
 * the flag by reference, so both must outlive the control. The send helpers run a transfer on
 * Link() and mark the link lost when the failure lies in the link itself. Event filters and a
 * scroll area handle right clicks on lists, labels that follow their fields, and dialog bodies
 * that scroll on small screens.
 */
#include "app/ui/panels/panel_parts.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QLabel>
#include <QLayout>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QShowEvent>
#include <QSpinBox>
#include <QStringDecoder>

#include "app/core/app_state.h"
#include "app/core/connection.h"
#include "app/core/measurement_session.h"
#include "app/core/reconnect.h"
#include "hv7418/ranges.h"
#include "hv7418/status.h"
#include "platform/platform.h"

namespace dlv {

// Because the text is read as Latin-1, each byte becomes the character with the same code. For
// example, "AB\0CD" gives "AB"; with no NUL, find returns npos and the whole text is kept.
QString qText(std::string_view text) {
    // A field's bytes up to its terminator.
    text = text.substr(0, text.find('\0'));
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

// This is the inverse of qText for codes up to 0xFF, with one byte per QChar, so the length is
// kept: "Ω" (U+03A9) becomes "?". A QChar of 0 becomes a NUL byte, which qText would treat as the
// end.
std::string stdText(const QString& text) {
    std::string out;
    out.reserve(static_cast<std::size_t>(text.size()));
    for (const QChar c : text)
        out.push_back(c.unicode() <= 0xFF ? static_cast<char>(c.unicode()) : '?');
    return out;
}

bool IsMeterText(const QString& text) {
    for (const QChar c : text) {
        // NUL is refused as well as codes above 0xFF, since it would end the field when read back.
        // An empty text passes.
        if (c.unicode() > 0xFF || c.unicode() == 0) return false;
    }
    return true;
}

QString MeterTextProblem(const QString& text, int maxChars, const char* what) {
    // Length is checked before characters, so a text that is too long and has a bad character
    // reports only its length. size() counts UTF-16 units, so a character outside the BMP counts
    // twice. With maxChars 10, "ABCDEFGHIJK" gives "... takes at most 10 characters;
    // \"ABCDEFGHIJK\" has 11."
    if (text.size() > maxChars) {
        return QString("%1 takes at most %2 characters; \"%3\" has %4.")
            .arg(QString::fromUtf8(what))
            .arg(maxChars)
            .arg(text)
            .arg(text.size());
    }
    for (const QChar c : text) {
        if (c.unicode() > 0xFF || c.unicode() == 0) {
            return QString(
                       "%1 \"%2\" has a character the meter cannot show (\"%3\"): it takes "
                       "the characters of the 8-bit (Latin-1) set only.")
                .arg(QString::fromUtf8(what), text, QString(c));
        }
    }
    return {};
}

QString RemarkTextProblem(const QString& text, int maxChars) {
    // The length message is shared with meter texts, with "The remark" as its subject; the
    // character message is the remark's own.
    if (text.size() > maxChars) return MeterTextProblem(text, maxChars, "The remark");
    for (const QChar c : text) {
        if (c.unicode() > 0xFF || c.unicode() == 0) {
            return QString(
                       "The remark \"%1\" has a character that cannot be written (\"%2\"): "
                       "the remark goes into the record and export files, written in "
                       "ISO-8859-1 (Latin-1), which has no such character.")
                .arg(text, QString(c));
        }
    }
    return {};
}

bool AcceptMeterText(const QString& text, int maxChars, const char* what) {
    const QString problem = MeterTextProblem(text, maxChars, what);
    if (problem.isEmpty()) return true;
    // PlatformText sends the message as UTF-8, which FromPlatformText reads back as UTF-8.
    AppPlatform().message(TITLE_ERROR, PlatformText(problem));
    return false;
}

QString FromPlatformText(const std::string& text) {
    // UTF-8 with at least one character beyond ASCII: a path or a text of the
    // program's own. Anything else: the meter's 8-bit text.
    const QByteArray bytes =
        QByteArray::fromRawData(text.data(), static_cast<qsizetype>(text.size()));
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString decoded = utf8.decode(bytes);
    // A Stateless decoder reports any invalid sequence through hasError. Pure ASCII is valid UTF-8
    // and decodes the same as Latin-1, while a lone byte 0xE9 is invalid and falls back to qText
    // as "é".
    if (!utf8.hasError()) return decoded;
    return qText(text);
}

std::string PlatformText(const QString& text) {
    return text.toUtf8().toStdString();
}

QDialogButtonBox* MakeButtonBox(QDialog* dialog, const char* okName, const char* cancelName,
                                const QString& okText, const QString& cancelText) {
    auto* box = new QDialogButtonBox(dialog);
    QPushButton* ok = box->addButton(okText, QDialogButtonBox::AcceptRole);
    ok->setObjectName(okName);
    // OK is the default button, and Cancel never becomes the default on focus, so Enter accepts.
    ok->setDefault(true);
    ok->setAutoDefault(true);
    QPushButton* cancel = box->addButton(cancelText, QDialogButtonBox::RejectRole);
    cancel->setObjectName(cancelName);
    cancel->setAutoDefault(false);
    // accepted is left unconnected so that each panel can validate and send before it accepts.
    QObject::connect(box, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return box;
}

bool LinkIsLost() {
    return Session().linkLost();
}

void NoteFailedSend(const TransferContext& context) {
    // A zero transportFailure means the meter refused a command while the link stayed up; the link
    // is then left as it is.
    if (context.transportFailure != 0) Reconnector().markLost(context.transportFailure);
}

void NoteFailedStatus(int status) {
    if (hv7418::Meter_IsTransportFailure(status)) Reconnector().markLost(status);
}

bool SendAtOnce(const std::function<bool(TransferContext&)>& send,
                const std::function<void()>& show) {
    // The model is shown before the send, so while it runs the control shows what the meter holds.
    // It is shown again after the send because the send may have changed the model.
    show();
    // While the link counts as lost, nothing runs on Link() and the context is never made.
    if (LinkIsLost()) {
        AppPlatform().message(TITLE_ERROR, Reconnector().lostText() +
                                               ".\nNothing was sent: the setting stays as it was.");
        return false;
    }
    TransferContext context = ProgramTransferContext();
    bool sent = false;
    Link().run([&] { sent = send(context); });
    if (!sent) NoteFailedSend(context);
    show();
    return sent;
}

void ChainTabs(std::initializer_list<QWidget*> chain) {
    QWidget* previous = nullptr;
    for (QWidget* next : chain) {
        // Consecutive widgets are paired; a list of zero or one sets nothing.
        if (previous != nullptr) QWidget::setTabOrder(previous, next);
        previous = next;
    }
}

QWidget* OkButton(QDialogButtonBox* box) {
    const auto buttons = box->buttons();
    for (QAbstractButton* b : buttons) {
        // This returns the first AcceptRole button, or nullptr when the box has none.
        if (box->buttonRole(b) == QDialogButtonBox::AcceptRole) return b;
    }
    return nullptr;
}

QWidget* CancelButton(QDialogButtonBox* box) {
    const auto buttons = box->buttons();
    for (QAbstractButton* b : buttons) {
        if (box->buttonRole(b) == QDialogButtonBox::RejectRole) return b;
    }
    return nullptr;
}

QComboBox* MakeChoiceBox(QWidget* parent, const char* name, Choices choices) {
    auto* box = new QComboBox(parent);
    box->setObjectName(name);
    // Each entry's int value is stored as item data, which ShowChoice and ChosenValue look up.
    for (const auto& [value, text] : choices) box->addItem(QString::fromUtf8(text), value);
    return box;
}

QComboBox* MakeRangeBox(QWidget* parent, const char* name, bool withAutomatic) {
    auto* box = new QComboBox(parent);
    box->setObjectName(name);
    if (withAutomatic) box->addItem(RangeLabel(0), 0);
    for (const hv7418::MeterRange& r : hv7418::Meter_Ranges())
        box->addItem(QString::fromUtf8(r.label), r.index);
    return box;
}

QString RangeLabel(int index) {
    if (index == 0) return QString::fromUtf8(hv7418::AUTOMATIC_RANGE_LABEL);
    const hv7418::MeterRange* r = hv7418::Meter_Range(index);
    // An index with no range entry shows as "unknown (n)" instead of failing.
    return r ? QString::fromUtf8(r->label) : QString("unknown (%1)").arg(index);
}

void ShowChoice(QComboBox* box, int value) {
    // findData gives -1 when no entry holds the value, and index -1 clears the selection.
    box->setCurrentIndex(box->findData(value));
}

int ChosenValue(const QComboBox* box, int fallback) {
    // currentData is read only when an entry is chosen; otherwise fallback is returned.
    return box->currentIndex() < 0 ? fallback : box->currentData().toInt();
}

QDoubleSpinBox* MakeRealBox(QWidget* parent, const char* name, double low, double high,
                            int decimals, const QString& unit) {
    auto* box = new QDoubleSpinBox(parent);
    box->setObjectName(name);
    box->setRange(low, high);
    box->setDecimals(decimals);
    box->setSuffix(unit);
    box->setAlignment(Qt::AlignRight);
    box->setMinimumWidth(120);
    return box;
}

void BindChoice(QComboBox* box, int& field, const bool& filling, std::function<void()> after) {
    QObject::connect(box, &QComboBox::currentIndexChanged, box,
                     [box, &field, &filling, after = std::move(after)] {
                         // Index -1 (as set by ShowChoice for an unknown value) is ignored, so
                         // clearing the box never writes the field. Using box as the connection
                         // context drops the lambda along with the box.
                         if (filling || box->currentIndex() < 0) return;
                         field = box->currentData().toInt();
                         if (after) after();
                     });
}

void BindSwitch(QCheckBox* box, int& field, const bool& filling, std::function<void()> after) {
    QObject::connect(box, &QCheckBox::toggled, box,
                     [&field, &filling, after = std::move(after)](bool on) {
                         if (filling) return;
                         // The switch writes only 0 or 1.
                         field = on ? 1 : 0;
                         if (after) after();
                     });
}

void BindNumber(QSpinBox* box, int& field, const bool& filling, std::function<void()> after) {
    QObject::connect(box, &QSpinBox::valueChanged, box,
                     [&field, &filling, after = std::move(after)](int value) {
                         if (filling) return;
                         field = value;
                         if (after) after();
                     });
}

void BindReal(QDoubleSpinBox* box, double& field, const bool& filling,
              std::function<void()> after) {
    QObject::connect(box, &QDoubleSpinBox::valueChanged, box,
                     [&field, &filling, after = std::move(after)](double value) {
                         if (filling) return;
                         field = value;
                         if (after) after();
                     });
}

namespace {

// Right mouse button on the list: the act for the current entry; the press
// never reaches the list, so the entry under the mouse does not become current.
class RightClickFilter final : public QObject {
  public:
    RightClickFilter(QObject* parent, std::function<void()> act)
        : QObject(parent), act_(std::move(act)) {}

  protected:
    // A right-button press, release or double click is swallowed so that the selection never
    // moves, and act runs on the press only, once per click. Other buttons go on to the list.
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonRelease:
            case QEvent::MouseButtonDblClick: {
                const auto* mouse = static_cast<QMouseEvent*>(event);
                if (mouse->button() != Qt::RightButton) break;
                if (event->type() == QEvent::MouseButtonPress) act_();
                return true;
            }
            case QEvent::ContextMenu: {
                const auto* menu = static_cast<QContextMenuEvent*>(event);
                // A mouse-caused context menu is swallowed without acting, since the press already
                // acted. One from the keyboard acts.
                if (menu->reason() != QContextMenuEvent::Mouse) act_();
                return true;
            }
            default:
                break;
        }
        return QObject::eventFilter(watched, event);
    }

  private:
    std::function<void()> act_;
};

}  // namespace

void OnRightClick(QListWidget* list, std::function<void()> act) {
    auto* filter = new RightClickFilter(list, std::move(act));
    // Mouse events reach the viewport, and the context-menu key goes to the list itself, so the
    // filter is installed on both; as the list's child, it is deleted with the list.
    list->viewport()->installEventFilter(filter);
    list->installEventFilter(filter);
}

namespace {

class LabelFollower final : public QObject {
  public:
    LabelFollower(QLabel* label, QObject* parent) : QObject(parent), label_(label) {}

    // ShowToParent and HideToParent come from explicit show() or hide() on the field, not from its
    // window hiding. Returning false lets the field still get each event.
    bool eventFilter(QObject* /*watched*/, QEvent* event) override {
        if (event->type() == QEvent::ShowToParent) label_->show();
        if (event->type() == QEvent::HideToParent) label_->hide();
        return false;
    }

  private:
    QLabel* label_;
};

}  // namespace

namespace {

class BodyArea final : public QScrollArea {
  public:
    using QScrollArea::QScrollArea;

    QSize sizeHint() const override {
        const QWidget* content = widget();
        if (content == nullptr) return QScrollArea::sizeHint();
        // The whole content, with room for a scroll bar should one be needed.
        return content->sizeHint() + QSize(verticalScrollBar()->sizeHint().width(), 0);
    }
    QSize minimumSizeHint() const override {
        const QWidget* content = widget();
        if (content == nullptr) return QScrollArea::minimumSizeHint();
        // As wide as the content needs (nothing scrolls sideways), any height
        // that shows a few rows.
        return {content->minimumSizeHint().width() + verticalScrollBar()->sizeHint().width(),
                qMin(content->minimumSizeHint().height(), 6 * fontMetrics().height())};
    }

  protected:
    void showEvent(QShowEvent* event) override {
        QScrollArea::showEvent(event);
        // Only the first show resizes, so a size the user has chosen is kept when the dialog is
        // shown again.
        if (opened_) return;
        opened_ = true;
        // A window opens at no more than two thirds of the screen: this one
        // opens whole where the screen has room for it.
        QWidget* window = this->window();
        if (const QScreen* screen = window->screen(); screen != nullptr) {
            // For example, an available 1280×720 gives room 1270×660; a hint of 600×900 becomes
            // 600×660, and a 500×400 window grows to 600×660. expandedTo never shrinks either
            // side.
            const QSize room = screen->availableSize() - QSize(10, 60);
            const QSize want = window->sizeHint().boundedTo(room);
            if (window->height() < want.height() || window->width() < want.width())
                window->resize(window->size().expandedTo(want));
        }
    }

  private:
    bool opened_ = false;
};

}  // namespace

QWidget* ScrollingBody(QWidget* content) {
    auto* area = new BodyArea;
    // The area is named "<name>_SCROLL" after its content, and is unnamed when the content is.
    area->setObjectName(content->objectName().isEmpty() ? QString()
                                                        : content->objectName() + "_SCROLL");
    area->setFrameShape(QFrame::NoFrame);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A resizable widget stretches the content to the area's width, and the horizontal bar is off,
    // so only vertical scrolling happens.
    area->setWidgetResizable(true);
    if (QLayout* layout = content->layout()) layout->setContentsMargins(0, 0, 0, 0);
    area->setWidget(content);
    return area;
}

void LabelFollowsField(QLabel* label, QWidget* field) {
    // isHidden reads the field's own hidden flag, not its ancestors', so the label matches even
    // before the dialog is shown. The filter is the label's child and is deleted with it.
    label->setVisible(!field->isHidden());
    field->installEventFilter(new LabelFollower(label, label));
}

}  // namespace dlv
