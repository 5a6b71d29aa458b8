// The Qt platform services: keys of the Yes/No and button pop-ups, the
// prompt's refusals, the texts of messages, the progress gauge, printing to a PDF file.

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPrinter>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cstdint>
#include <vector>

#include "app/ui/qt_platform.h"
#include "app/ui/qt_shell_view.h"
#include "config/config_record.h"
#include "config/transfer.h"
#include "shell_fixture.h"
#include "simulated_meter.h"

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

// An answer the meter cannot take is refused with a message naming why and
// the limit; the prompt comes back holding the answer as typed, nothing cut.
TEST_F(QtPlatformTest, PromptRefusesAnAnswerTheMeterCannotTakeAndEscGivesNothing) {
    struct Case {
        const char* title;
        QString refused;
        const char* why;
    };
    // The remark goes into the PC's files, not to the meter: the refusal says so.
    for (const Case& c :
         {Case{"Remark", "abcdefgh", "at most 5 characters"},
          Case{"Change Label", QString::fromUtf8("ab\u20acc"), "the meter cannot show"},
          Case{"Enter Remark", QString::fromUtf8("ab\u03a9c"),
               "the remark goes into the record and export files, written in ISO-8859-1"}}) {
        QString refusal;
        QString shownAgain;
        dlvtest::whenModal([&](QWidget* dialog) {
            auto* edit = dialog->findChild<QLineEdit*>();
            edit->setText(c.refused);
            dlvtest::whenModal([&](QWidget* box) {
                refusal = box->findChild<QLabel*>("qt_msgbox_label")->text();
                dlvtest::whenModal([&](QWidget* again) {
                    auto* field = again->findChild<QLineEdit*>();
                    shownAgain = field->text();
                    field->setText(QString::fromUtf8("Pr\u00fcf"));
                    QTest::keyClick(again, Qt::Key_Return);
                });
                QTest::keyClick(box, Qt::Key_Return);
            });
            QTest::keyClick(dialog, Qt::Key_Return);
        });
        EXPECT_EQ(qt.prompt(c.title, "Text:", 5),
                  "Pr\xfc"
                  "f")
            << c.why;
        EXPECT_TRUE(refusal.contains(c.why)) << refusal.toStdString();
        EXPECT_EQ(shownAgain, c.refused);
    }

    dlvtest::whenModal([](QWidget* dialog) {
        QTest::keyClicks(dialog->findChild<QLineEdit*>(), "abc");
        QTest::keyClick(dialog, Qt::Key_Escape);
    });
    EXPECT_EQ(qt.prompt("Remark", "Text:", 5), "");
}

