// The executable dlv7418 as a user starts it: against meter-sim on a
// pseudo-terminal, with "Com.stp" selecting that port, it connects,
// identifies the meter and saves the picture of its main window.

#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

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

    // "Com.stp" selecting RS-232, COM1, 9600 baud, print defaults; its bytes.
    std::string writeComStp() {
        fs::create_directories(data);
        std::string comStp("\x01\x00\x01\x00\x00\x00\x00\x00\x80\x25\x00\x00", 12);
        comStp += std::string(24, '\0');
        comStp +=
            std::string("\x00\x00\x00\x00\x02\x00\x00\x00\x2c\x01\x00\x00\x2c\x01\x00\x00", 16);
        comStp += std::string(4, '\0');
        dlvtest::writeBytes(data / "Com.stp", comStp);
        return comStp;
    }

    QProcessEnvironment programEnvironment(const QString& pty) const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("DLV7418_DATA_DIR", QString::fromStdString(data.string()));
        env.insert("DLV7418_COM1", pty);
        return env;
    }

    fs::path data;
    QProcess sim;
};

// The lock files the serial library keeps for a device while it is open
// ("LCK..pts_3" for /dev/pts/3), in any of the folders it may use.
std::vector<fs::path> lockFilesOf(const QString& device) {
    std::string name = device.toStdString();
    if (name.rfind("/dev/", 0) == 0) name = name.substr(5);
    std::replace(name.begin(), name.end(), '/', '_');
    std::vector<fs::path> found;
    for (const char* folder : {"/var/lock", "/run/lock", "/tmp"}) {
        const fs::path lock = fs::path(folder) / ("LCK.." + name);
        std::error_code ec;
        if (fs::exists(lock, ec)) found.push_back(lock);
    }
    return found;
}

TEST_F(ProgramRun, ConnectsToTheSimulatorAndSavesItsWindowPicture) {
    const QString pty = startSimulator();
    ASSERT_FALSE(pty.isEmpty()) << "meter-sim gave no pseudo-terminal";
    const std::string comStp = writeComStp();
    const fs::path picture = data / "window.png";

    QProcess program;
    QProcessEnvironment env = programEnvironment(pty);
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

// SIGTERM (a logout, a service manager, kill) ends the program the way its
// own end does: it exits normally and gives the serial port back, leaving no
// lock file that would keep the next program from the port.
TEST_F(ProgramRun, ATerminationSignalEndsTheProgramAndGivesThePortBack) {
    const fs::path wireLog = data / "wire.log";
    fs::create_directories(data);
    sim.start(METER_SIM_EXE, {"--log", QString::fromStdString(wireLog.string())});
    ASSERT_TRUE(sim.waitForStarted(5000));
    for (int i = 0; i < 50 && !sim.canReadLine(); ++i) sim.waitForReadyRead(200);
    const QString line = QString::fromLocal8Bit(sim.readLine()).trimmed();
    ASSERT_TRUE(line.startsWith("pty: ")) << line.toStdString();
    const QString pty = line.mid(5);
    writeComStp();

    QProcess program;
    program.setProcessEnvironment(programEnvironment(pty));
    program.start(DLV7418_EXE, {});
    ASSERT_TRUE(program.waitForStarted(5000));
    // Start-up ends with the printer stop; then the main window waits.
    bool started = false;
    for (int i = 0; i < 600 && !started && program.state() == QProcess::Running; ++i) {
        const auto log = dlvtest::readBytes(wireLog);
        started = std::string(log.begin(), log.end()).find("HCOP:ABOR") != std::string::npos;
        if (!started) program.waitForFinished(100);
    }
    ASSERT_TRUE(started) << program.readAllStandardError().toStdString();
    ASSERT_FALSE(lockFilesOf(pty).empty()) << "the open port holds no lock file to check";

    program.terminate();
    ASSERT_TRUE(program.waitForFinished(20000)) << "dlv7418 did not end on SIGTERM";
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
    EXPECT_TRUE(lockFilesOf(pty).empty()) << lockFilesOf(pty).front();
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
