// The command-line tool as a script would use it: exit codes, stdout and
// stderr, against meter-sim on a pseudo-terminal and through its GPIB-Ethernet
// controller on loopback.
#include <QByteArray>
#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <functional>

#include <gtest/gtest.h>

#include <sys/types.h>
#include <csignal>
#include <filesystem>
#include <map>
#include <string>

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
    // A meter that answers does so within milliseconds; the timeout only
    // ends a wait for one that does not, so the tests that wait for a silent
    // meter pass the short one and the others leave room for a busy machine.
    QStringList serial(const QString& timeout = "5") const {
        return {"--serial", ptyPath, "--timeout", timeout};
    }
    QStringList gpib(const QString& timeout = "5") const {
        return {"--gpib", "5", "--gpib-backend", "prologix://" + prologix, "--timeout", timeout};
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

    // A port that cannot be opened: one line with the one cause.
    r = cli({"identify", "--serial", file("no-such-tty"), "--timeout", "0.2"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err.toStdString(), "connect: error -104: " + file("no-such-tty").toStdString() +
                                       " does not exist: is the adapter plugged in, or is "
                                       "another port meant?\n");

    r = cli({"frobnicate"});
    EXPECT_EQ(r.exitCode, 2);
}

// The executable prints what the parser found (test_cli_arguments.cpp has
// every row): a usage error on stderr with exit code 2 before anything
// connects, the help and the version on stdout with exit code 0.
TEST_F(CliE2e, UsageErrorHelpAndVersion) {
    CliResult r = cli(QStringList{"identify", "--com", "0"} + serial());
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.err.toStdString(),
              "--com takes a whole number 1..16\n"
              "usage: dlv7418-cli identify [OPTIONS] (see --help)\n");
    EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();

    r = cli({"--help"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
    for (const char* command :
         {"backup", "fetch", "find", "identify", "logger-readout", "measure", "ports", "query",
          "read-config", "restore", "send", "write-config"}) {
        EXPECT_TRUE(r.out.contains(QString("\n  %1  ").arg(command, -13))) << command;
    }
    EXPECT_TRUE(r.out.contains("--gpib-backend <URL>")) << r.out.toStdString();

    r = cli({"--version"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_TRUE(QRegularExpression(R"(^dlv7418-cli \S+\n$)").match(r.out).hasMatch())
        << r.out.toStdString();
}

// A file name that is not valid UTF-8 keeps its exact bytes: read-config
// writes the file under it, write-config reads it back, measure --record and
// logger-readout write theirs. (sh hands the byte 0xFF over unchanged; a
// QProcess argument could not carry it.)
TEST_F(CliE2e, FileNamesKeepTheirExactBytes) {
    const auto run = [&](const QString& script) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DLV7418_DATA_DIR", dir.path() + "/data");
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(dir.path());
        p.start("/bin/sh", {"-c", "exec \"$0\" " + script + " --serial \"$1\" --timeout 1",
                            CLI_PATH, ptyPath});
        p.waitForFinished(120000);
        return CliResult{p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()),
                         QString::fromUtf8(p.readAllStandardError())};
    };
    ASSERT_EQ(cli(QStringList{"send", "init:cont on"} + serial()).exitCode, 0);
    CliResult r = run(R"sh(read-config "$(printf 'c\377.cfg')")sh");
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    r = run(R"sh(write-config "$(printf 'c\377.cfg')")sh");
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    r = run(R"sh(measure --count 1 --record "$(printf 'm\377\376.txt')")sh");
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    r = run(R"sh(logger-readout --block 0 "$(printf 'l\303\377.txt')")sh");
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();

    std::map<std::string, std::uintmax_t> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path().toStdString())) {
        if (entry.is_regular_file()) names[entry.path().filename().native()] = entry.file_size();
    }
    ASSERT_EQ(names.size(), 3u);
    EXPECT_EQ(names["c\xff.cfg"], 3900u);
    EXPECT_GT(names["m\xff\xfe.txt"], 0u);
    EXPECT_GT(names["l\xc3\xff.txt"], 0u);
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

// The exit code tells a script whether every setting got through: a
// refused command, a record that breaks the model's rules and a reply out of
// its field's range each give 1 with the reason on stderr.
TEST_F(CliE2e, ConfigurationCommandsExitOneWhenSettingsDidNotGetThrough) {
    ASSERT_EQ(cli(QStringList{"send", "sens:aver:coun 7"} + serial()).exitCode, 0);
    ASSERT_EQ(cli(QStringList{"read-config", file("good.cfg")} + serial()).exitCode, 0);
    QFile good(file("good.cfg"));
    ASSERT_TRUE(good.open(QIODevice::ReadOnly));
    const QByteArray image = good.readAll();
    good.close();
    auto patched = [&](const QString& name, int offset, qint32 value) {
        QByteArray bytes = image;
        for (int i = 0; i < 4; ++i)
            bytes[offset + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
        QFile out(file(name));
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
        return file(name);
    };
    ASSERT_EQ(cli(QStringList{"send", "sens:aver:coun 3"} + serial()).exitCode, 0);

    // filterXval of block 5 (logger record at 188, filterXval at 132): 0 is
    // a model value the driver does not send.
    CliResult r = cli(QStringList{"write-config", patched("refused.cfg", 188 + 132 + 5 * 4, 0),
                                  "--logger", "yes"} +
                      serial());
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err.count("Error-Message :"), 1) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("1 command was refused and not sent.")) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("filter of logger block 5 (")) << r.err.toStdString();
    // The rest went through.
    EXPECT_EQ(cli(QStringList{"query", "sens:aver:coun?"} + serial()).out.trimmed().toInt(), 7);

    // limitCount (limit record at 2444, count at 12) of 3: refused whole.
    ASSERT_EQ(cli(QStringList{"send", "sens:aver:coun 3"} + serial()).exitCode, 0);
    r = cli(QStringList{"write-config", patched("broken.cfg", 2444 + 12, 3)} + serial());
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains("limits.limitCount = 3")) << r.err.toStdString();
    EXPECT_EQ(cli(QStringList{"query", "sens:aver:coun?"} + serial()).out.trimmed().toInt(), 3);
}

