// measure: the program's measurement loop from a terminal, one line per
// value, stopped by a count, a duration or Ctrl-C.
#include <QDateTime>
#include <QElapsedTimer>
#include <QString>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <thread>

#include "app/core/app_state.h"
#include "app/core/identification.h"
#include "app/core/measurement_loop.h"
#include "app/core/measurement_session.h"
#include "app/core/reconnect.h"
#include "app/core/recording.h"
#include "arguments.h"
#include "commands.h"
#include "config/transfer.h"
#include "files/helpers.h"
#include "hv7418/link_constants.h"
#include "hv7418/status.h"
#include "platform/console_platform.h"
#include "run_end.h"
#include "wait_notice.h"

namespace cli {

namespace {

volatile std::sig_atomic_t interrupted = 0;

void onInterrupt(int) {
    interrupted = 1;
}

bool positiveNumber(const QCommandLineParser& parser, const char* name, double& value) {
    if (!parser.isSet(name)) return true;
    bool ok = false;
    value = parser.value(name).toDouble(&ok);
    return ok && value > 0;
}

// With --reconnect the session is opened again as the options describe.
void storeInterface(const QCommandLineParser& parser, const Connection& connection) {
    dlv::AppState& app = dlv::App();
    app.interface.interfaceKind = connection.gpib ? dlv::INTERFACE_GPIB : dlv::INTERFACE_RS232;
    app.interface.comPort = static_cast<std::int16_t>(parser.value("com").toInt());
    app.interface.baudRate = parser.value("baud").toInt();
    app.interface.gpibAddress = parser.value("gpib").toInt();
    const double timeout = connection.timeoutSeconds;
    dlv::Reconnector().setTimeouts(
        dlv::LinkTimeouts{timeout, hv7418::Meter_GpibTimeoutCode(timeout)});
}

// What stderr has said of the link: lost (and which loss, counted by the
// keeper) or back.
struct LinkSaid {
    bool lost = false;
    int loss = 0;
};

// Tells on stderr when the link is lost and when it is back; true when it
// did. A link that came back and was lost again on the way back (its restart
// went unanswered) is a new loss, said anew with its time: the attempts
// count from 1 again.
bool reportLink(LinkSaid& said) {
    const bool lost = dlv::Session().linkLost();
    const int loss = dlv::Reconnector().losses();
    if (lost ? said.lost && said.loss == loss : !said.lost) return false;
    said = LinkSaid{lost, loss};
    if (lost) {
        std::fprintf(stderr, "measure: %s; reconnecting every %d s (Ctrl-C ends)\n",
                     dlv::Reconnector().lostText().c_str(),
                     dlv::RECONNECT_EVERY_TICKS * dlv::MEAS_TICK_MS / 1000);
    } else {
        std::fprintf(stderr, "measure: link back at %s\n",
                     qPrintable(QDateTime::currentDateTime().toString("HH:mm:ss")));
    }
    return true;
}

// Tells on stderr of each attempt while the link is lost, its beginning as
// soon as it begins (an attempt can wait a timeout) and its end:
// "measure: attempt 2 at 10:15:05: no answer (error 231)". The wait notice
// keeps quiet while the line is open, and counts the way back (the
// measurement started again) from its end.
void reportAttempt(const dlv::ReconnectAttempt& attempt, WaitNotice& waiting, LinkSaid& said) {
    if (!attempt.done) {
        // The loss comes first, whichever exchange met it (a restart of a
        // single measurement too): an attempt is never said before it.
        reportLink(said);
        waiting.tickEnds(WaitNotice::Clock::now());
        std::fprintf(stderr, "measure: attempt %d at %s: ", attempt.number,
                     qPrintable(QDateTime::currentDateTime().toString("HH:mm:ss")));
    } else if (attempt.status == 0) {
        std::fprintf(stderr, "the meter answers\n");
    } else {
        std::fprintf(stderr, "no answer (error %d)\n", attempt.status);
    }
    std::fflush(stderr);
    if (attempt.done) {
        waiting.heard(WaitNotice::Clock::now(), QDateTime::currentDateTime());
        waiting.tickBegins(WaitNotice::Clock::now());
    }
}

// Seconds between two tries at the start with --reconnect.
constexpr int START_RETRY_SECONDS = 3;

// Opens the session and reads the meter's settings into the model. False,
// with the session closed again, when the open fails or the read stops at a
// transport failure (both said on stderr).
bool openAndReadSettings(const QCommandLineParser& parser, dlv::ConsolePlatform& platform,
                         Connection& connection) {
    dlv::AppState& app = dlv::App();
    if (openConnection(parser, connection) != 0) return false;
    app.session = connection.handle;
    dlv::SplitIdentification(connection.identification, app.config.identity);
    dlv::UpdateExtendedFirmware(app.config.identity);
    dlv::TransferContext context{platform, app.session, app.config, app.queryTimeEstimate};
    dlv::ReadDeviceState(context, 0);
    if (context.transportFailure == 0) return true;
    printStatus("read settings", context.transportFailure);
    closeConnection(connection);
    app.session = 0;
    return false;
}

// One value line on stdout; false (said on stderr) when it did not get
// there.
bool printValue(const dlv::TickResult& tick) {
    const QString time =
        QDateTime::fromMSecsSinceEpoch(
            std::chrono::duration_cast<std::chrono::milliseconds>(tick.at.time_since_epoch())
                .count())
            .toString(Qt::ISODateWithMs);
    const QString ohms = tick.ohms ? QString::number(*tick.ohms, 'g', 10) : QString();
    const QByteArray line = (time + '\t').toUtf8() + QByteArray::fromStdString(tick.displayText) +
                            ('\t' + ohms + '\n').toUtf8();
    return writeStandardOutput("measure", line.constData(), static_cast<std::size_t>(line.size()));
}

// SIGINT, SIGTERM and SIGHUP end the run the same way: the stop sequence
// runs, the record file is closed.
const int STOP_SIGNALS[] = {SIGINT, SIGTERM,
#ifdef SIGHUP
                            SIGHUP
#endif
};

void restoreSignals() {
    for (const int number : STOP_SIGNALS) std::signal(number, SIG_DFL);
}

}  // namespace

int cmdMeasure(const QCommandLineParser& parser, const QStringList& args) {
    if (!args.isEmpty()) return usageError("measure takes no arguments");
    double count = 0;
    double duration = 0;
    if (!positiveNumber(parser, "count", count) || !positiveNumber(parser, "duration", duration)) {
        return usageError(
            "measure [--count N] [--duration SECONDS] [--reconnect] [--record FILE "
            "[--format FILE.for] [--remark TEXT]]");
    }

    dlv::ConsolePlatform platform{std::cin, std::cerr, false};
    dlv::AppState& app = dlv::App();
    app.platform = &platform;
    const bool reconnect = parser.isSet("reconnect");
    for (const int number : STOP_SIGNALS) std::signal(number, onInterrupt);
#ifdef SIGXFSZ
    // A file-size limit makes a write fail like a full disk (whole lines, a
    // message, exit 1) instead of killing the program mid-line.
    std::signal(SIGXFSZ, SIG_IGN);
#endif
    QElapsedTimer clock;
    clock.start();
    const auto durationOver = [&] {
        return duration > 0 && clock.elapsed() >= static_cast<qint64>(duration * 1000);
    };
    Connection connection;
    // The meter's current settings decide the measurement, as on the panel.
    // With --reconnect a meter that does not answer at the start (the open
    // or the read of its settings) is tried again every few seconds, within
    // the duration when one is given.
    bool waitReported = false;
    while (!openAndReadSettings(parser, platform, connection)) {
        if (!reconnect || interrupted != 0 || durationOver()) {
            if (reconnect && durationOver()) {
                std::fprintf(stderr, "measure: the meter did not answer within %g s\n", duration);
            }
            restoreSignals();
            app.session = 0;
            app.platform = nullptr;
            return 1;
        }
        if (!waitReported) {
            std::fprintf(stderr,
                         "measure: the meter does not answer; trying again every %d s "
                         "(Ctrl-C ends)\n",
                         START_RETRY_SECONDS);
            waitReported = true;
        }
        for (int slice = 0; slice < START_RETRY_SECONDS * 10 && interrupted == 0 && !durationOver();
             ++slice)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    if (reconnect) storeInterface(parser, connection);

    // The loop writes every delivered value to the record file while
    // recording runs; a failed write ends recording with a message.
    const bool record = parser.isSet("record");
    // "--record -" is standard output, as "-" is for the other commands
    // that write a file: the record's lines take the place of the value
    // lines there.
    const bool recordToStdout =
        record && argBytes(parser.value("record")) == dlv::RECORD_TO_STANDARD_OUTPUT;
    if (record) {
        const std::string format = exportFormatFile(parser, platform);
        if (format.empty() ||
            dlv::StartRecordingTo(platform, format, argBytes(parser.value("record")),
                                  argBytes(parser.value("remark")), app.config.limits) != 1) {
            closeConnection(connection);
            restoreSignals();
            app.session = 0;
            app.platform = nullptr;
            return 1;
        }
    }

    dlv::MeasurementLoop& loop = dlv::Loop();
    long values = 0;   // lines with a value
    long results = 0;  // lines --count counts: values and the meter's fault results
    int exitCode = 0;
    LinkSaid linkSaid;
    // A wait is said after the session's timeout, at least 1 s.
    WaitNotice waiting{
        std::chrono::milliseconds(std::max(1000LL, std::llround(connection.sessionTimeoutMs()))),
        [](const std::string& text) {
            std::fprintf(stderr, "%s\n", text.c_str());
            std::fflush(stderr);
        }};
    const WaitWatcher watcher{waiting};
    if (reconnect) {
        dlv::Reconnector().setAttemptObserver([&](const dlv::ReconnectAttempt& attempt) {
            reportAttempt(attempt, waiting, linkSaid);
        });
    }
    const auto watched = [&](const auto& step) {
        waiting.tickBegins(WaitNotice::Clock::now());
        step();
        waiting.tickEnds(WaitNotice::Clock::now());
    };
    const auto heard = [&] {
        waiting.heard(WaitNotice::Clock::now(), QDateTime::currentDateTime());
    };
    watched([&] { loop.CB_STARTorSTOP(true, false); });
    while (interrupted == 0) {
        const qint64 tickStart = clock.elapsed();
        dlv::TickResult tick;
        watched([&] { tick = loop.CB_TimerInterrupt(); });
        // A tick the meter answered in (a value, "not ready", a refusal) was
        // no silence.
        if (tick.ran && !hv7418::Meter_IsLinkFailure(tick.status)) waiting.answered();
        // The link lost is told on stderr, not as a value.
        if (tick.delivered && !tick.idle && !hv7418::Meter_IsLinkFailure(tick.status)) {
            if (!recordToStdout && !printValue(tick)) {
                exitCode = 1;
                break;
            }
            heard();
            // A fault result ("Overload", "Error 318") is a measurement's
            // result and counts toward --count; a refused or garbled fetch
            // does not (three in a row end the run).
            if (tick.refusedInRow == 0) ++results;
        }
        if (tick.delivered && tick.status == 0) ++values;
        if (!reconnect && dlv::Session().linkLost()) {
            platform.message(
                dlv::TITLE_ERROR,
                "The meter does not answer any more (" +
                    std::string(hv7418::Meter_StatusText(dlv::Reconnector().lostStatus())) +
                    ").\nThe measurement is stopped.");
            exitCode = 1;
            break;
        }
        // A meter that refuses or garbles every fetch gives no value: the
        // run ends, or with --reconnect the link is taken for lost.
        if (tick.refusedInRow >= dlv::REFUSED_FETCHES_TO_GIVE_UP) {
            if (!reconnect) {
                platform.message(dlv::TITLE_ERROR,
                                 "The meter refuses or garbles every fetch (" +
                                     std::string(hv7418::Meter_StatusText(tick.status)) +
                                     ").\nThe measurement is stopped.");
                exitCode = 1;
                break;
            }
            dlv::BrokenDownTime now;
            dlv::ReadLocalTime(now);
            dlv::Reconnector().declareLost(tick.status, now);
        }
        if (reconnect && reportLink(linkSaid)) heard();
        if (tick.idle) {
            exitCode = 1;
            break;
        }
        if (record && !dlv::Session().recording()) {
            exitCode = 1;
            break;
        }
        if (count > 0 && results >= static_cast<long>(count)) break;
        if (durationOver()) break;
        if (!loop.measuring()) {
            // A fault with an inductive load stops the measurement for good;
            // a single measurement is started again for the next value.
            if (tick.status != 0 && !hv7418::Meter_IsLinkFailure(tick.status)) {
                exitCode = 1;
                break;
            }
            watched([&] { loop.CB_STARTorSTOP(true, false); });
            continue;
        }
        const qint64 rest = dlv::MEAS_TICK_MS - (clock.elapsed() - tickStart);
        if (rest > 0) std::this_thread::sleep_for(std::chrono::milliseconds(rest));
    }
    if (reconnect && dlv::Session().linkLost()) {
        std::fprintf(stderr, "measure: ended while the link to the meter is lost\n");
        exitCode = 1;
    }
    if (loop.measuring()) loop.StopMeasurement();
    dlv::StopRecording();
    restoreSignals();
    dlv::Reconnector().setAttemptObserver({});
    // A reconnect replaced the session the connection opened.
    connection.handle = app.session;
    closeConnection(connection);
    app.session = 0;
    app.platform = nullptr;
    if (values == 0 && exitCode == 0) {
        std::fprintf(stderr, "measure: the meter delivered no value\n");
        exitCode = 1;
    }
    return exitCode;
}

}  // namespace cli
