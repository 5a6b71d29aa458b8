// dlv7418-cli find and ports on a PC with four ports: two simulated meters
// that understand only their own baud rates (9600 and 19200), a
// pseudo-terminal where nobody answers, and a third meter whose port another
// program (this test) holds.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSerialPort>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

#include <gtest/gtest.h>

namespace {

// Creates the one QCoreApplication on the first call and returns that same instance on every later
// call. argc and argv are static because QCoreApplication keeps referring to them after it is
// constructed.
QCoreApplication& application() {
    static int argc = 1;
    static char name[] = "test_find_e2e";
    static char* argv[] = {name, nullptr};
    static auto* app = new QCoreApplication(argc, argv);
    return *app;
}

// meter-sim with its pty path read from its first line.
struct Sim {
    // Reads the simulator's output line by line until one starts with "pty: ", and keeps the rest
    // of that line as the path. If the start or a read wait passes 5 s, pty stays empty, and each
    // test asserts that it is not.
    explicit Sim(const QStringList& args) {
        process.start(METER_SIM_PATH, args);
        if (!process.waitForStarted(5000)) return;
        // canReadLine comes first, so lines that are already buffered are taken without waiting
        // for more output.
        while (pty.isEmpty() && (process.canReadLine() || process.waitForReadyRead(5000))) {
            const QString line = QString::fromUtf8(process.readLine()).trimmed();
            if (line.startsWith("pty: ")) pty = line.mid(5);
        }
    }
    // Asks the simulator to end, and kills it if it has not finished within 5 s.
    ~Sim() {
        process.terminate();
        if (!process.waitForFinished(5000)) process.kill();
    }
    QProcess process;
    QString pty;
};

struct CliResult {
    int exitCode = -1;
    QString out;
    QString err;
};

class FindE2e : public ::testing::Test {
  protected:
    // Each test gets a pseudo-terminal that nobody answers. posix_openpt opens the master, grantpt
    // and unlockpt make the slave side openable, and ptsname gives its path. The master stays open
    // until TearDown, so that path stays valid for the test.
    void SetUp() override {
        application();
        ASSERT_TRUE(dir.isValid());
        silentMaster = ::posix_openpt(O_RDWR | O_NOCTTY);
        ASSERT_GE(silentMaster, 0);
        ASSERT_EQ(::grantpt(silentMaster), 0);
        ASSERT_EQ(::unlockpt(silentMaster), 0);
        silentPty = QString::fromLocal8Bit(::ptsname(silentMaster));
    }
    void TearDown() override {
        if (silentMaster >= 0) ::close(silentMaster);
    }

    // Runs the CLI with the inherited environment, plus DLV7418_DATA_DIR inside the temporary
    // folder and one variable for each entry of ports. It waits up to 240 s and then returns the
    // exit code and both output streams.
    CliResult cli(const QStringList& args) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DLV7418_DATA_DIR", dir.path() + "/data");
        for (const auto& [name, path] : ports) env.insert(name, path);
        p.setProcessEnvironment(env);
        p.start(CLI_PATH, args);
        p.waitForFinished(240000);
        return CliResult{p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()),
                         QString::fromUtf8(p.readAllStandardError())};
    }

    QTemporaryDir dir;
    int silentMaster = -1;
    QString silentPty;
    // Pairs of environment variable name and port path; a test fills them before its cli calls.
    std::vector<std::pair<QString, QString>> ports;
};

TEST_F(FindE2e, ReportsEachMeterAtItsRateAndSkipsTheSilentAndTheHeldPort) {
    Sim at9600({"--baud", "9600", "--strict-baud"});
    Sim at19200({"--baud", "19200", "--strict-baud"});
    Sim held({});
    ASSERT_FALSE(at9600.pty.isEmpty());
    ASSERT_FALSE(at19200.pty.isEmpty());
    ASSERT_FALSE(held.pty.isEmpty());
    // The test keeps this port open for the whole run, so the CLI must see it as held by another
    // program.
    QSerialPort holder;
    holder.setPortName(held.pty);
    ASSERT_TRUE(holder.open(QIODevice::ReadWrite)) << holder.errorString().toStdString();
    ports = {{"DLV7418_COM1", at9600.pty},
             {"DLV7418_COM2", at19200.pty},
             {"DLV7418_COM3", silentPty},
             {"DLV7418_COM4", held.pty}};

    const CliResult listed = cli({"ports"});
    EXPECT_EQ(listed.exitCode, 0) << listed.err.toStdString();
    const QStringList lines = listed.out.split('\n');
    ASSERT_GE(lines.size(), 16);
    EXPECT_EQ(lines[0], "COM1\t" + at9600.pty + "\tenvironment\tpresent");
    EXPECT_EQ(lines[3], "COM4\t" + held.pty + "\tenvironment\tpresent");
    EXPECT_EQ(lines[4].section('\t', 0, 0), "COM5");

    const CliResult found = cli({"find", "--timeout", "1"});
    EXPECT_EQ(found.exitCode, 0) << found.err.toStdString();
    // SkipEmptyParts drops the empty piece that the final newline leaves.
    const QStringList meters = found.out.split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(meters.size(), 2) << found.out.toStdString() << found.err.toStdString();
    EXPECT_EQ(meters[0].section('\t', 0, 2), "COM1\t" + at9600.pty + "\t9600");
    EXPECT_EQ(meters[1].section('\t', 0, 2), "COM2\t" + at19200.pty + "\t19200");
    for (const QString& meter : meters) {
        EXPECT_TRUE(meter.section('\t', 3).contains(",7418 MILLIOHMMETER,")) << meter.toStdString();
    }
    // The meter at 9600 was tried at the higher rates first, never below its own.
    EXPECT_TRUE(found.err.contains("trying " + at9600.pty + " at 38400 baud"));
    EXPECT_FALSE(found.err.contains("trying " + at9600.pty + " at 4800 baud"));
    // The held port is reported busy and is never probed, not even at the held meter's own rate.
    EXPECT_TRUE(found.err.contains(held.pty + " is busy: another program holds it"))
        << found.err.toStdString();
    EXPECT_FALSE(found.err.contains("trying " + held.pty + " at 19200 baud"));
    EXPECT_TRUE(found.err.contains(silentPty + ": no meter answered")) << found.err.toStdString();
}

TEST_F(FindE2e, NoMeterAnsweringIsAFailure) {
    // Only COM1 is a real, silent terminal. COM2 to COM16 name a path that does not exist, so
    // nothing can answer, and find must exit with 1 and print nothing on stdout.
    ports = {{"DLV7418_COM1", silentPty}};
    for (int n = 2; n <= 16; ++n) {
        ports.emplace_back(QString("DLV7418_COM%1").arg(n), dir.path() + "/absent");
    }
    const CliResult found = cli({"find", "--timeout", "0.2"});
    EXPECT_EQ(found.exitCode, 1);
    EXPECT_EQ(found.out, "");
    EXPECT_TRUE(found.err.contains("find: no meter answered")) << found.err.toStdString();
}

}  // namespace