// "-" is standard output for the commands that write a file; a target that
// cannot be written is found before anything is read from the meter.
TEST_F(CliE2e, ReadConfigToStandardOutputOrAnUnwritableTargetFirst) {
    CliResult r = cli(QStringList{"read-config", "-"} + serial());
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_FALSE(QFile::exists(file("-")));
    ASSERT_EQ(cli(QStringList{"read-config", file("a.cfg")} + serial()).exitCode, 0);
    QFile written(file("a.cfg"));
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    QProcess p;
    p.start(CLI_PATH, QStringList{"read-config", "-"} + serial());
    ASSERT_TRUE(p.waitForFinished(120000));
    EXPECT_EQ(p.readAllStandardOutput(), written.readAll());  // the same 3900 bytes

    for (const QString& target : {file("no/such/folder/c.cfg"), QString("/proc/c.cfg")}) {
        SCOPED_TRACE(target.toStdString());
        r = cli(QStringList{"read-config", target} + serial());
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_TRUE(r.err.contains("Can not open File : " + target)) << r.err.toStdString();
        EXPECT_FALSE(r.err.contains("Download the device state")) << r.err.toStdString();
    }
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

// One line per value: ISO 8601 local time, display text, ohms in C notation;
// from a meter that repeats its newest value and one that hands each value
// out once.
TEST_F(CliE2e, MeasurePrintsOneLinePerValueOverBothLinks) {
    for (const QStringList& meter : {QStringList{}, QStringList{"--fetch", "once"}}) {
        startSim(meter);
        ASSERT_EQ(cli(QStringList{"send", "init:cont on"} + serial()).exitCode, 0);
        for (const QStringList& link : {serial(), gpib()}) {
            SCOPED_TRACE((meter + link).join(' ').toStdString());
            const CliResult r = cli(QStringList{"measure", "--count", "3"} + link);
            EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
            const QStringList lines = r.out.split('\n', Qt::SkipEmptyParts);
            ASSERT_EQ(lines.size(), 3) << r.out.toStdString();
            for (const QString& line : lines) {
                const QStringList fields = line.split('\t');
                ASSERT_EQ(fields.size(), 3) << line.toStdString();
                EXPECT_TRUE(QDateTime::fromString(fields[0], Qt::ISODateWithMs).isValid())
                    << fields[0].toStdString();
                EXPECT_TRUE(fields[1].endsWith("Ohm")) << fields[1].toStdString();
                bool ok = false;
                EXPECT_GT(fields[2].toDouble(&ok), 0.0);
                EXPECT_TRUE(ok) << fields[2].toStdString();
            }
        }
    }
    // A meter measuring singly is started again for each value.
    ASSERT_EQ(cli(QStringList{"send", "init:cont off"} + serial()).exitCode, 0);
    const CliResult single = cli(QStringList{"measure", "--count", "2"} + serial());
    EXPECT_EQ(single.exitCode, 0) << single.err.toStdString();
    EXPECT_EQ(single.out.count('\n'), 2) << single.out.toStdString();
    EXPECT_EQ(cli(QStringList{"measure", "--count", "zero"} + serial()).exitCode, 2);
}

TEST_F(CliE2e, MeasureRecordsEachValueToTheExportFile) {
    ASSERT_EQ(cli(QStringList{"send", "init:cont on"} + serial()).exitCode, 0);
    const CliResult r = cli(QStringList{"measure", "--count", "5", "--record", file("run.csv"),
                                        "--format", "csv_semi.for", "--remark", "Lot 3"} +
                            serial());
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out.count('\n'), 5);
    QFile run(file("run.csv"));
    ASSERT_TRUE(run.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromLatin1(run.readAll()).split("\r\n");
    ASSERT_EQ(lines.size(), 10) << lines.join('|').toStdString();
    EXPECT_TRUE(lines[0].startsWith("halvorn Delvametra Type 7418 : ; ")) << lines[0].toStdString();
    EXPECT_EQ(lines.mid(1, 3),
              (QStringList{"Remark : ; Lot 3 ;", "", "Time ; Value ; Unit ; Comparisons State ;"}));
    const QRegularExpression value(R"(^\d\d:\d\d:\d\d ; 1,2345 ; Ohm ;  ;$)");
    for (int i = 4; i < 9; ++i)
        EXPECT_TRUE(value.match(lines[i]).hasMatch()) << lines[i].toStdString();
    EXPECT_EQ(lines[9], "");

    // Without --format the first export type; a missing one records nothing.
    EXPECT_EQ(cli(QStringList{"measure", "--count", "1", "--record", file("tab.txt")} + serial())
                  .exitCode,
              0);
    QFile tab(file("tab.txt"));
    ASSERT_TRUE(tab.open(QIODevice::ReadOnly));
    EXPECT_TRUE(tab.readAll().contains("Time \t Value \t Unit"));
    const CliResult missing = cli(
        QStringList{"measure", "--count", "1", "--record", file("x.txt"), "--format", "none.for"} +
        serial());
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_TRUE(missing.out.isEmpty());
}

TEST_F(CliE2e, RecordingKilledMidRunKeepsEveryLineWritten) {
    ASSERT_EQ(cli(QStringList{"send", "init:cont on"} + serial()).exitCode, 0);
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DLV7418_DATA_DIR", dir.path() + "/data");
    p.setProcessEnvironment(env);
    p.start(CLI_PATH,
            QStringList{"measure", "--duration", "600", "--record", file("kill.txt")} + serial());
    ASSERT_TRUE(p.waitForStarted(5000));
    // Each value is recorded before it is printed: wait for four printed lines.
    int printed = 0;
    while (printed < 4 && p.waitForReadyRead(30000)) {
        while (p.canReadLine()) {
            p.readLine();
            ++printed;
        }
    }
    ASSERT_GE(printed, 4);
    p.kill();
    ASSERT_TRUE(p.waitForFinished(5000));
    QFile killed(file("kill.txt"));
    ASSERT_TRUE(killed.open(QIODevice::ReadOnly));
    const QByteArray bytes = killed.readAll();
    EXPECT_TRUE(bytes.endsWith("\r\n"));  // no line cut in half
    const QStringList lines = QString::fromLatin1(bytes).split("\r\n");
    const QRegularExpression value(R"(^\d\d:\d\d:\d\d \t 1\.2345 \t Ohm \t  \t$)");
    const QStringList values = lines.filter(value);
    EXPECT_GE(values.size(), printed);
    EXPECT_EQ(values.size() + 5, lines.size()) << bytes.toStdString();  // header of 4, final ""
}

TEST_F(CliE2e, MeasureShowsFaultTextsAndStopsByDuration) {
    startSim({"--sequence", "1.5,fault:08"});
    ASSERT_EQ(cli(QStringList{"send", "init:cont on"} + serial()).exitCode, 0);
    const CliResult r = cli(QStringList{"measure", "--duration", "2"} + serial());
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains("\tOverload\t\n")) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains("\t1.5")) << r.out.toStdString();
}

