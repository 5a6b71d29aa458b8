// The executable dlv7418 as a user starts it: against meter-sim on a
// pseudo-terminal, with "Com.stp" selecting that port, it connects,
// identifies the meter and saves the picture of its main window.

#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <filesystem>

#include <gtest/gtest.h>

#include "private_data_dir.h"

namespace fs = std::filesystem;

namespace {

class ProgramRun : public ::testing::Test {
  protected:
    void SetUp() override { data = dlvtest::usePrivateDataDir(); }
    void TearDown() override {
        if (sim.state() != QProcess::NotRunning) {
            sim.terminate();
            if (!sim.waitForFinished(5000)) sim.kill();
        }
    }

    // Starts meter-sim and returns its pseudo-terminal ("" on failure).
    QString startSimulator() {
        sim.start(METER_SIM_EXE, {});
        if (!sim.waitForStarted(5000)) return {};
        for (int i = 0; i < 50 && !sim.canReadLine(); ++i) sim.waitForReadyRead(200);
        const QString line = QString::fromLocal8Bit(sim.readLine()).trimmed();
        return line.startsWith("pty: ") ? line.mid(5) : QString();
    }

    fs::path data;
    QProcess sim;
};

TEST_F(ProgramRun, ConnectsToTheSimulatorAndSavesItsWindowPicture) {
    const QString pty = startSimulator();
    ASSERT_FALSE(pty.isEmpty()) << "meter-sim gave no pseudo-terminal";
    fs::create_directories(data);
    // RS-232, COM1, 9600 baud, print defaults.
    std::string comStp("\x01\x00\x01\x00\x00\x00\x00\x00\x80\x25\x00\x00", 12);
    comStp += std::string(24, '\0');
    comStp += std::string("\x00\x00\x00\x00\x02\x00\x00\x00\x2c\x01\x00\x00\x2c\x01\x00\x00", 16);
    comStp += std::string(4, '\0');
    dlvtest::writeBytes(data / "Com.stp", comStp);
    const fs::path picture = data / "window.png";

    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("DLV7418_DATA_DIR", QString::fromStdString(data.string()));
    env.insert("DLV7418_COM1", pty);
    env.insert("DLV7418_SCREENSHOT", QString::fromStdString(picture.string()));
    program.setProcessEnvironment(env);
    program.start(DLV7418_EXE, {});
    ASSERT_TRUE(program.waitForFinished(120000)) << "dlv7418 did not end";

    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0) << program.readAllStandardError().toStdString();
    QImage image;
    ASSERT_TRUE(image.load(QString::fromStdString(picture.string())));
    EXPECT_GT(image.width(), 300);
    // The program folders appeared, "Com.stp" was only read.
    EXPECT_EQ(dlvtest::readBytes(data / "paths.stp").size(), 1040u);
    const auto stored = dlvtest::readBytes(data / "Com.stp");
    EXPECT_EQ(std::string(stored.begin(), stored.end()), comStp);
    EXPECT_TRUE(fs::is_directory(fs::path(DLV7418_EXE).parent_path() / "format.for"));
}

TEST_F(ProgramRun, HelpDescribesTheCommandLine) {
    QProcess program;
    program.start(DLV7418_EXE, {"--help"});
    ASSERT_TRUE(program.waitForFinished(20000));
    EXPECT_EQ(program.exitCode(), 0);
    const QString text = QString::fromLocal8Bit(program.readAllStandardOutput());
    EXPECT_TRUE(text.contains("messe"));
    EXPECT_TRUE(text.contains("DLV7418_DATA_DIR"));
}

// The program and the command-line tool print the one version of the build,
// the same the program information panel shows.
TEST_F(ProgramRun, VersionIsTheBuildsOneVersionNumber) {
    for (const char* exe : {DLV7418_EXE, CLI_EXE}) {
        QProcess program;
        program.start(exe, {"--version"});
        ASSERT_TRUE(program.waitForFinished(20000)) << exe;
        EXPECT_EQ(program.exitCode(), 0) << exe;
        const QString text = QString::fromLocal8Bit(program.readAllStandardOutput()).trimmed();
        EXPECT_TRUE(text.endsWith(" " DLV_PROJECT_VERSION)) << text.toStdString();
    }
}

}  // namespace
