// The command-line tool as a script would use it: exit codes, stdout and
// stderr, against meter-sim on a pseudo-terminal and through its GPIB-Ethernet
// controller on loopback.
#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/types.h>
#include <csignal>

namespace {

struct CliResult {
    int exitCode = -1;
    QString out;
    QString err;
};

class CliE2e : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        startSim({});
    }
    void TearDown() override { stopSim(); }

    void startSim(const QStringList& extra) {
        stopSim();
        sim = std::make_unique<QProcess>();
        sim->setProgram(METER_SIM_PATH);
        sim->setArguments(QStringList{"--prologix", "0", "--seed", "7"} + extra);
        sim->start();
        ASSERT_TRUE(sim->waitForStarted(5000));
        ptyPath.clear();
        prologix.clear();
        while (ptyPath.isEmpty() || prologix.isEmpty()) {
            if (!sim->canReadLine() && !sim->waitForReadyRead(5000)) break;
            while (sim->canReadLine()) {
                const QString line = QString::fromUtf8(sim->readLine()).trimmed();
                if (line.startsWith("pty: ")) ptyPath = line.mid(5);
                if (line.startsWith("prologix: ")) prologix = line.mid(10);
            }
        }
        ASSERT_FALSE(ptyPath.isEmpty());
        ASSERT_FALSE(prologix.isEmpty());
    }
    void stopSim() {
        if (!sim) return;
        sim->terminate();
        if (!sim->waitForFinished(5000)) sim->kill();
        sim.reset();
    }

    CliResult cli(const QStringList& args) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DLV7418_DATA_DIR", dir.path() + "/data");
        p.setProcessEnvironment(env);
        p.start(CLI_PATH, args);
        p.waitForFinished(120000);
        return CliResult{p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()),
                   QString::fromUtf8(p.readAllStandardError())};
    }
    QStringList serial() const { return {"--serial", ptyPath, "--timeout", "1"}; }
    QStringList gpib() const {
        return {"--gpib", "5", "--gpib-backend", "prologix://" + prologix, "--timeout", "1"};
    }
    QString file(const QString& name) const { return dir.path() + "/" + name; }

    QTemporaryDir dir;
    std::unique_ptr<QProcess> sim;
    QString ptyPath;
    QString prologix;
};

TEST_F(CliE2e, IdentifyQueryFetchOverBothLinks) {
    for (const QStringList& link : {serial(), gpib()}) {
        SCOPED_TRACE(link.join(' ').toStdString());
        CliResult r = cli(QStringList{"identify"} + link);
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_TRUE(r.out.contains("7418")) << r.out.toStdString();

        r = cli(QStringList{"query", "SENSE:FRES:RANG:AUTO?"} + link);
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_FALSE(r.out.trimmed().isEmpty());

        r = cli(QStringList{"fetch"} + link);
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_TRUE(r.out.contains("OHM")) << r.out.toStdString();
    }
}

TEST_F(CliE2e, FailuresPrintTheStatusAndExitNonZero) {
    CliResult r = cli(QStringList{"send", "NO:SUCH:COMMAND"} + serial());
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains("300")) << r.err.toStdString();

    r = cli({"identify", "--com", "0"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains("-1")) << r.err.toStdString();

    r = cli({"frobnicate"});
    EXPECT_EQ(r.exitCode, 2);
}

TEST_F(CliE2e, ConfigurationRoundTripThroughAFile) {
    // Change a setting, read the whole meter into a file, change it back,
    // then write the file: the setting returns.
    ASSERT_EQ(cli(QStringList{"send", "sens:aver:coun 7"} + serial()).exitCode, 0);
    CliResult r = cli(QStringList{"read-config", file("a.cfg")} + serial());
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(QFile(file("a.cfg")).size(), 3900);
    EXPECT_TRUE(r.err.contains("Download the device state"));

    ASSERT_EQ(cli(QStringList{"send", "sens:aver:coun 3"} + serial()).exitCode, 0);
    r = cli(QStringList{"write-config", file("a.cfg"), "--logger", "no"} + gpib());
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    r = cli(QStringList{"query", "sens:aver:coun?"} + serial());
    EXPECT_EQ(r.out.trimmed().toInt(), 7) << r.out.toStdString();
}

TEST_F(CliE2e, ShortConfigurationFileSendsNothing) {
    QFile shortFile(file("short.cfg"));
    ASSERT_TRUE(shortFile.open(QIODevice::WriteOnly));
    shortFile.write(QByteArray(100, '\0'));
    shortFile.close();
    const CliResult r = cli(QStringList{"write-config", file("short.cfg")} + serial());
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains("no complete configuration file")) << r.err.toStdString();
    EXPECT_EQ(cli({"write-config", file("a.cfg"), "--logger", "maybe"}).exitCode, 2);
}

TEST_F(CliE2e, CtrlCDuringReadConfigStopsWithoutAFile) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DLV7418_DATA_DIR", dir.path() + "/data");
    p.setProcessEnvironment(env);
    p.setReadChannel(QProcess::StandardError);
    p.start(CLI_PATH, QStringList{"read-config", file("c.cfg")} + serial());
    ASSERT_TRUE(p.waitForStarted(5000));
    // Ctrl-C once the progress line shows the fifth step.
    QByteArray err;
    while (!err.contains("5/89") && p.waitForReadyRead(30000)) err += p.readAllStandardError();
    ASSERT_TRUE(err.contains("5/89")) << err.toStdString();
    ::kill(static_cast<pid_t>(p.processId()), SIGINT);
    ASSERT_TRUE(p.waitForFinished(30000));
    err += p.readAllStandardError();

    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 1);
    EXPECT_FALSE(QFile::exists(file("c.cfg")));
    EXPECT_EQ(err.count("Message : Transfer cancelled. Nothing was changed."), 1)
        << err.toStdString();
    // The meter was left between two commands: the next command gets its answer.
    const CliResult r = cli(QStringList{"query", "*IDN?"} + serial());
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
}

TEST_F(CliE2e, WriteConfigStopsAtTheFirstCommandASilentMeterLeavesUnanswered) {
    ASSERT_EQ(cli(QStringList{"read-config", file("w.cfg")} + serial()).exitCode, 0);
    startSim({"--faults", "drop=100"});
    const CliResult r =
        cli(QStringList{"write-config", file("w.cfg"), "--logger", "yes"} + serial());
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err.count("Error-Message :"), 1) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("The transfer was stopped.")) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("write-config: error 231")) << r.err.toStdString();
}

TEST_F(CliE2e, BackupStopsWhenTheCableIsPulled) {
    startSim({"--faults", "pull=60"});
    const CliResult r = cli(QStringList{"backup", file("b.bak")} + serial());
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_FALSE(QFile::exists(file("b.bak")));
    EXPECT_TRUE(r.err.contains("Error-Message :")) << r.err.toStdString();
}

}  // namespace