TEST_F(CliE2e, MeasureEndsWithAMessageWhenTheCableIsPulled) {
    startSim({"--faults", "pull=150"});
    ASSERT_EQ(cli(QStringList{"send", "init:cont on"} + serial()).exitCode, 0);
    QElapsedTimer took;
    took.start();
    const CliResult r = cli(QStringList{"measure", "--duration", "600"} + serial());
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains("Error-Message :")) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("does not answer")) << r.err.toStdString();
    EXPECT_LT(took.elapsed(), 60000);
}

// A measurement that runs on while the link goes and comes back: the output
// so far and whether the condition was met within a generous bound.
struct LiveRun {
    QProcess process;
    QString out;
    QString err;

    void start(const QString& data, const QStringList& args) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DLV7418_DATA_DIR", data);
        process.setProcessEnvironment(env);
        process.start(CLI_PATH, args);
    }
    bool waitFor(const std::function<bool()>& done) {
        QElapsedTimer waited;
        waited.start();
        while (!done() && waited.elapsed() < 60000) {
            process.waitForReadyRead(100);
            out += QString::fromUtf8(process.readAllStandardOutput());
            err += QString::fromUtf8(process.readAllStandardError());
            if (process.state() == QProcess::NotRunning) {
                out += QString::fromUtf8(process.readAllStandardOutput());
                err += QString::fromUtf8(process.readAllStandardError());
                break;
            }
        }
        return done();
    }
    // Printed lines that carry a number of ohms (not a fault text).
    int values() const {
        int n = 0;
        for (const QString& line : out.split('\n')) n += line.section('\t', 2).isEmpty() ? 0 : 1;
        return n;
    }
};

