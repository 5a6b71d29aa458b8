// meter-sim: the simulated meter on a pseudo-terminal (RS-232) and, on
// request, behind a GPIB-Ethernet controller on a loopback TCP port.

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QSaveFile>
#include <cstdio>
#include <memory>

#include "metersim/gpib_device.h"
#include "metersim/meter.h"
#include "metersim/rs232_link.h"
#include "prologix_server.h"
#include "pty_frontend.h"
#include "wire_log.h"

using namespace metersim;

namespace {

// The self-pipe between the signal handlers and the main loop: onSignal writes to end 1 and the
// loop polls end 0. Both ends stay -1 until pipe2 creates them, non-blocking and closed on exec.
int signalPipe[2] = {-1, -1};

// Seconds a stop may take (the state file written, the front ends closed)
// before the simulator ends without finishing it.
constexpr unsigned STOP_GRACE_SECONDS = 5;

// What the simulator says when the grace is over, formed before any stop
// (a signal handler formats nothing).
char overdueText[96];
// Stays 0 if snprintf fails, in which case the overdue handler writes nothing but still ends the
// program.
std::size_t overdueLength = 0;

// Past the grace of a stop: whatever held the simulator up, it ends now
// (said on stderr), so a stuck simulator never outlives its stop and keeps a
// core busy.
void onStopOverdue(int) {
    // Only write and _exit are called, since both may be called from a signal handler. _exit skips
    // stdio flushing and exit handlers, so neither the state file nor the pending served lines are
    // written. The exit status is 1.
    ssize_t ignored = ::write(STDERR_FILENO, overdueText, overdueLength);
    (void)ignored;
    ::_exit(1);
}

// The signal's number goes through the pipe to the main loop; a stop is also
// flagged for the loops that serve a client, and bounded in time.
void onSignal(int number) {
    // Only the first SIGINT or SIGTERM sets the alarm. A second Ctrl-C therefore does not restart
    // the five-second countdown and cannot put off the forced end.
    if (number == SIGINT || number == SIGTERM) {
        static volatile sig_atomic_t armed = 0;
        if (armed == 0) {
            armed = 1;
            ::alarm(STOP_GRACE_SECONDS);
        }
        app::requestStop();
    }
    // Signal numbers fit in one byte. The main loop treats SIGUSR1 and SIGUSR2 bytes as cable
    // events and every other byte as a stop.
    char b = static_cast<char>(number);
    ssize_t ignored = ::write(signalPipe[1], &b, 1);
    (void)ignored;
}

// The parsed command line. prologixPort -1 means no GPIB server, address -1 means the meter
// answers at every address, baud 0 means unpaced, and an empty path turns its feature off.
struct Settings {
    MeterOptions meter;
    LinkFaults faults;
    Chaos chaos;
    bool chaosOnRs232 = true;  // --chaos-link rs232 or both
    bool chaosOnGpib = false;  // --chaos-link gpib or both
    QString servedPath;
    int baud = 0;
    bool strictBaud = false;
    int latencyMs = 0;
    int prologixPort = -1;
    int address = -1;
    bool pty = true;
    QString linkPath;
    QString logPath;
    QString statePath;
};

// Every bad option ends here with status 2, the same status main returns when a --link is in use.
[[noreturn]] void fail(const QString& text) {
    std::fprintf(stderr, "meter-sim: %s\n", qPrintable(text));
    std::exit(2);
}

double realOption(const QCommandLineParser& p, const QString& name) {
    bool ok = false;
    double v = p.value(name).toDouble(&ok);
    if (!ok) fail(QStringLiteral("--%1 wants a number").arg(name));
    return v;
}

// Both bounds are inclusive, so --baud 1000001 fails with "from 0 to 1000000". An option with no
// default that is not set reads as empty, fails here, and is therefore only asked for after isSet.
long long intOption(const QCommandLineParser& p, const QString& name, long long lo, long long hi) {
    bool ok = false;
    long long v = p.value(name).toLongLong(&ok);
    if (!ok || v < lo || v > hi)
        fail(QStringLiteral("--%1 wants a whole number from %2 to %3").arg(name).arg(lo).arg(hi));
    return v;
}

// Checks that involve two options come after both are read: --strict-baud after --baud, and
// --no-pty after --prologix.
Settings parse(QCoreApplication& app) {
    QCommandLineParser p;
    p.setApplicationDescription(
        "The simulated Delvametra 7418 four-wire resistance meter.\n\n"
        "RS-232 is served on a pseudo-terminal whose path is printed first (\"pty: /dev/pts/N\").\n"
        "GPIB is served through a GPIB-Ethernet controller on 127.0.0.1 with --prologix.\n"
        "Stops cleanly on SIGINT and SIGTERM. SIGUSR1 pulls the cable: the meter falls silent on\n"
        "the pseudo-terminal (which stays), the controller drops its connections and stops\n"
        "listening. SIGUSR2 plugs it in again: the meter answers, the controller listens again\n"
        "on its port.");
    p.addHelpOption();
    p.addVersionOption();
    p.addOptions({
        {"firmware",
         "Firmware generation: older (dd,mm,yy dates, no total memory query) or extended.",
         "older|extended", "extended"},
        {"firmware-date",
         "Firmware date in the identification as MMYY (default 1196 older, 0905 extended).",
         "mmyy"},
        {"seed", "Seed of the reading noise.", "n", "1"},
        {"resistance", "Nominal resistance under test in ohms.", "ohms", "1.2345"},
        {"noise", "Standard deviation of each reading in ohms.", "ohms", "0.00001"},
        {"drift", "Drift of the resistance in ohms per second.", "ohms", "0"},
        {"sequence", "Scripted readings served in turn, e.g. \"1.5,1.6,>>>,open,fault:08\".",
         "list"},
        {"fault", "A persistent resistance status fault, bits in hexadecimal (40: open leads).",
         "hex"},
        {"meas-time", "Milliseconds per measured value (default: from the integration time).",
         "ms"},
        {"fetch",
         "What \"FE?\" answers after the newest value was fetched: newest (that value again "
         "until the next is complete) or once (nothing to send: EOT over RS-232).",
         "newest|once", "newest"},
        {"baud", "Pace every RS-232 byte at 10 bits per byte at this rate (0: unpaced).", "rate",
         "0"},
        {"strict-baud",
         "Understand only a client whose line is set to the --baud rate; bytes at another "
         "rate go unanswered, as on a real line."},
        {"latency-ms",
         "Hold each answer's bytes back as a USB-serial adapter's latency timer does: until "
         "MS milliseconds passed since the first of them came in, or 62 of them wait "
         "(0: at once).",
         "ms", "0"},
        {"faults",
         "Link faults: nak=N,eot=N,silence=N,garbage=N,cut=N,drop=N (after N frames),"
         "pull=N (pull the cable after N frames), nak-on=COMMAND (RS-232: every frame of "
         "that command, e.g. FE?, answered with NAK).",
         "spec"},
        {"chaos",
         "Random link faults from SEED, about one per RATE frames or messages (default 50). "
         "RS-232: NAK, missing acknowledge, late reply, cut reply, junk bytes, a dropped byte, a "
         "stall past the timeout, a pulled cable that comes back. GPIB-Ethernet: a reply cut "
         "without END, a late reply, a stall past the timeout, a lost service request, a dropped "
         "connection that comes back. The counts are printed on exit.",
         "seed[:rate]"},
        {"chaos-link",
         "The side --chaos strikes: rs232 (the pseudo-terminal), gpib (the GPIB-Ethernet "
         "controller) or both (each side its own draws from the one seed); a side not named "
         "stays fault-free.",
         "rs232|gpib|both", "rs232"},
        {"chaos-timeout",
         "The client's timeout in milliseconds that late replies and stalls aim at.", "ms", "2000"},
        {"chaos-replug", "Milliseconds a cable pulled by --chaos stays out.", "ms", "3000"},
        {"served",
         "Append to FILE every measured value a fetch delivered and every logger record a "
         "read-out delivered (RS-232: acknowledged; GPIB: read whole), one line each.",
         "file"},
        {"link", "Also make a symbolic link PATH to the pseudo-terminal.", "path"},
        {"no-pty", "Serve no pseudo-terminal (GPIB only)."},
        {"prologix", "Serve GPIB through a controller on 127.0.0.1:PORT (0: any free port).",
         "port"},
        {"address", "The meter's GPIB primary address (default: answer at every address).", "n"},
        {"log", "Append a wire log with time stamps to FILE.", "file"},
        {"state", "Keep stored setups, their names and the logger contents in FILE across runs.",
         "file"},
        {"logger-memory", "Total logger memory in values (default 20000 older, 40000 extended).",
         "n"},
        {"input-register", "The four digital inputs (0..15).", "n", "0"},
        {"ambient", "Temperature at the PT100 sensor in degrees Celsius.", "celsius", "23"},
        {"voltage-input", "Volts at the temperature voltage input.", "volts", "2.3"},
        {"current-input", "Milliamperes at the temperature current input.", "mA", "8.6"},
    });
    // process handles --help, --version and unknown options itself and ends the program for them.
    p.process(app);
    if (!p.positionalArguments().isEmpty())
        fail("unexpected argument " + p.positionalArguments().first());

    Settings s;
    // The name is compared in lower case, so "Extended" is accepted too.
    QString fw = p.value("firmware").toLower();
    if (fw == "older")
        s.meter.firmware = Firmware::Older;
    else if (fw == "extended")
        s.meter.firmware = Firmware::Extended;
    else
        fail("--firmware is older or extended");
    if (p.isSet("firmware-date")) {
        QString d = p.value("firmware-date");
        // Only the form is checked: "0905" passes, while "905" and "09-5" fail. The digits are not
        // checked as a month and a year.
        bool digits = d.size() == 4;
        for (QChar ch : d) digits = digits && ch.isDigit();
        if (!digits) fail("--firmware-date wants four digits MMYY");
        s.meter.firmwareDate = d.toStdString();
    }
    // The upper bound keeps the value within a signed long long before it becomes unsigned.
    s.meter.seed = static_cast<std::uint64_t>(intOption(p, "seed", 0, 0x7FFFFFFFFFFFFFFFLL));
    s.meter.resistance.nominalOhms = realOption(p, "resistance");
    s.meter.resistance.noiseOhms = realOption(p, "noise");
    s.meter.resistance.driftOhmsPerSecond = realOption(p, "drift");
    if (s.meter.resistance.noiseOhms < 0) fail("--noise must not be negative");
    if (p.isSet("sequence")) {
        bool ok = false;
        s.meter.resistance.sequence = parseSampleList(p.value("sequence").toStdString(), &ok);
        if (!ok) fail("--sequence: " + p.value("sequence"));
    }
    if (p.isSet("fault")) {
        bool ok = false;
        // The text is read as hexadecimal: "40" gives 0x40 (open leads), and "100" is over 0xFF
        // and is rejected.
        uint v = p.value("fault").toUInt(&ok, 16);
        if (!ok || v > 0xFF) fail("--fault wants two hexadecimal digits");
        s.meter.resistance.faultBits = static_cast<std::uint8_t>(v);
    }
    if (p.isSet("meas-time"))
        s.meter.measurementTimeMs = static_cast<int>(intOption(p, "meas-time", 0, 3600000));
    const QString fetch = p.value("fetch").toLower();
    if (fetch != "newest" && fetch != "once") fail("--fetch is newest or once");
    s.meter.fetch = fetch == "once" ? FetchMode::Once : FetchMode::Newest;
    s.baud = static_cast<int>(intOption(p, "baud", 0, 1000000));
    s.strictBaud = p.isSet("strict-baud");
    // A strict line needs a rate to compare the client's rate against.
    if (s.strictBaud && s.baud == 0) fail("--strict-baud wants --baud");
    s.latencyMs = static_cast<int>(intOption(p, "latency-ms", 0, 1000));
    // The same link faults go to both the RS-232 link and the GPIB device further down.
    if (p.isSet("faults") && !parseLinkFaults(p.value("faults").toStdString().c_str(), s.faults)) {
        fail("--faults: " + p.value("faults"));
    }
    if (p.isSet("chaos") && !parseChaos(p.value("chaos").toStdString().c_str(), s.chaos))
        fail("--chaos wants SEED or SEED:RATE (RATE from 2): " + p.value("chaos"));
    const QString chaosLink = p.value("chaos-link").toLower();
    if (chaosLink != "rs232" && chaosLink != "gpib" && chaosLink != "both")
        fail("--chaos-link is rs232, gpib or both");
    // "both" sets both flags, "rs232" only the first, and "gpib" only the second.
    s.chaosOnRs232 = chaosLink != "gpib";
    s.chaosOnGpib = chaosLink != "rs232";
    // A timeout of at least 1 ms, while a replug time of 0 puts a pulled cable back on the next
    // pass of the loop.
    s.chaos.timeoutMs = static_cast<int>(intOption(p, "chaos-timeout", 1, 3600000));
    s.chaos.replugMs = static_cast<int>(intOption(p, "chaos-replug", 0, 3600000));
    s.servedPath = p.value("served");
    s.pty = !p.isSet("no-pty");
    s.linkPath = p.value("link");
    if (p.isSet("prologix")) s.prologixPort = static_cast<int>(intOption(p, "prologix", 0, 65535));
    if (p.isSet("address")) s.address = static_cast<int>(intOption(p, "address", 0, 30));
    // At least one front end must be served.
    if (!s.pty && s.prologixPort < 0) fail("--no-pty without --prologix leaves nothing to serve");
    s.logPath = p.value("log");
    s.statePath = p.value("state");
    // When the option is not set, the logger memory is left as MeterOptions holds it.
    if (p.isSet("logger-memory"))
        s.meter.loggerMemory = static_cast<int>(intOption(p, "logger-memory", 1, 640000));
    s.meter.inputRegister = static_cast<int>(intOption(p, "input-register", 0, 15));
    s.meter.ambientCelsius = realOption(p, "ambient");
    s.meter.voltageInput = realOption(p, "voltage-input");
    s.meter.currentInputMa = realOption(p, "current-input");
    return s;
}

// One line per served value: "FE <n> <meter ms> <value>" or
// "LOG <block> <memory> <value>[ <date> <time>]"; a note on a spoilt reply
// as "# <note>".
void writeServed(std::FILE* file, const std::vector<ServedValue>& served) {
    // Nothing is done without a --served file or when nothing was served since the last call.
    if (file == nullptr || served.empty()) return;
    for (const ServedValue& v : served) {
        if (!v.note.empty()) {
            std::fprintf(file, "# %s\n", v.note.c_str());
        } else if (v.fetch) {
            std::fprintf(file, "FE %ld %lld %s\n", v.sequence, static_cast<long long>(v.meterMs),
                         v.value.c_str());
        } else if (v.date.empty()) {
            std::fprintf(file, "LOG %d %d %s\n", v.block, v.memory, v.value.c_str());
        } else {
            std::fprintf(file, "LOG %d %d %s %s %s\n", v.block, v.memory, v.value.c_str(),
                         v.date.c_str(), v.time.c_str());
        }
    }
    // Each batch is flushed at once, so a reader sees the lines promptly and a forced end through
    // _exit loses none of them.
    std::fflush(file);
}

// A --link path that leads to a live pseudo-terminal is another simulator's:
// taking it over would cut that one's clients off, and removing it at the
// end would leave that one unreachable by it. A link that leads nowhere is
// a leftover of a simulator that did not end cleanly and is taken over.
bool linkFree(const QString& path) {
    // An empty path means --link was not given.
    if (path.isEmpty()) return true;
    const QByteArray name = QFile::encodeName(path);
    struct stat link {};
    struct stat target {};
    // A failed lstat means the link is absent, a path that is not a link is left for the front end
    // to report, and a failed stat means a dangling link. Only a link that resolves counts as in
    // use.
    if (::lstat(name.constData(), &link) != 0 || !S_ISLNK(link.st_mode) ||
        ::stat(name.constData(), &target) != 0) {
        return true;  // absent, a leftover, or not a link (the front end says so)
    }
    // readlink does not add a terminator. The zeroed buffer, read into with one byte to spare,
    // ends the text anyway.
    char to[4096] = {};
    const ssize_t length = ::readlink(name.constData(), to, sizeof to - 1);
    std::fprintf(stderr,
                 "meter-sim: --link %s is in use: it leads to %s, which another simulator "
                 "serves; remove the link if none does\n",
                 qPrintable(path), length > 0 ? to : "a pseudo-terminal");
    return false;
}

// QSaveFile writes to a temporary file and replaces the state file only when commit succeeds, so a
// failed save leaves the previous state file whole.
bool saveState(const Meter& meter, const QString& path) {
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return false;
    std::string text = meter.saveState();
    f.write(text.data(), static_cast<qint64>(text.size()));
    return f.commit();
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName("meter-sim");
    QCoreApplication::setApplicationVersion("1.0");
    Settings s = parse(app);

    Meter meter(s.meter);
    // A state file that does not exist yet counts as a first run and is written at the end. One
    // that exists but cannot be read or loaded stops the start.
    if (!s.statePath.isEmpty() && QFile::exists(s.statePath)) {
        QFile f(s.statePath);
        if (!f.open(QIODevice::ReadOnly) || !meter.loadState(f.readAll().toStdString())) {
            fail("cannot use the state file " + s.statePath);
        }
    }
    app::WireLog log;
    if (!s.logPath.isEmpty() && !log.open(s.logPath.toStdString()))
        fail("cannot open " + s.logPath);

    // Both links serve the one meter, and both draw from the same seed as the reading noise.
    Rs232Link link(meter, s.meter.seed);
    GpibDevice gpib(meter, s.meter.seed);
    link.faults() = s.faults;
    if (s.chaosOnGpib) static_cast<ChaosDice&>(gpib.chaos()) = s.chaos;
    if (s.chaosOnRs232) link.chaos() = s.chaos;
    std::FILE* served = nullptr;
    if (!s.servedPath.isEmpty()) {
        // The file is opened for appending, so runs add to one file.
        served = std::fopen(s.servedPath.toLocal8Bit().constData(), "a");
        if (served == nullptr) fail("cannot open " + s.servedPath);
    }
    gpib.faults() = s.faults;

    // The pipe exists before any handler is installed, so onSignal never writes to -1.
    if (pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) fail("pipe");
    struct sigaction sa {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGUSR1, &sa, nullptr);
    sigaction(SIGUSR2, &sa, nullptr);
    // The overdue text is formed now because a signal handler may not format.
    const int formed = std::snprintf(overdueText, sizeof overdueText,
                                     "meter-sim: the stop took longer than %u s; ending now\n",
                                     STOP_GRACE_SECONDS);
    overdueLength = formed > 0 ? static_cast<std::size_t>(formed) : 0;
    struct sigaction overdue {};
    overdue.sa_handler = onStopOverdue;
    sigemptyset(&overdue.sa_mask);
    sigaction(SIGALRM, &overdue, nullptr);
    // Writing to a closed client connection then returns an error instead of ending the simulator.
    signal(SIGPIPE, SIG_IGN);

    std::vector<app::FrontEnd*> frontEnds;
    std::unique_ptr<app::PtyFrontEnd> pty;
    // The link is checked before a pseudo-terminal is opened, so a link in use leaves nothing
    // behind.
    if (s.pty && !linkFree(s.linkPath)) return 2;
    if (s.pty) {
        pty = std::make_unique<app::PtyFrontEnd>(link, log, s.baud);
        pty->setStrictBaud(s.strictBaud);
        pty->setLatencyMs(s.latencyMs);
        if (!pty->open(s.linkPath.toStdString())) return 1;
        std::printf("pty: %s\n", pty->slavePath().c_str());
        frontEnds.push_back(pty.get());
    }
    std::unique_ptr<app::PrologixServer> server;
    if (s.prologixPort >= 0) {
        server = std::make_unique<app::PrologixServer>(gpib, meter, log, s.address);
        if (!server->listen(s.prologixPort)) return 1;
        std::printf("prologix: 127.0.0.1:%d\n", server->port());
        frontEnds.push_back(server.get());
    }
    // When stdout is a pipe it is fully buffered. Flushing here lets a parent read the "pty:" and
    // "prologix:" lines now rather than at exit.
    std::fflush(stdout);

    long long lastTick = app::monotonicUs();
    long long replugAtUs = -1;  // a cable pulled by --chaos comes back then
    bool running = true;
    while (running) {
        std::vector<pollfd> fds;
        // Entry 0 is always the signal pipe and the front ends append after it, which is why
        // dispatch below starts at 1.
        fds.push_back(pollfd{signalPipe[0], POLLIN, 0});
        for (app::FrontEnd* f : frontEnds) f->watch(fds);
        // The 100 ms timeout lets the loop reach the tick below even when no descriptor is ready.
        int n = ::poll(fds.data(), fds.size(), 100);
        // EINTR only means that a signal came during poll; its byte waits in the pipe and is
        // handled in this pass.
        if (n < 0 && errno != EINTR) break;
        if (fds[0].revents) {
            char arrived[16];
            // Several signals can be waiting, and up to 16 of them are read in one go without
            // blocking.
            const ssize_t got = ::read(signalPipe[0], arrived, sizeof arrived);
            for (ssize_t i = 0; i < got; ++i) {
                if (arrived[i] == SIGUSR1) {
                    std::fprintf(stderr, "meter-sim: cable pulled\n");
                    for (app::FrontEnd* f : frontEnds) f->pull();
                } else if (arrived[i] == SIGUSR2) {
                    std::fprintf(stderr, "meter-sim: cable plugged in again\n");
                    for (app::FrontEnd* f : frontEnds) f->plugIn();
                } else {
                    // A stop still lets the rest of the bytes and the end of this pass run.
                    running = false;
                }
            }
        }
        // Every ready descriptor is offered to every front end, and each acts only on its own.
        // After a stop, nothing more is dispatched.
        for (std::size_t i = 1; i < fds.size() && running; ++i) {
            if (fds[i].revents == 0) continue;
            for (app::FrontEnd* f : frontEnds) f->ready(fds[i]);
        }
        // After the answers are out: what was served goes to the side file,
        // and a cable pulled by a random fault is pulled the way SIGUSR1 does.
        writeServed(served, link.takeServed());
        writeServed(served, gpib.takeServed());
        // Only the RS-232 link's chaos asks for a pull, but every front end, GPIB included, is
        // pulled. A second pull before the replug moves the replug later.
        if (link.takePullRequest()) {
            std::fprintf(stderr, "meter-sim: cable pulled (random fault)\n");
            for (app::FrontEnd* f : frontEnds) f->pull();
            replugAtUs = app::monotonicUs() + static_cast<long long>(s.chaos.replugMs) * 1000;
        }
        if (replugAtUs >= 0 && app::monotonicUs() >= replugAtUs) {
            replugAtUs = -1;
            std::fprintf(stderr, "meter-sim: cable plugged in again (random fault)\n");
            for (app::FrontEnd* f : frontEnds) f->plugIn();
        }
        long long now = app::monotonicUs();
        // Ticks come at least 100 ms apart: with lastTick 0, now 99 999 gives no tick and 100 000
        // gives one.
        if (now - lastTick >= 100000) {
            lastTick = now;
            meter.update();  // continuous measurements log on by themselves
            for (app::FrontEnd* f : frontEnds) f->tick();
        }
    }

    // Injected faults are counted only when --chaos was given.
    if (s.chaos.on) {
        // One line per side struck; with both, each names its side.
        const auto report = [&](const char* side, const std::string& counts, long total) {
            std::fprintf(stderr, "meter-sim: faults injected%s: %s total=%ld\n", side,
                         counts.c_str(), total);
            if (served != nullptr)
                std::fprintf(served, "# injected%s %s total=%ld\n", side, counts.c_str(), total);
        };
        // The side is named only when both sides were struck, so a single-side run keeps the plain
        // line.
        const bool both = s.chaosOnRs232 && s.chaosOnGpib;
        if (s.chaosOnRs232)
            report(both ? " (rs232)" : "", link.chaos().countsText(), link.chaos().total());
        if (s.chaosOnGpib)
            report(both ? " (gpib)" : "", gpib.chaos().countsText(), gpib.chaos().total());
    }
    // The file is closed only after the chaos report, so the report's "# injected" lines land in
    // it.
    if (served != nullptr) std::fclose(served);
    int rc = 0;
    // The state is written only after the loop ends, whether by a stop or by a poll error. A
    // failed save changes the exit status to 1.
    if (!s.statePath.isEmpty() && !saveState(meter, s.statePath)) {
        std::fprintf(stderr, "meter-sim: cannot write the state file %s\n",
                     qPrintable(s.statePath));
        rc = 1;
    }
    return rc;
}
