#include "app/ui/wheel_guard.h"

#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QScrollBar>
#include <QWidget>

namespace dlv {

namespace {

bool SetsSomething(const QObject* object) {
    if (qobject_cast<const QAbstractSpinBox*>(object) != nullptr) return true;
    if (qobject_cast<const QComboBox*>(object) != nullptr) return true;
    // A scroll bar is what the wheel is for.
    return qobject_cast<const QAbstractSlider*>(object) != nullptr &&
           qobject_cast<const QScrollBar*>(object) == nullptr;
}

class WheelGuard final : public QObject {
  public:
    using QObject::QObject;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Polish && SetsSomething(watched)) {
            // The wheel must not hand the focus over on its way past.
            auto* box = static_cast<QWidget*>(watched);
            if (box->focusPolicy() == Qt::WheelFocus) box->setFocusPolicy(Qt::StrongFocus);
        } else if (event->type() == QEvent::Wheel && SetsSomething(watched) &&
                   !static_cast<QWidget*>(watched)->hasFocus()) {
            // Unaccepted, the event goes on to the parents (the scroll area).
            event->ignore();
            return true;
        }
        return QObject::eventFilter(watched, event);
    }
};

}  // namespace

void InstallWheelGuard() {
    static WheelGuard* guard = nullptr;
    if (guard != nullptr || qApp == nullptr) return;
    guard = new WheelGuard(qApp);
    qApp->installEventFilter(guard);
}

}  // namespace dlv