// The cable pulled and plugged in again (RS-232: the meter falls silent), the
// GPIB-Ethernet controller restarted: without --reconnect the run ends with a
// message; with it the run goes on, and the record file gets every value
// printed and the gap marked once, where it happened.
TEST_F(CliE2e, MeasureReconnectsAfterTheLinkWasLostAndMarksTheGapOnce) {
    ASSERT_EQ(cli(QStringList{"send", "init:cont on"} + serial()).exitCode, 0);
    const pid_t simPid = static_cast<pid_t>(sim->processId());
    const QString data = dir.path() + "/data";

    LiveRun plain;
    plain.start(data, QStringList{"measure", "--duration", "600"} + serial("1"));
    ASSERT_TRUE(plain.waitFor([&] { return plain.values() >= 2; })) << plain.err.toStdString();
    ::kill(simPid, SIGUSR1);
    ASSERT_TRUE(plain.waitFor([&] { return plain.process.state() == QProcess::NotRunning; }));
    EXPECT_EQ(plain.process.exitCode(), 1);
    EXPECT_TRUE(plain.err.contains("does not answer")) << plain.err.toStdString();
    ::kill(simPid, SIGUSR2);

    for (const bool overGpib : {false, true}) {
        SCOPED_TRACE(overGpib ? "controller restarted" : "RS-232 cable pulled");
        const QString record = file(overGpib ? "gpib.txt" : "serial.txt");
        LiveRun run;
        run.start(data, QStringList{"measure", "--count", "14", "--reconnect", "--record", record,
                                    "--format", "csv_semi.for"} +
                            (overGpib ? gpib("1") : serial("1")));
        ASSERT_TRUE(run.waitFor([&] { return run.values() >= 4; })) << run.err.toStdString();
        ::kill(simPid, SIGUSR1);
        ASSERT_TRUE(run.waitFor([&] { return run.err.contains("Link to the meter lost at"); }))
            << run.err.toStdString();
        // Each attempt is told while the link is lost, the failed ones too.
        const QRegularExpression failed(
            R"(\nmeasure: attempt 1 at \d\d:\d\d:\d\d: no answer \(error \d+\)\n)");
        ASSERT_TRUE(run.waitFor([&] { return run.err.contains(failed); })) << run.err.toStdString();
        const int before = run.values();
        ::kill(simPid, SIGUSR2);
        ASSERT_TRUE(run.waitFor([&] { return run.process.state() == QProcess::NotRunning; }));
        EXPECT_EQ(run.process.exitCode(), 0) << run.err.toStdString();
        const QRegularExpression back(
            R"(\nmeasure: attempt \d+ at \d\d:\d\d:\d\d: the meter answers\nmeasure: link back at )");
        EXPECT_TRUE(run.err.contains(back)) << run.err.toStdString();
        EXPECT_GT(run.values(), before);

        QFile file(record);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromLatin1(file.readAll()).split("\r\n");
        const QRegularExpression value(R"(^\d\d:\d\d:\d\d ; 1,2345 ; Ohm ;  ;$)");
        const QRegularExpression gap(R"(^# link lost \d\d:\d\d:\d\d - \d\d:\d\d:\d\d ;  ;  ;  ;$)");
        EXPECT_EQ(lines.filter(value).size(), run.values()) << lines.join("\n").toStdString();
        ASSERT_EQ(lines.filter(gap).size(), 1) << lines.join("\n").toStdString();
        const int gapAt = static_cast<int>(lines.indexOf(lines.filter(gap).first()));
        EXPECT_EQ(lines.mid(0, gapAt).filter(value).size(), before);
    }
}

TEST_F(CliE2e, MeasureReconnectWaitsForAMeterThatDoesNotAnswerAtTheStart) {
    ASSERT_EQ(cli(QStringList{"send", "init:cont on"} + serial()).exitCode, 0);
    const pid_t simPid = static_cast<pid_t>(sim->processId());
    ::kill(simPid, SIGUSR1);
    // Without --reconnect the run ends at once; with it, it waits for the meter.
    const CliResult plain = cli(QStringList{"measure", "--count", "3"} + serial("1"));
    EXPECT_EQ(plain.exitCode, 1);
    LiveRun run;
    run.start(dir.path() + "/data",
              QStringList{"measure", "--count", "3", "--reconnect"} + serial("1"));
    ASSERT_TRUE(run.waitFor([&] { return run.err.contains("trying again every"); }))
        << run.err.toStdString();
    EXPECT_EQ(run.values(), 0);
    ::kill(simPid, SIGUSR2);
    ASSERT_TRUE(run.waitFor([&] { return run.process.state() == QProcess::NotRunning; }));
    EXPECT_EQ(run.process.exitCode(), 0) << run.err.toStdString();
    EXPECT_EQ(run.values(), 3);
}

