// The command-line tool as a script would use it: exit codes, stdout and
// stderr, against meter-sim on a pseudo-terminal and through its GPIB-Ethernet
// controller on loopback.
#include <QByteArray>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <functional>

#include <gtest/gtest.h>

#include <sys/stat.h>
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

// A file with a field the meter would not take is refused whole before the
// first command (nothing of it reaches the meter, exit 1, the field named):
// a value that breaks the model's rules, a 0 the model keeps before the first
// read-all, a text that fills its field without an end.
TEST_F(CliE2e, ConfigurationFilesWithBadFieldsSendNothing) {
    ASSERT_EQ(cli(QStringList{"send", "sens:aver:coun 7"} + serial()).exitCode, 0);
    ASSERT_EQ(cli(QStringList{"read-config", file("good.cfg")} + serial()).exitCode, 0);
    QFile good(file("good.cfg"));
    ASSERT_TRUE(good.open(QIODevice::ReadOnly));
    const QByteArray image = good.readAll();
    good.close();
    ASSERT_EQ(cli(QStringList{"send", "sens:aver:coun 3"} + serial()).exitCode, 0);
    struct Row {
        int offset;
        QByteArray bytes;
        const char* field;
    };
    const auto le32 = [](qint32 value) {
        QByteArray bytes(4, '\0');
        for (int i = 0; i < 4; ++i) bytes[i] = static_cast<char>((value >> (8 * i)) & 0xFF);
        return bytes;
    };
    // Offsets: logger record at 188 (filterXval at 132, block names at 908),
    // limits at 2444 (count at 12), printer at 2596 (label at 24), stores at
    // 2828 (names from 4).
    const Row rows[] = {
        {188 + 132 + 5 * 4, le32(0), "logger.filterXval[5] = 0"},
        {2444 + 12, le32(3), "limits.limitCount = 3"},
        {2596 + 24, QByteArray("TWELVE_BYTES"), "printer.labelText (11 characters"},
        {188 + 908 + 30 * 2, QByteArray("B\x01\0", 3),
         "logger.blockName[2] (holds the character 0x01"},
        {2828 + 4 + 30 * 3, QByteArray(30, 'S'), "stores.storeName[3] (29 characters"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.field);
        QByteArray bytes = image;
        bytes.replace(row.offset, row.bytes.size(), row.bytes);
        QFile out(file("bad.cfg"));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
        out.close();
        const CliResult r =
            cli(QStringList{"write-config", file("bad.cfg"), "--logger", "yes"} + serial());
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.err.count("Error-Message :"), 1) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QString("holds a value the meter cannot take: ") + row.field))
            << r.err.toStdString();
        EXPECT_EQ(cli(QStringList{"query", "sens:aver:coun?"} + serial()).out.trimmed().toInt(), 3);
    }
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
    // The loss is said before the first attempt to get the meter back,
    // whichever exchange met it (a fetch, or the restart of a value).
    const qsizetype lostSaid = run.err.indexOf("measure: Link to the meter lost at");
    ASSERT_GE(lostSaid, 0) << run.err.toStdString();
    EXPECT_LT(lostSaid, run.err.indexOf("measure: attempt 1 at")) << run.err.toStdString();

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

// A meter state with 25 values (or as many as told) in block 3 (13.12.2013
// from 09:30:00.00 UTC, 100 ms apart, 1.5 and 1.25 ohms in turn) for the
// data-logger read-out.
QString LoggerState(const QString& path, int values = 25) {
    QString stores;
    for (int n = 0; n < 33; ++n) stores += QString(n ? "," : "") + R"({"name":"","settings":[]})";
    QString blocks;
    for (int b = 0; b < 32; ++b) {
        QString records;
        for (int i = 0; b == 3 && i < values; ++i) {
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
    // The values read only, their count below the block line.
    ASSERT_EQ(lines.size(), 6 + 14 + 1);
    EXPECT_EQ(lines[2], "Values read: \t 14 of 25 \t");
    EXPECT_EQ(lines[19], "14 \t 1.2500 \t Ohm \t 13.12.2013 \t 09:30:01:30 \t");
    EXPECT_EQ(lines[20], "");
}

// The tool run by sh in the test's folder, so a line can redirect standard
// output; the serial options follow the script.
CliResult Shell(const QString& data, const QString& folder, const QString& pty,
                const QString& script) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DLV7418_DATA_DIR", data);
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(folder);
    p.start("/bin/sh",
            {"-c", "exec \"$0\" " + script + " --serial \"$1\" --timeout 5", CLI_PATH, pty});
    p.waitForFinished(120000);
    return CliResult{p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()),
                     QString::fromUtf8(p.readAllStandardError())};
}

