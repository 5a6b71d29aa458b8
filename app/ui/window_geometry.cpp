#include "app/ui/window_geometry.h"

#include <QCoreApplication>
#include <QEvent>
#include <QScreen>
#include <QSettings>
#include <QWidget>

namespace dlv {

namespace {

bool settingsKept() {
    return !QCoreApplication::organizationName().isEmpty();
}

QString settingsKey(const QString& key) {
    return QStringLiteral("windows/") + key;
}

// Saves the watched window's geometry when it is hidden or closed.
class GeometryKeeper final : public QObject {
  public:
    GeometryKeeper(QWidget* window, const QString& key) : QObject(window), key_(key) {
        window->installEventFilter(this);
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Hide || event->type() == QEvent::Close) {
            if (auto* window = qobject_cast<QWidget*>(watched); window != nullptr) {
                SaveWindowGeometry(window, key_);
            }
        }
        return false;
    }

  private:
    QString key_;
};

}  // namespace

void KeepWindowGeometry(QWidget* window, const QString& key) {
    if (window == nullptr || !settingsKept()) return;
    const QByteArray saved = QSettings().value(settingsKey(key)).toByteArray();
    if (!saved.isEmpty()) window->restoreGeometry(saved);
    if (const QScreen* screen = window->screen(); screen != nullptr) {
        // No larger than the screen (a small screen, or a larger scale factor
        // than when the size was saved), and on it.
        const QRect room = screen->availableGeometry();
        window->resize(window->size().boundedTo(room.size() * 0.95));
        if (!saved.isEmpty() && !room.contains(window->geometry())) window->move(room.topLeft());
    }
    new GeometryKeeper(window, key);
}

void SaveWindowGeometry(const QWidget* window, const QString& key) {
    if (window == nullptr || !settingsKept()) return;
    QSettings().setValue(settingsKey(key), window->saveGeometry());
}

}  // namespace dlv