// The exit code tells a script whether values came: a meter that only ever
// reports a fault delivers none (exit 1), and with --reconnect a meter that
// stays silent is waited for only as long as --duration.
TEST_F(CliE2e, MeasureExitsOneWhenNoValueCame) {
    startSim({"--fault", "40"});
    ASSERT_EQ(cli(QStringList{"send", "init:cont on"} + serial()).exitCode, 0);
    const CliResult faults = cli(QStringList{"measure", "--duration", "1"} + serial());
    EXPECT_EQ(faults.exitCode, 1) << faults.out.toStdString();
    EXPECT_TRUE(faults.err.contains("no value")) << faults.err.toStdString();

    startSim({});
    ::kill(static_cast<pid_t>(sim->processId()), SIGUSR1);
    QElapsedTimer took;
    took.start();
    const CliResult silent =
        cli(QStringList{"measure", "--reconnect", "--duration", "2"} + serial("0.5"));
    EXPECT_EQ(silent.exitCode, 1);
    EXPECT_TRUE(silent.out.isEmpty());
    EXPECT_LT(took.elapsed(), 8000);
}

// Runs that would never end: a meter that shows a value ready and refuses
// every "FE?" ends the run at the third refused tick with a message, and
// the wait notice stays quiet (the meter answers at once); with every value
// a fault, the fault lines count toward --count and the run ends saying that
// no value came.
TEST_F(CliE2e, MeasureEndsWhenEveryFetchIsRefusedOrEveryValueIsAFault) {
    struct Case {
        const char* what;
        QStringList meter;
        const char* line;  // each printed line holds it
        int lines;         // printed
        const char* stderrText;
    };
    const Case cases[] = {
        {"every FE? refused",
         {"--faults", "nak-on=FE?"},
         "\tError 300\t",
         3,
         "refuses or garbles every fetch"},
        {"open sense leads", {"--fault", "40"}, "\tU-CableError\t", 4, "no value"},
        {"overrange", {"--resistance", "300000"}, "\tError 318\t", 4, "no value"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        startSim(k.meter);
        ASSERT_EQ(cli(QStringList{"send", "init:cont on"} + serial()).exitCode, 0);
        QElapsedTimer took;
        took.start();
        const CliResult r = cli(QStringList{"measure", "--count", "4"} + serial());
        EXPECT_LT(took.elapsed(), 30000);
        EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
        const QStringList lines = r.out.split('\n', Qt::SkipEmptyParts);
        EXPECT_EQ(lines.size(), k.lines) << r.out.toStdString();
        for (const QString& line : lines) EXPECT_TRUE(line.contains(k.line)) << line.toStdString();
        EXPECT_TRUE(r.err.contains(k.stderrText)) << r.err.toStdString();
        EXPECT_FALSE(r.err.contains("waiting for the meter")) << r.err.toStdString();
    }
}

// Another client aborts the running measurement: the meter neither measures
// nor has a value, and the run starts it again instead of polling for ever.
TEST_F(CliE2e, MeasureStartsAMeterAgainThatAnotherClientStopped) {
    ASSERT_EQ(cli(QStringList{"send", "init:cont on"} + serial()).exitCode, 0);
    LiveRun run;
    run.start(dir.path() + "/data", QStringList{"measure", "--count", "6"} + serial());
    ASSERT_TRUE(run.waitFor([&] { return run.values() >= 2; })) << run.err.toStdString();
    EXPECT_EQ(cli(QStringList{"send", "AB"} + gpib()).exitCode, 0);
    ASSERT_TRUE(run.waitFor([&] { return run.process.state() == QProcess::NotRunning; }));
    EXPECT_EQ(run.process.exitCode(), 0) << run.err.toStdString();
    EXPECT_EQ(run.values(), 6);
}

// A file-size limit makes the record write fail like a full disk: whole lines
// only, a message and exit 1, and the meter is stopped (no SIGXFSZ death).
TEST_F(CliE2e, MeasureUnderAFileSizeLimitEndsWithWholeLinesAndExitOne) {
    ASSERT_EQ(cli(QStringList{"send", "init:cont on"} + serial()).exitCode, 0);
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DLV7418_DATA_DIR", dir.path() + "/data");
    p.setProcessEnvironment(env);
    QStringList args =
        QStringList{"measure", "--duration", "120", "--record", file("limit.txt")} + serial();
    p.start("/bin/sh", QStringList{"-c", "ulimit -f 1; exec \"$0\" \"$@\"", CLI_PATH} + args);
    ASSERT_TRUE(p.waitForFinished(120000));
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 1);
    const QString err = QString::fromUtf8(p.readAllStandardError());
    EXPECT_TRUE(err.contains("Can not write File")) << err.toStdString();
    QFile limited(file("limit.txt"));
    ASSERT_TRUE(limited.open(QIODevice::ReadOnly));
    const QByteArray bytes = limited.readAll();
    EXPECT_GT(bytes.size(), 200);
    EXPECT_TRUE(bytes.endsWith("\r\n"));
}