// Output to a device that refuses every write (the disk is full): each
// command says why on stderr and exits 1, whether the data go to a named
// file or to standard output; the device stays a device.
TEST_F(CliE2e, OutputThatRefusesWritesEndsWithExitOneAndTheReason) {
    if (!std::filesystem::is_character_file("/dev/full")) GTEST_SKIP() << "no /dev/full";
    startSim({"--state", LoggerState(file("state.json"))});
    ASSERT_EQ(cli(QStringList{"send", "init:cont on"} + serial()).exitCode, 0);
    const std::pair<QString, QString> rows[] = {
        {"read-config /dev/full", "Can not write File : /dev/full (No space left on device)"},
        {"read-config - >/dev/full", "read-config: cannot write to standard output (No space"},
        {"identify >/dev/full", "cannot write to standard output (No space left on device)"},
        {"measure --count 3 >/dev/full", "measure: cannot write to standard output (No space"},
        {"measure --count 3 --record /dev/full",
         "Can not write File : /dev/full (No space left on device)"},
        {"logger-readout --block 3 /dev/full",
         "logger-readout: cannot write /dev/full (No space left on device)"},
        {"logger-readout --block 3 - >/dev/full",
         "logger-readout: cannot write to standard output (No space"},
    };
    for (const auto& [script, says] : rows) {
        SCOPED_TRACE(script.toStdString());
        const CliResult r = Shell(dir.path() + "/data", dir.path(), ptyPath, script);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_TRUE(r.err.contains(says)) << r.err.toStdString();
        EXPECT_TRUE(std::filesystem::is_character_file("/dev/full"));
    }
}

// A FIFO or a device named as the file to send is refused at once: nothing
// waits for a writer, nothing is sent.
TEST_F(CliE2e, AnInputThatIsNoRegularFileIsRefusedAtOnce) {
    ASSERT_EQ(::mkfifo(file("f.cfg").toLocal8Bit().constData(), 0600), 0);
    ASSERT_EQ(::mkfifo(file("f.bak").toLocal8Bit().constData(), 0600), 0);
    const std::pair<QStringList, QString> rows[] = {
        {{"write-config", file("f.cfg")}, "it is a FIFO"},
        {{"restore", file("f.bak")}, "it is a FIFO"},
        {{"write-config", "/dev/zero"}, "it is a character device"},
    };
    for (const auto& [args, says] : rows) {
        SCOPED_TRACE(args.join(' ').toStdString());
        QElapsedTimer took;
        took.start();
        const CliResult r = cli(args + serial());
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_TRUE(r.err.contains("is no regular file: " + says)) << r.err.toStdString();
        EXPECT_LT(took.elapsed(), 30000);
    }
}

// SIGTERM and SIGHUP stop a long command as Ctrl-C does: between two
// commands, with the message of a cancelled transfer and the signal named,
// exit 1, no file and no temporary beside it.
TEST_F(CliE2e, SigtermAndSighupStopALongCommandLikeCtrlC) {
    QDir().mkpath(file("out"));
    const std::pair<int, const char*> stops[] = {{SIGTERM, "SIGTERM"}, {SIGHUP, "SIGHUP"}};
    for (const auto& [number, name] : stops) {
        SCOPED_TRACE(name);
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DLV7418_DATA_DIR", dir.path() + "/data");
        p.setProcessEnvironment(env);
        p.setReadChannel(QProcess::StandardError);
        p.start(CLI_PATH, QStringList{"backup", file("out/b.bak")} + serial());
        ASSERT_TRUE(p.waitForStarted(5000));
        QByteArray err;
        while (!err.contains("Load Configuration Nr. 1 [") && p.waitForReadyRead(30000))
            err += p.readAllStandardError();
        ASSERT_TRUE(err.contains("Load Configuration Nr. 1 [")) << err.toStdString();
        ::kill(static_cast<pid_t>(p.processId()), number);
        ASSERT_TRUE(p.waitForFinished(30000));
        err += p.readAllStandardError();
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p.exitCode(), 1);
        EXPECT_EQ(err.count("Message : Transfer cancelled at Store Number"), 1)
            << err.toStdString();
        EXPECT_TRUE(err.contains(QByteArray("backup: stopped by ") + name)) << err.toStdString();
        EXPECT_TRUE(QDir(file("out")).entryList(QDir::Files | QDir::Hidden).isEmpty());
        // The meter was left between two commands.
        EXPECT_EQ(cli(QStringList{"query", "*IDN?"} + serial()).exitCode, 0);
    }
}

