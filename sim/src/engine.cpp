/*
 * Builds the meter's inner state and keeps its status model and wall clock. The constructor fills
 * defaults that depend on the firmware, fixes the wall-clock offset, resets the working settings
 * and names the setup stores and logger blocks. Errors enter a queue of at most ten and set the
 * ESR bit of their class. Every change to an event register or the ESR goes through
 * checkServiceRequest, which raises RQS when an enabled summary bit newly appears. Wall time is
 * the clock plus a stored offset, so setWall only moves the offset.
 */
#include "engine.h"

#include <QDateTime>

namespace metersim {

const char* errorText(int number) {
    switch (number) {
        case ERR_NONE:
            return "No error";
        case ERR_COMMAND:
            return "Command error";
        case ERR_INVALID_CHARACTER:
            return "Invalid character";
        case ERR_SYNTAX:
            return "Syntax error";
        case ERR_PARAM_NOT_ALLOWED:
            return "Parameter not allowed";
        case ERR_MISSING_PARAM:
            return "Missing parameter";
        case ERR_UNDEFINED_HEADER:
            return "Undefined header";
        case ERR_EXECUTION:
            return "Execution error";
        case ERR_SETTINGS_CONFLICT:
            return "Settings conflict";
        case ERR_OUT_OF_RANGE:
            return "Data out of range";
        case ERR_TOO_MUCH_DATA:
            return "Too much data";
        case ERR_ILLEGAL_VALUE:
            return "Illegal parameter value";
        case ERR_DATA_STALE:
            return "Data corrupt or stale";
        case ERR_QUEUE_OVERFLOW:
            return "Queue overflow";
        case ERR_QUERY_INTERRUPTED:
            return "Query INTERRUPTED";
        default:
            return "Error";
    }
}

Engine::Engine(MeterOptions options) : opt(std::move(options)), clock(opt.clock), rng(opt.seed) {
    if (!clock) clock = std::make_shared<RealClock>();
    startMs = clock->nowMs();
    // An empty firmware date and a non-positive logger memory take the defaults of the chosen
    // firmware.
    if (opt.firmwareDate.empty())
        opt.firmwareDate = opt.firmware == Firmware::Older ? "1196" : "0905";
    if (opt.loggerMemory <= 0) opt.loggerMemory = opt.firmware == Firmware::Older ? 20000 : 40000;

    QDateTime start;
    // A zero year means no start was given: the current local date and time are stored as UTC, so
    // wall milliseconds count meter local time.
    if (opt.start.year == 0) {
        QDateTime local = QDateTime::currentDateTime();
        start = QDateTime(local.date(), local.time(), Qt::UTC);
    } else {
        start = QDateTime(QDate(opt.start.year, opt.start.month, opt.start.day),
                          QTime(opt.start.hour, opt.start.minute, opt.start.second), Qt::UTC);
    }
    setWall(start.toMSecsSinceEpoch());

    resetSettings();
    for (auto& store : stores) store = Settings{};
    for (int n = 0; n < STORE_COUNT; ++n) {
        storeNames[static_cast<std::size_t>(n)] =
            n == DEFAULT_STORE ? "DEFAULT" : "SETUP_" + twoDigitsOf(n);
    }
    // Each block's capacity is an equal share of logger memory, capped at BLOCK_SIZE_MAX, and
    // integer division drops the remainder.
    int each = opt.loggerMemory / BLOCK_COUNT;
    if (each > BLOCK_SIZE_MAX) each = BLOCK_SIZE_MAX;
    for (int b = 0; b < BLOCK_COUNT; ++b) {
        LoggerBlock& blk = blocks[static_cast<std::size_t>(b)];
        blk.name = "BLOCK_" + twoDigitsOf(b);
        blk.size = each;
    }
    access.fill(1);
}

// Pads a single digit with a zero: 7 gives "07", while 12 and 123 stay as they are.
std::string Engine::twoDigitsOf(int n) {
    std::string t = std::to_string(n);
    return t.size() < 2 ? "0" + t : t;
}

void Engine::resetSettings() {
    // The running measurement stops before the settings change, and the averaging window and
    // accepted limits start again from the defaults.
    abortMeasurement();
    s = Settings{};
    m.window.clear();
    m.acceptedLimits = {s.low, s.upp, s.gw};
    m.currentRange = s.manualRange;
}

int Engine::totalMemory() const {
    return opt.loggerMemory;
}

int Engine::usedMemory() const {
    int used = 0;
    // Sums block capacities, not stored records.
    for (const LoggerBlock& b : blocks) used += b.size;
    return used;
}

// --- status model

void Engine::pushError(int number) {
    // With ten entries queued, the last slot becomes the overflow error and the new error is lost,
    // though its class bit is still set below.
    if (st.errors.size() >= 10) {
        st.errors.back() = {ERR_QUEUE_OVERFLOW, errorText(ERR_QUEUE_OVERFLOW)};
    } else {
        st.errors.emplace_back(number, errorText(number));
    }
    // The class follows the hundreds: -222 lies in (-300, -200] and sets 0x10, while 0 and
    // positive numbers set no bit.
    if (number <= -100 && number > -200)
        setEsr(0x20);  // command error
    else if (number <= -200 && number > -300)
        setEsr(0x10);  // execution error
    else if (number <= -300 && number > -400)
        setEsr(0x08);  // device-specific error
    else if (number <= -400 && number > -500)
        setEsr(0x04);  // query error
}

void Engine::setEsr(std::uint8_t bits) {
    st.esr = static_cast<std::uint8_t>(st.esr | bits);
    checkServiceRequest();
}

std::uint16_t Engine::operCondition() const {
    std::uint16_t c = 0;
    if (m.measuring) c |= OPER_MEASURING;
    if (m.valueReady) c |= OPER_VALUE_READY;
    if (cal.on) c |= OPER_CALIBRATING;
    return c;
}

std::uint8_t Engine::statusByte() const {
    std::uint8_t stb = 0;
    if (st.quesEvent & st.quesEnable) stb |= STB_QUES;
    if (replyPending) stb |= STB_MAV;
    if (st.esr & st.ese) stb |= STB_ESB;
    if (st.operEvent & st.operEnable) stb |= STB_OPER;
    return stb;
}

void Engine::checkServiceRequest() {
    // Only a rising edge counts: a bit already in lastSummary asks for no new service, so a second
    // ESR error under a set ESB bit does not set RQS again.
    std::uint8_t summary = static_cast<std::uint8_t>(statusByte() & st.sre & ~STB_RQS);
    if (summary & ~st.lastSummary) st.rqs = true;
    st.lastSummary = summary;
}

// A new enabled event asks for service again even when its summary bit is
// already set: each measured value is a new reason for service.
void Engine::raiseOperEvent(std::uint16_t bits) {
    st.operEvent = static_cast<std::uint16_t>(st.operEvent | bits);
    if ((bits & st.operEnable) && (st.sre & STB_OPER)) st.rqs = true;
    checkServiceRequest();
}

void Engine::raiseQuesEvent(std::uint16_t bits) {
    st.quesEvent = static_cast<std::uint16_t>(st.quesEvent | bits);
    if ((bits & st.quesEnable) && (st.sre & STB_QUES)) st.rqs = true;
    checkServiceRequest();
}

// --- date and time

std::int64_t Engine::wallMs() const {
    return clock->nowMs() + wallOffsetMs_;
}
std::int64_t Engine::wallMsAt(std::int64_t clockMs) const {
    return clockMs + wallOffsetMs_;
}
void Engine::setWall(std::int64_t wallMsNow) {
    // Later clock movement carries the wall time along: setting wall 1000 at clock 400 gives
    // offset 600.
    wallOffsetMs_ = wallMsNow - clock->nowMs();
}

}  // namespace metersim