// A single measurement started again for each value, the cable pulled and
// plugged in again: the outage is marked once, dated at the first exchange
// that failed (not a timeout later), and every value carries the same time
// on stdout and in the record.
TEST_F(CliE2e, MeasureSingleValuesThroughAPullKeepTheirTimesAndOneGapLine) {
    ASSERT_EQ(cli(QStringList{"send", "init:cont off"} + serial()).exitCode, 0);
    const pid_t simPid = static_cast<pid_t>(sim->processId());
    LiveRun run;
    run.start(dir.path() + "/data",
              QStringList{"measure", "--count", "8", "--reconnect", "--record", file("single.txt"),
                          "--format", "csv_semi.for"} +
                  serial("2"));
    ASSERT_TRUE(run.waitFor([&] { return run.values() >= 3; })) << run.err.toStdString();
    ::kill(simPid, SIGUSR1);
    ASSERT_TRUE(run.waitFor([&] { return run.err.contains("Link to the meter lost at"); }))
        << run.err.toStdString();
    ::kill(simPid, SIGUSR2);
    ASSERT_TRUE(run.waitFor([&] { return run.process.state() == QProcess::NotRunning; }));
    EXPECT_EQ(run.process.exitCode(), 0) << run.err.toStdString();

    QStringList printed;
    for (const QString& line : run.out.split('\n', Qt::SkipEmptyParts)) {
        const QDateTime at = QDateTime::fromString(line.section('\t', 0, 0), Qt::ISODateWithMs);
        ASSERT_TRUE(at.isValid()) << line.toStdString();
        printed << at.toString("HH:mm:ss");
    }
    QFile record(file("single.txt"));
    ASSERT_TRUE(record.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromLatin1(record.readAll()).split("\r\n");
    const QRegularExpression value(R"(^(\d\d:\d\d:\d\d) ; 1,2345 ; Ohm ;  ;$)");
    const QRegularExpression gap(R"(^# link lost (\d\d:\d\d:\d\d) - \d\d:\d\d:\d\d ;  ;  ;  ;$)");
    QStringList recorded;
    QString lastBeforeGap;
    QString gapStart;
    int gaps = 0;
    for (const QString& line : lines) {
        const auto v = value.match(line);
        if (v.hasMatch()) recorded << v.captured(1);
        const auto g = gap.match(line);
        if (g.hasMatch()) {
            ++gaps;
            gapStart = g.captured(1);
            lastBeforeGap = recorded.isEmpty() ? QString() : recorded.last();
        }
    }
    EXPECT_EQ(recorded, printed) << lines.join("\n").toStdString();
    ASSERT_EQ(gaps, 1) << lines.join("\n").toStdString();
    const QTime last = QTime::fromString(lastBeforeGap, "HH:mm:ss");
    const QTime lost = QTime::fromString(gapStart, "HH:mm:ss");
    ASSERT_TRUE(last.isValid() && lost.isValid());
    EXPECT_LE(last.secsTo(lost), 1) << lastBeforeGap.toStdString() << " " << gapStart.toStdString();
}

// The serial port is locked as a device: while a measurement runs through
// one path to the pseudo-terminal, a second client is refused whether it
// comes through the same path or through a symbolic link to it.
TEST_F(CliE2e, ASecondClientIsRefusedWhateverPathItTakesToThePort) {
    const QString link = file("meter-link");
    startSim({"--link", link});
    ASSERT_EQ(cli(QStringList{"send", "init:cont on"} + serial()).exitCode, 0);
    LiveRun run;
    run.start(dir.path() + "/data", QStringList{"measure", "--duration", "600"} + serial());
    ASSERT_TRUE(run.waitFor([&] { return run.values() >= 2; })) << run.err.toStdString();
    for (const QString& path : {ptyPath, link}) {
        SCOPED_TRACE(path.toStdString());
        const CliResult second = cli({"send", "AB", "--serial", path, "--timeout", "1"});
        EXPECT_EQ(second.exitCode, 1) << second.err.toStdString();
        // Refused at the open, before a byte went to the meter.
        EXPECT_TRUE(second.err.contains("busy")) << second.err.toStdString();
    }
    const int before = run.values();
    ASSERT_TRUE(run.waitFor([&] { return run.values() >= before + 3; }));
    run.process.terminate();
    ASSERT_TRUE(run.waitFor([&] { return run.process.state() == QProcess::NotRunning; }));
    // The lock went with the first client.
    EXPECT_EQ(cli(QStringList{"send", "AB"} + serial()).exitCode, 0);
}

// The remark of the record header: control characters and more than 100
// characters are a usage error, before anything connects.
TEST_F(CliE2e, MeasureRefusesARemarkThatWouldBreakTheHeader) {
    for (const QString& remark : {QString("Lot\t3"), QString("Lot 3\nTime"), QString(101, 'x')}) {
        const CliResult r = cli(
            QStringList{"measure", "--count", "1", "--record", file("r.txt"), "--remark", remark} +
            serial());
        EXPECT_EQ(r.exitCode, 2) << remark.toStdString();
        EXPECT_TRUE(r.err.contains("at most 100 characters")) << r.err.toStdString();
        EXPECT_FALSE(QFile::exists(file("r.txt")));
    }
    EXPECT_EQ(cli(QStringList{"measure", "--count", "1", "--record", file("r.txt"), "--remark",
                              QString(100, 'x')} +
                  serial())
                  .exitCode,
              0);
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
        cli(QStringList{"write-config", file("w.cfg"), "--logger", "yes"} + serial("1"));
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err.count("Error-Message :"), 1) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("The transfer was stopped.")) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("write-config: error 231")) << r.err.toStdString();
}

