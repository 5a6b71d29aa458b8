// Windows keep their size and position between runs, in the settings of the
// application's organisation; without one nothing is kept.

#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>
#include <QWidget>

#include "app/ui/window_geometry.h"
#include "shell_fixture.h"

using namespace dlv;

namespace {

class WindowGeometryTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dlvtest::ensureApplication();
        ASSERT_TRUE(settingsDir.isValid());
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir.path());
    }
    void TearDown() override { QCoreApplication::setOrganizationName({}); }

    // A window placed at the rectangle, then hidden (as when it is closed).
    static QRect placeAndHide(const QString& key, const QRect& where) {
        QWidget window(nullptr, Qt::Window);
        KeepWindowGeometry(&window, key);
        window.setGeometry(where);
        window.show();
        const QRect placed = window.geometry();
        window.hide();
        return placed;
    }
    static QRect reopened(const QString& key) {
        QWidget window(nullptr, Qt::Window);
        window.setGeometry(10, 10, 100, 80);
        KeepWindowGeometry(&window, key);
        return window.geometry();
    }

    QTemporaryDir settingsDir;
};

TEST_F(WindowGeometryTest, AWindowOpensWhereAndAsLargeAsItWasClosed) {
    QCoreApplication::setOrganizationName("dlv7418-tests");
    const QRect main = placeAndHide("main", QRect(40, 30, 420, 310));
    const QRect panel = placeAndHide("interactive", QRect(120, 90, 300, 200));

    EXPECT_EQ(reopened("main"), main);
    EXPECT_EQ(reopened("interactive"), panel);
    EXPECT_EQ(reopened("never-shown"), QRect(10, 10, 100, 80));
}

// A size kept from a larger screen (or a smaller scale factor) opens on
// this screen, no larger than it.
TEST_F(WindowGeometryTest, AWindowKeptLargerThanTheScreenOpensOnIt) {
    QCoreApplication::setOrganizationName("dlv7418-tests");
    const QRect room = QGuiApplication::primaryScreen()->availableGeometry();
    placeAndHide("main", QRect(room.topLeft() + QPoint(300, 200), room.size() * 1.5));
    const QRect again = reopened("main");
    EXPECT_TRUE(room.contains(again))
        << again.x() << "," << again.y() << " " << again.width() << "x" << again.height();
    EXPECT_GT(again.width(), room.width() / 2);
}

TEST_F(WindowGeometryTest, WithoutAnOrganisationNothingIsKept) {
    placeAndHide("main", QRect(40, 30, 420, 310));
    EXPECT_EQ(reopened("main"), QRect(10, 10, 100, 80));
    EXPECT_TRUE(QDir(settingsDir.path()).isEmpty());
}

}  // namespace