// A read-out stopped by Ctrl-C leaves an earlier export as it was, unless
// the values read so far are asked for (--partial); either way exit 1.
TEST_F(CliE2e, AStoppedReadOutReplacesAnExportOnlyWhenAskedTo) {
    // Paced, so the read-out of 1250 values lasts long enough to be stopped.
    startSim({"--state", LoggerState(file("state.json"), 1250), "--baud", "9600"});
    for (const bool partial : {false, true}) {
        SCOPED_TRACE(partial ? "--partial" : "without --partial");
        QFile earlier(file("block3.txt"));
        ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
        earlier.write("earlier");
        earlier.close();
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DLV7418_DATA_DIR", dir.path() + "/data");
        p.setProcessEnvironment(env);
        p.setReadChannel(QProcess::StandardError);
        p.start(CLI_PATH, QStringList{"logger-readout", "--block", "3", file("block3.txt")} +
                              (partial ? QStringList{"--partial"} : QStringList{}) + serial());
        ASSERT_TRUE(p.waitForStarted(5000));
        QByteArray err;
        while (!err.contains("Read out the data logger [") && p.waitForReadyRead(30000))
            err += p.readAllStandardError();
        ASSERT_TRUE(err.contains("Read out the data logger [")) << err.toStdString();
        ::kill(static_cast<pid_t>(p.processId()), SIGINT);
        ASSERT_TRUE(p.waitForFinished(60000));
        err += p.readAllStandardError();
        EXPECT_EQ(p.exitCode(), 1);
        EXPECT_TRUE(err.contains("The read-out was cancelled.")) << err.toStdString();
        QFile now(file("block3.txt"));
        ASSERT_TRUE(now.open(QIODevice::ReadOnly));
        const QByteArray bytes = now.readAll();
        if (partial) {
            EXPECT_TRUE(bytes.startsWith("halvorn Delvametra Type 7418 : "))
                << bytes.left(80).toStdString();
            // The values read only, their count below the block line.
            const QRegularExpressionMatch m =
                QRegularExpression("\r\nValues read: . (\\d+) of 1250 .\r\n")
                    .match(QString::fromLatin1(bytes));
            ASSERT_TRUE(m.hasMatch()) << bytes.left(200).toStdString();
            const int read = m.captured(1).toInt();
            EXPECT_LT(read, 1250);
            EXPECT_EQ(bytes.count("\r\n"), 6 + read);
        } else {
            EXPECT_EQ(bytes, "earlier");
            EXPECT_TRUE(err.contains("nothing was written")) << err.toStdString();
        }
    }
}

// "-" is standard output for measure --record too: the record file's lines
// take the place of the value lines, and no file named "-" appears.
TEST_F(CliE2e, MeasureRecordsToStandardOutputForADash) {
    ASSERT_EQ(cli(QStringList{"send", "init:cont on"} + serial()).exitCode, 0);
    const CliResult r = Shell(dir.path() + "/data", dir.path(), ptyPath,
                              "measure --count 2 --record - --format csv_semi.for");
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QStringList lines = r.out.split("\r\n");
    ASSERT_EQ(lines.size(), 4 + 2 + 1) << r.out.toStdString();
    EXPECT_TRUE(lines[0].startsWith("halvorn Delvametra Type 7418 : ; ")) << lines[0].toStdString();
    const QRegularExpression value(R"(^\d\d:\d\d:\d\d ; 1,2345 ; Ohm ;  ;$)");
    EXPECT_TRUE(value.match(lines[4]).hasMatch()) << lines[4].toStdString();
    EXPECT_TRUE(value.match(lines[5]).hasMatch()) << lines[5].toStdString();
    EXPECT_FALSE(QFile::exists(file("-")));
}

// meter-sim: random faults on both sides at once, and a --link another
// simulator serves is refused instead of taken over.
TEST_F(CliE2e, SimulatorChaosOnBothLinksAndALinkInUse) {
    QProcess chaos;
    chaos.start(METER_SIM_PATH, {"--chaos", "3", "--chaos-link", "both", "--prologix", "0"});
    ASSERT_TRUE(chaos.waitForReadyRead(5000));
    chaos.terminate();
    ASSERT_TRUE(chaos.waitForFinished(10000));
    EXPECT_EQ(chaos.exitCode(), 0);
    const QString said = QString::fromUtf8(chaos.readAllStandardError());
    EXPECT_TRUE(said.contains("faults injected (rs232): ")) << said.toStdString();
    EXPECT_TRUE(said.contains("faults injected (gpib): ")) << said.toStdString();

    const QString link = file("meter-link");
    startSim({"--link", link});
    QProcess second;
    second.start(METER_SIM_PATH, {"--link", link});
    ASSERT_TRUE(second.waitForFinished(10000));
    EXPECT_EQ(second.exitCode(), 2);
    EXPECT_TRUE(QString::fromUtf8(second.readAllStandardError()).contains("is in use"));
    EXPECT_EQ(QFileInfo(link).symLinkTarget(), ptyPath);  // still the first one's
    EXPECT_EQ(cli({"identify", "--serial", link, "--timeout", "5"}).exitCode, 0);
}

}  // namespace