// A GPIB-Ethernet controller that drops the connection in the middle of a
// transfer and stays away (this seed's first fault): the last line names it
// instead of a bare read or write failure.
TEST_F(CliE2e, ATransferThroughAControllerThatWentAwaySaysSo) {
    startSim({"--chaos", "6:30", "--chaos-link", "gpib", "--chaos-timeout", "1000",
              "--chaos-replug", "600000"});
    const CliResult r = cli(QStringList{"read-config", file("r.cfg")} + gpib("1"));
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains("The transfer was stopped.")) << r.err.toStdString();
    const QRegularExpression named(
        R"(\nread-config: error 23[01]: the GPIB-Ethernet controller at 127\.0\.0\.1:\d+ )"
        R"(closed the connection\n)");
    EXPECT_TRUE(r.err.contains(named)) << r.err.toStdString();
}

TEST_F(CliE2e, BackupStopsWhenTheCableIsPulled) {
    startSim({"--faults", "pull=60"});
    const CliResult r = cli(QStringList{"backup", file("b.bak")} + serial());
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_FALSE(QFile::exists(file("b.bak")));
    EXPECT_TRUE(r.err.contains("Error-Message :")) << r.err.toStdString();
}

// A meter state with 25 values in block 3 (13.12.2013 from 09:30:00.00 UTC,
// 100 ms apart, 1.5 and 1.25 ohms in turn) for the data-logger read-out.
QString LoggerState(const QString& path) {
    QString stores;
    for (int n = 0; n < 33; ++n) stores += QString(n ? "," : "") + R"({"name":"","settings":[]})";
    QString blocks;
    for (int b = 0; b < 32; ++b) {
        QString records;
        for (int i = 0; b == 3 && i < 25; ++i) {
            records += QString(i ? "," : "") +
                       QString(R"([%1,"%2",%3])")
                           .arg(i % 2 ? "1.25" : "1.5", i % 2 ? "1.2500OHM" : "1.5000OHM")
                           .arg(1386927000000.0 + 100.0 * i, 0, 'f', 0);
        }
        blocks += QString(b ? "," : "") +
                  QString(R"({"name":"B%1","size":1250,"filter":0,"xval":2,"ytime":[0,0,0],)"
                          R"("delta":0.001,"records":[%2]})")
                      .arg(b)
                      .arg(records);
    }
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return {};
    f.write(QString(R"({"stores":[%1],"blocks":[%2]})").arg(stores, blocks).toUtf8());
    return path;
}

