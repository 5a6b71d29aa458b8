// The Qt platform services: keys of the Yes/No and button pop-ups, the
// prompt's length, the progress gauge, printing to a PDF file.

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QProgressBar>
#include <QTest>

#include "app/ui/qt_platform.h"
#include "app/ui/qt_shell_view.h"
#include "shell_fixture.h"

using namespace dlv;

namespace {

class QtPlatformTest : public ::testing::Test {
  protected:
    void SetUp() override { dlvtest::ensureApplication(); }
    QtPlatform qt;
};

TEST_F(QtPlatformTest, AskYesNoAnswersEnterWithYesAndEscWithNo) {
    struct Case {
        Qt::Key key;
        int expected;
    };
    for (const Case c : {Case{Qt::Key_Return, 1}, Case{Qt::Key_Escape, 2}}) {
        std::string title;
        dlvtest::whenModal([&](QWidget* box) {
            title = box->windowTitle().toStdString();
            QTest::keyClick(box, c.key);
        });
        EXPECT_EQ(AskYesNo(qt, "Question :", "Go on?"), c.expected);
        EXPECT_EQ(title, "Question :");
    }
}

TEST_F(QtPlatformTest, ThreeButtonsWithEscapeOnTheThird) {
    std::vector<std::string> labels;
    dlvtest::whenModal([&](QWidget* box) {
        for (auto* b : box->findChildren<QAbstractButton*>())
            labels.push_back(b->text().toStdString());
        QTest::keyClick(box, Qt::Key_Escape);
    });
    EXPECT_EQ(qt.buttons("Interface Setup", "Please select the interface",
                         {"Serial (RS232)", "GPIB   (488.2)", "Abort"}, 1, 1, 3),
              3);
    EXPECT_EQ(labels.size(), 3u);

    dlvtest::whenModal([](QWidget* box) {
        for (auto* b : box->findChildren<QAbstractButton*>()) {
            if (b->text() == "GPIB   (488.2)") b->click();
        }
    });
    EXPECT_EQ(qt.buttons("T", "t", {"A", "GPIB   (488.2)", "C"}, 1, 1, 3), 2);
}

TEST_F(QtPlatformTest, PromptKeepsAtMostMaxLengthAndEscGivesNothing) {
    dlvtest::whenModal([](QWidget* dialog) {
        QTest::keyClicks(dialog->findChild<QLineEdit*>(), "abcdefgh");
        QTest::keyClick(dialog, Qt::Key_Return);
    });
    EXPECT_EQ(qt.prompt("Remark", "Text:", 5), "abcde");

    dlvtest::whenModal([](QWidget* dialog) {
        QTest::keyClicks(dialog->findChild<QLineEdit*>(), "abc");
        QTest::keyClick(dialog, Qt::Key_Escape);
    });
    EXPECT_EQ(qt.prompt("Remark", "Text:", 5), "");
}

TEST_F(QtPlatformTest, ProgressGaugeNeverPassesItsMaximum) {
    QWidget parent;
    qt.createProgressPanel(&parent);
    qt.progressShow("Download the device state", 2);
    ProgressPanel* panel = qt.progressPanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->objectName(), "PANEL_PROGRESS");
    auto* gauge = dlvtest::control<QProgressBar>(panel, "PROGRESS_GAUGE");
    EXPECT_TRUE(panel->isVisible());
    for (int i = 0; i < 3; ++i) qt.progressAdvance();
    EXPECT_EQ(gauge->value(), 2);
    EXPECT_EQ(gauge->maximum(), 2);
    qt.progressLabel("Load Configuration Nr. 3");
    EXPECT_EQ(panel->label().toStdString(), "Load Configuration Nr. 3");
    qt.progressShow("again", 89);
    EXPECT_EQ(gauge->value(), 0);
    qt.progressHide();
    EXPECT_FALSE(panel->isVisible());
}

TEST_F(QtPlatformTest, MainPanelsCarryTheProgressPanelUntilDestroyed) {
    QtShellView view(&qt);
    view.showMainPanels();
    ASSERT_NE(view.mainWindow(), nullptr);
    EXPECT_TRUE(view.mainWindow()->isVisible());
    ProgressPanel* panel = view.mainWindow()->findChild<ProgressPanel*>("PANEL_PROGRESS");
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(qt.progressPanel(), panel);
    EXPECT_FALSE(panel->isVisible());  // shown only during a transfer

    view.destroyMainPanels();  // with its child panels
    EXPECT_EQ(view.mainWindow(), nullptr);
    EXPECT_EQ(qt.progressPanel(), nullptr);
}

TEST_F(QtPlatformTest, PrintsAPictureToAPdfFileFittedToThePage) {
    QLabel picture("chart");
    picture.resize(400, 100);
    const QString file =
        QString::fromStdString((dlvtest::testsBaseFolder() / "print-test.pdf").string());
    std::filesystem::create_directories(dlvtest::testsBaseFolder());
    QFile::remove(file);

    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(file);
    PrintSettings settings;  // -1/0: fit the page
    settings.orientation = 1;
    settings.colourMode = 2;
    ConfigurePrinter(printer, settings);
    EXPECT_EQ(printer.pageLayout().orientation(), QPageLayout::Landscape);
    EXPECT_EQ(printer.colorMode(), QPrinter::Color);
    EXPECT_EQ(printer.resolution(), 300);

    ASSERT_TRUE(RenderWidgetToPrinter(&picture, printer, settings));
    QFile pdf(file);
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    EXPECT_TRUE(pdf.read(5).startsWith("%PDF"));
    EXPECT_GT(pdf.size(), 500);
}

}  // namespace