// A model text (the meter's 8-bit text) reads in a message and a prompt as in
// its panel; a path or a text of the program (UTF-8) reads as such.
TEST_F(QtPlatformTest, MessagesAndPromptsReadModelTextsAsThePanelsDo) {
    struct Case {
        std::string text;
        QString shown;
    };
    for (const Case& c : {Case{"Saved in block 'Pr\xfc"
                               "fling'",
                               QString::fromUtf8("Saved in block 'Pr\u00fcfling'")},
                          Case{"Can not open File : /tmp/M\xc3\xbcller.cfg",
                               QString::fromUtf8("Can not open File : /tmp/M\u00fcller.cfg")}}) {
        QString message;
        dlvtest::whenModal([&](QWidget* box) {
            message = box->findChild<QLabel*>("qt_msgbox_label")->text();
            QTest::keyClick(box, Qt::Key_Return);
        });
        qt.message("Message :", c.text);
        EXPECT_EQ(message, c.shown);

        QString label;
        dlvtest::whenModal([&](QWidget* dialog) {
            for (auto* l : dialog->findChildren<QLabel*>()) label += l->text();
            QTest::keyClick(dialog, Qt::Key_Escape);
        });
        qt.prompt("Change Label", c.text, 10);
        EXPECT_EQ(label, c.shown);
    }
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

TEST_F(QtPlatformTest, ProgressCancelButtonEscAndCloseAskTheTransferToStop) {
    QWidget parent;
    qt.createProgressPanel(&parent);
    qt.progressShow("Load Configuration Nr. 0", 89);
    ProgressPanel* panel = qt.progressPanel();
    auto* cancel = dlvtest::control<QPushButton>(panel, "PROGRESS_CANCEL");
    ASSERT_NE(cancel, nullptr);
    EXPECT_TRUE(panel->isModal());
    EXPECT_FALSE(qt.progressCancelRequested());

    QTest::mouseClick(cancel, Qt::LeftButton);
    EXPECT_TRUE(qt.progressCancelRequested());
    EXPECT_FALSE(cancel->isEnabled());
    qt.progressShow("Load Configuration Nr. 1", 25);  // the loop's panel stays up
    EXPECT_TRUE(qt.progressCancelRequested());
    qt.progressHide();
    EXPECT_FALSE(qt.progressCancelRequested());

    // Esc and the window's close button ask the same; the panel stays up
    // until the transfer hides it.
    for (const bool byEsc : {true, false}) {
        qt.progressShow("Download the device state", 89);
        EXPECT_FALSE(qt.progressCancelRequested());
        EXPECT_TRUE(cancel->isEnabled());
        if (byEsc) {
            QTest::keyClick(panel, Qt::Key_Escape);
        } else {
            panel->close();
        }
        EXPECT_TRUE(qt.progressCancelRequested()) << (byEsc ? "Esc" : "close");
        EXPECT_TRUE(panel->isVisible());
        qt.progressHide();
    }
}

// A pause sleeps to the deadline taken at its start: a late wake-up of one
// slice is not carried into the next, and the time the pending events take
// between slices is part of the pause, not added to it.
TEST_F(QtPlatformTest, PauseEndsAtTheDeadlineTakenAtItsStart) {
    QWidget parent;
    qt.createProgressPanel(&parent);
    constexpr std::int64_t LATE = 300'000;  // every wake-up 0.3 ms late
    std::int64_t clockNs = 1'000'000'000;
    std::vector<std::int64_t> deadlines;
    qt.monotonicNs = [&] { return clockNs; };
    qt.sleepUntilNs = [&](std::int64_t deadline) {
        deadlines.push_back(deadline);
        clockNs = std::max(clockNs, deadline) + LATE;
    };
    struct Case {
        bool progressShown;
        double seconds;
        std::vector<std::int64_t> sliceEnds;  // after the start, ns
    };
    const Case cases[] = {
        {false, 0.05, {50'000'000}},
        {true, 0.05, {10'000'000, 20'000'000, 30'000'000, 40'000'000, 50'000'000}},
        {true, 0.015, {7'500'000, 15'000'000}},
    };
    for (const Case& c : cases) {
        if (c.progressShown) {
            qt.progressShow("Read out the data logger", 1);
        } else {
            qt.progressHide();
        }
        deadlines.clear();
        const std::int64_t start = clockNs;
        qt.pause(c.seconds);
        std::vector<std::int64_t> ends;
        for (std::int64_t d : deadlines) ends.push_back(d - start);
        EXPECT_EQ(ends, c.sliceEnds) << c.seconds;
        EXPECT_EQ(clockNs - start, c.sliceEnds.back() + LATE) << c.seconds;
    }
    qt.progressHide();
}

// A read-all against the simulated meter with the real panel: a click on
// Cancel while it runs stops it before its next command; a click on the
// window behind and a timer tick wait until the transfer is over.
TEST_F(QtPlatformTest, CancelClickedDuringATransferStopsItAndNothingElseRuns) {
    hv7418::Meter_ResetForTests();
    dlvtest::SimulatedMeter sim;
    sim.install();
    hv7418::MeterHandle handle = 0;
    ASSERT_EQ(sim.open(dlvtest::SimLink::Gpib, handle), hv7418::METER_SUCCESS);
    sim.clearLog();

    QWidget window;
    auto* other = new QPushButton("other", &window);
    int otherClicks = 0;
    QObject::connect(other, &QPushButton::clicked, [&] { ++otherClicks; });
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    window.show();
    qt.setDialogParent(&window);
    qt.createProgressPanel(&window);
    ProgressPanel* panel = qt.progressPanel();
    auto* gauge = dlvtest::control<QProgressBar>(panel, "PROGRESS_GAUGE");
    auto* cancel = dlvtest::control<QPushButton>(panel, "PROGRESS_CANCEL");

    // The user clicks at the tenth gauge step; the clicks arrive with the
    // next events the panel dispatches.
    const auto clickOn = [](QWidget* target) {
        const QPointF at = QRectF(target->rect()).center();
        const QPointF global = target->mapToGlobal(at);
        for (auto type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QCoreApplication::postEvent(target, new QMouseEvent(type, at, global, Qt::LeftButton,
                                                                Qt::LeftButton, Qt::NoModifier));
        }
    };
    QObject::connect(gauge, &QProgressBar::valueChanged, [&](int value) {
        if (value != 10) return;
        timer.start(0);
        clickOn(other);
        clickOn(cancel);
    });
    std::size_t linesAtCancel = 0;
    int ticksDuringTransfer = -1;
    QObject::connect(cancel, &QPushButton::clicked, [&] {
        linesAtCancel = sim.gpibLines().size();
        ticksDuringTransfer = ticks;
    });
    std::string title, text;
    dlvtest::whenModal([&](QWidget* box) {
        title = box->windowTitle().toStdString();
        if (auto* label = box->findChild<QLabel*>("qt_msgbox_label"))
            text = label->text().toStdString();
        QTest::keyClick(box, Qt::Key_Return);
    });

    std::int64_t clockNs = 0;  // moved by the pauses only, never slept
    qt.monotonicNs = [&] { return clockNs; };
    qt.sleepUntilNs = [&](std::int64_t deadline) { clockNs = std::max(clockNs, deadline); };
    DeviceConfig config;
    config.measurement.averageCount = 6;
    const auto before = EncodeConfigRecord(config);
    double estimate = 0.0;
    TransferContext context{qt, handle, config, estimate};
    EXPECT_EQ(ReadDeviceState(context, 1), TRANSFER_CANCELLED);
    timer.stop();

    EXPECT_GT(linesAtCancel, 0u);
    EXPECT_EQ(sim.gpibLines().size(), linesAtCancel);
    EXPECT_EQ(clockNs, 10 * 3 * 10'000'000);  // the ten blocks read, not slept
    EXPECT_EQ(otherClicks, 0);
    EXPECT_EQ(ticksDuringTransfer, 0);
    EXPECT_EQ(EncodeConfigRecord(config), before);
    EXPECT_FALSE(panel->isVisible());
    EXPECT_EQ(title, "Message :");
    EXPECT_EQ(text, "Transfer cancelled. Nothing was changed.");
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