TEST_F(CliE2e, LoggerReadoutWritesTheRecordsOfABlock) {
    startSim({"--state", LoggerState(file("state.json"))});
    CliResult r = cli(QStringList{"logger-readout", "--block", "3", file("all.txt")} + serial());
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("Read out the data logger")) << r.err.toStdString();
    QFile all(file("all.txt"));
    ASSERT_TRUE(all.open(QIODevice::ReadOnly));
    // The first export type of "export.exp" (tab-separated, "." decimals).
    QStringList lines = QString::fromLatin1(all.readAll()).split("\r\n");
    ASSERT_EQ(lines.size(), 31) << lines.join('|').toStdString();
    EXPECT_TRUE(lines[0].startsWith("halvorn Delvametra Type 7418 : \t "))
        << lines[0].toStdString();
    EXPECT_EQ(lines.mid(1, 4), (QStringList{"Datalogger: \t 3, B3 \t", "Remark : \t  \t", "",
                                            "Count \t Value \t Unit \t Date \t Time \t"}));
    EXPECT_EQ(lines[5], "1 \t 1.5000 \t Ohm \t 13.12.2013 \t 09:30:00:00 \t");
    EXPECT_EQ(lines[29], "25 \t 1.5000 \t Ohm \t 13.12.2013 \t 09:30:02:40 \t");
    EXPECT_EQ(lines[30], "");  // the file ends with a whole line

    // --format picks another layout, --remark fills its remark line.
    r = cli(QStringList{"logger-readout", "--block", "3", "--from", "20", "--to", "25",
                        "--values-only", "--statistics", "--format", "csv_semi.for", "--remark",
                        "Lot 9", "-"} +
            gpib());
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    lines = r.out.split("\r\n");
    ASSERT_EQ(lines.size(), 16) << r.out.toStdString();
    EXPECT_TRUE(lines[0].startsWith("halvorn Delvametra Type 7418 : ; ")) << lines[0].toStdString();
    EXPECT_EQ(lines.mid(1),
              (QStringList{"Datalogger: ; 3, B3 ;", "Statistic : ; Minimum ; 1,2500 Ohm ;",
                           "; Maximum ; 1,5000 Ohm ;", "; Average ; 1,3800 Ohm ;",
                           "; Deviation ; 127,48 mOhm ;", "Remark : ; Lot 9 ;", "",
                           "Count ; Value ; Unit ;", "20 ; 1,2500 ; Ohm ; ", "21 ; 1,5000 ; Ohm ; ",
                           "22 ; 1,2500 ; Ohm ; ", "23 ; 1,5000 ; Ohm ; ", "24 ; 1,2500 ; Ohm ; ",
                           "25 ; 1,5000 ; Ohm ; ", ""}));
    // A format file that is not there: nothing is read.
    r = cli(QStringList{"logger-readout", "--block", "3", "--format", "none.for", "-"} + serial());
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains("Can not open File : none.for")) << r.err.toStdString();
    EXPECT_TRUE(r.out.isEmpty());

    EXPECT_EQ(cli(QStringList{"logger-readout", "--block", "3", "--from", "5", "--to", "4", "-"} +
                  serial())
                  .exitCode,
              2);
    EXPECT_EQ(cli(QStringList{"logger-readout", "-"} + serial()).exitCode, 2);
}

// Numbers past the block's count name no values: a usage error after the
// count is known, nothing written.
TEST_F(CliE2e, LoggerReadoutRefusesARangePastTheBlocksCount) {
    startSim({"--state", LoggerState(file("state.json"))});
    struct Row {
        QStringList args;
        int exitCode;
    };
    const Row rows[] = {
        {{"--block", "3", "--from", "23", "--to", "26"}, 2},
        {{"--block", "3", "--from", "26", "--to", "30"}, 2},
        {{"--block", "4", "--from", "1", "--to", "1"}, 2},  // an empty block
        {{"--block", "3", "--from", "23", "--to", "25"}, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.args.join(' ').toStdString());
        const CliResult r = cli(QStringList{"logger-readout"} + row.args +
                                QStringList{"--values-only", "-"} + serial());
        EXPECT_EQ(r.exitCode, row.exitCode) << r.err.toStdString();
        if (row.exitCode == 0) {
            EXPECT_TRUE(r.out.contains("25 \t 1.5000 \t Ohm")) << r.out.toStdString();
        } else {
            EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
            EXPECT_TRUE(r.err.contains("holds")) << r.err.toStdString();
        }
    }
}

TEST_F(CliE2e, LoggerReadoutCountsTheValuesTheMeterDidNotSend) {
    // Identification, count and two chunks are answered; then the meter falls silent.
    startSim({"--state", LoggerState(file("state.json")), "--faults", "drop=4"});
    const CliResult r = cli(QStringList{"logger-readout", "--block", "3", file("part.txt"),
                                        "--serial", ptyPath, "--timeout", "0.2"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains("11 of 25 values could not be read.")) << r.err.toStdString();
    QFile part(file("part.txt"));
    ASSERT_TRUE(part.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromLatin1(part.readAll()).split("\r\n");
    ASSERT_EQ(lines.size(), 31);
    EXPECT_EQ(lines[18], "14 \t 1.2500 \t Ohm \t 13.12.2013 \t 09:30:01:30 \t");
    EXPECT_EQ(lines[19], "15 \t  \t  \t  \t  \t");
    EXPECT_EQ(lines[29], "25 \t  \t  \t  \t  \t");
}

}  // namespace
