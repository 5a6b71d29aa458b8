// AskYesNo, the scripted platform's log, and the console platform.

#include <csignal>
#include <cstdlib>
#include <sstream>

#include <gtest/gtest.h>

#include "platform/console_platform.h"
#include "platform/file_names.h"
#include "scripted_platform.h"

using namespace dlv;

namespace {

// File names survive Qt strings byte for byte, valid in the encoding or not;
// a valid name reads as its text.
TEST(FileNames, EveryByteSequenceRoundTrips) {
    const std::string names[] = {
        "plain.cfg",
        "Mess\xc3\xa4.cfg",
        "a\xff"
        "b",
        "\xff\xfe",
        "cut\xc3",
        "\xc3(",
        "\xed\xb2\x80",
        "\xf0\x9f\x98\x80.txt",
        "\xc0\xaf",
        "\xf4\x90\x80\x80",
        "\xef\xbf\xbd",
        "",
    };
    for (const std::string& name : names) {
        SCOPED_TRACE(QByteArray::fromStdString(name).toHex().toStdString());
        const QString text = DecodeFileName(name);
        EXPECT_EQ(EncodeFileName(text), name);
        const QByteArray raw = QByteArray::fromStdString(name);
        if (QString::fromUtf8(raw).toUtf8() == raw) {
            EXPECT_EQ(text, QString::fromUtf8(raw));
        }
    }
}

TEST(AskYesNo, ShowsYesAndNoWithEnterOnYesAndEscOnNo) {
    ScriptedPlatform platform;
    platform.buttonAnswers = {1};
    EXPECT_EQ(AskYesNo(platform, "Do you want to quit the program?"), 1);
    EXPECT_EQ(AskYesNo(platform, "Title", "Closed with Esc?"), 2);  // no answer: Esc
    ASSERT_EQ(platform.shown.size(), 2u);
    const ShownPopUp& first = platform.shown[0];
    EXPECT_EQ(first.title, "Question :");
    EXPECT_EQ(first.labels, (std::vector<std::string>{"Yes", "No"}));
    EXPECT_EQ(first.activeButton, 1);
    EXPECT_EQ(first.enterButton, 1);
    EXPECT_EQ(first.escapeButton, 2);
    EXPECT_EQ(platform.shown[1].title, "Title");
    EXPECT_EQ(platform.unanswered, 1);
}

TEST(ScriptedPlatform, RecordsPausesAndKeepsTheGaugeWithinItsMaximum) {
    ScriptedPlatform platform;
    platform.pause(0.05);
    platform.pause(0.01);
    EXPECT_DOUBLE_EQ(platform.pausedSeconds(), 0.06);
    platform.progressShow("Download the device state", 2);
    for (int i = 0; i < 5; ++i) platform.progressAdvance();
    EXPECT_EQ(platform.progressValue, 2);
    EXPECT_EQ(platform.prompt("t", "x", 3), "");
    platform.promptAnswers = {"abcdef"};
    EXPECT_EQ(platform.prompt("t", "x", 3), "abc");
}

TEST(ConsolePlatform, AnswersFromInputWithEnterAndEscDefaults) {
    struct Case {
        std::string input;
        bool interactive;
        int expected;
    };
    const Case cases[] = {
        {"\n", true, 1},      // Enter: the Enter button
        {"2\n", true, 2},     // by number
        {"n\n", true, 2},     // by the label's first letter
        {"9\nY\n", true, 1},  // not a choice: asked again
        {"", true, 2},        // end of input: the Esc button
        {"1\n", false, 2},    // without a terminal nothing is read
    };
    for (const Case& c : cases) {
        std::istringstream in(c.input);
        std::ostringstream out;
        ConsolePlatform console(in, out, c.interactive);
        EXPECT_EQ(AskYesNo(console, "Question :", "Quit?"), c.expected) << '"' << c.input << '"';
        EXPECT_NE(out.str().find("Question : Quit?"), std::string::npos);
    }
}

TEST(ConsolePlatform, PresetAnswersComeFirstAndPromptsAreCut) {
    std::istringstream in("a long answer\n");
    std::ostringstream out;
    ConsolePlatform console(in, out, true);
    console.presetButtons = {1};
    EXPECT_EQ(AskYesNo(console, "Question :", "Send the logger?"), 1);
    EXPECT_EQ(console.prompt("Name", "Block name:", 6), "a long");
    EXPECT_EQ(console.prompt("Name", "Block name:", 6), "");  // end of input
}

TEST(ConsolePlatform, ProgressLineStopsAtItsMaximum) {
    std::istringstream in;
    std::ostringstream out;
    ConsolePlatform console(in, out, false);
    console.progressShow("Download the device state", 3);
    for (int i = 0; i < 5; ++i) console.progressAdvance();
    console.progressHide();
    EXPECT_NE(out.str().find("3/3"), std::string::npos);
    EXPECT_EQ(out.str().find("4/3"), std::string::npos);
}

volatile std::sig_atomic_t testHandlerCalls = 0;
extern "C" void CountSigint(int) {
    testHandlerCalls = testHandlerCalls + 1;
}

// While the progress line is up, Ctrl-C asks the transfer to stop instead of
// ending the program; hiding the line puts the earlier handling back.
TEST(ConsolePlatform, CtrlCDuringProgressAsksForTheCancel) {
    const auto previous = std::signal(SIGINT, CountSigint);
    {
        std::istringstream in;
        std::ostringstream out;
        ConsolePlatform console(in, out, false);
        console.progressShow("Download the device state", 89);
        EXPECT_FALSE(console.progressCancelRequested());
        std::raise(SIGINT);
        EXPECT_TRUE(console.progressCancelRequested());
        EXPECT_EQ(testHandlerCalls, 0);
        console.progressShow("Load Configuration Nr. 1", 25);  // still up: the request stays
        EXPECT_TRUE(console.progressCancelRequested());
        console.progressHide();
        EXPECT_FALSE(console.progressCancelRequested());
        console.progressShow("Download the device state", 89);  // a new transfer starts clean
        EXPECT_FALSE(console.progressCancelRequested());
    }  // destroyed while up: the handler goes too
    std::raise(SIGINT);
    EXPECT_EQ(testHandlerCalls, 1);
    std::signal(SIGINT, previous);
}

// A long command of the tool takes SIGINT, SIGTERM and SIGHUP alike for its
// whole run: the stop is asked for with or without a progress line, stays
// across the lines of the transfers that follow, names its signal, and the
// earlier handling comes back at the end.
TEST(ConsolePlatform, StopSignalsAskTheWholeCommandToStop) {
    for (const int number : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(number);
        testHandlerCalls = 0;
        const auto previous = std::signal(number, CountSigint);
        {
            std::istringstream in;
            std::ostringstream out;
            ConsolePlatform console(in, out, false);
            ConsolePlatform::installStopHandler();
            EXPECT_FALSE(console.progressCancelRequested());
            std::raise(number);  // between two transfers: no progress line
            EXPECT_EQ(ConsolePlatform::stopSignal(), number);
            EXPECT_TRUE(console.progressCancelRequested());
            console.progressShow("Download the device state", 89);
            EXPECT_TRUE(console.progressCancelRequested());
            console.progressHide();
            EXPECT_TRUE(console.progressCancelRequested());
            EXPECT_EQ(testHandlerCalls, 0);
            ConsolePlatform::uninstallStopHandler();
            EXPECT_EQ(ConsolePlatform::stopSignal(), 0);
            EXPECT_FALSE(console.progressCancelRequested());
        }
        std::raise(number);
        EXPECT_EQ(testHandlerCalls, 1);
        std::signal(number, previous);
    }
}

TEST(ConsolePlatformDeathTest, ASecondStopSignalEndsTheProgram) {
    EXPECT_EXIT(
        {
            std::signal(SIGTERM, SIG_DFL);
            ConsolePlatform::installStopHandler();
            std::raise(SIGTERM);
            if (ConsolePlatform::stopSignal() != SIGTERM) std::exit(2);
            std::raise(SIGTERM);
            std::exit(0);
        },
        ::testing::KilledBySignal(SIGTERM), "");
}

TEST(ConsolePlatformDeathTest, ASecondCtrlCEndsTheProgram) {
    EXPECT_EXIT(
        {
            std::signal(SIGINT, SIG_DFL);
            std::istringstream in;
            std::ostringstream out;
            ConsolePlatform console(in, out, false);
            console.progressShow("Download the device state", 89);
            std::raise(SIGINT);
            if (!console.progressCancelRequested()) std::exit(2);
            std::raise(SIGINT);
            std::exit(0);
        },
        ::testing::KilledBySignal(SIGINT), "");
}

}  // namespace
