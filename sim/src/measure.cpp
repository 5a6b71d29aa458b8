// The measurement engine: "IN" starts, the clock ends each measurement, the
// reading passes temperature compensation, averaging, ranging, the math
// function, the comparator, the envelope and the data logger.

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine.h"

namespace metersim {

namespace {
// Base time of one measurement, indexed by nplc & 3.
constexpr int NPLC_MS[4] = {20, 200, 1000, 100};  // min, med, max, stan
// Comparator class n has its word at index n - 1.
constexpr const char* CLASS_WORDS[5] = {"UNDER", "LOW", "PASS", "HIGH", "OVER"};
// Overdue measurements beyond this count are skipped rather than computed.
constexpr long MAX_CATCH_UP = 200000;  // measurements worked off in one update
}  // namespace

int Engine::valueTimeMs() const {
    // A non-negative option overrides the computed time.
    if (opt.measurementTimeMs >= 0) return opt.measurementTimeMs;
    // For nplc 1 (200 ms), measMode 0 and repeating averaging of 4, one value takes 200 × 2 × 4 =
    // 1600 ms.
    int t = NPLC_MS[s.nplc & 3];
    // Reference compensation and the standard mode measure twice (current
    // reversed); repeating averaging measures averCount times per value.
    if (s.measMode == 0 || s.measMode == 3) t *= 2;
    if (s.averMode == 1 && s.averCount > 1) t *= s.averCount;
    return t;
}

void Engine::initiate() {
    // Completing anything due first means a finished single measurement does not block a new
    // start, while a running one is not restarted.
    update();
    if (m.measuring) return;
    m.measuring = true;
    m.valueReady = false;
    m.nextDoneMs = clock->nowMs() + valueTimeMs();
    raiseOperEvent(OPER_MEASURING);
}

void Engine::abortMeasurement() {
    m.measuring = false;
}

std::optional<std::int64_t> Engine::nextEventMs() const {
    if (!m.measuring) return std::nullopt;
    return m.nextDoneMs;
}

void Engine::update() {
    std::int64_t now = clock->nowMs();
    if (m.measuring && m.nextDoneMs <= now) {
        // At least 1 ms, so a zero measurement time cannot loop forever.
        std::int64_t step = std::max(1, valueTimeMs());
        // With a 20 ms step and 10,000,000 ms overdue, 500,000 steps exceed the cap, so the start
        // moves to now - 4,000,000 ms.
        if (s.continuous && (now - m.nextDoneMs) / step > MAX_CATCH_UP) {
            m.nextDoneMs = now - MAX_CATCH_UP * step;
        }
        while (m.measuring && m.nextDoneMs <= now) {
            std::int64_t at = m.nextDoneMs;
            completeMeasurement(at);
            if (s.continuous) {
                // Continuous values stay on the grid of the first due time, not on now.
                m.nextDoneMs = at + step;
            } else {
                m.measuring = false;
            }
        }
    }
    checkServiceRequest();
}

bool Engine::temperature(double& celsius) const {
    // Maps the input span sc[0]..sc[1] linearly onto sc[2]..sc[3], so {0, 10, -50, 150} turns 5
    // into 50. A zero span or an input outside the span gives false.
    auto scaled = [&](double input, const std::array<double, 4>& sc) {
        double lo = std::min(sc[0], sc[1]);
        double hi = std::max(sc[0], sc[1]);
        if (sc[1] == sc[0] || input < lo || input > hi) return false;
        celsius = sc[2] + (input - sc[0]) * (sc[3] - sc[2]) / (sc[1] - sc[0]);
        return true;
    };
    switch (s.tcSource) {
        case 0:
            celsius = s.manualTemp;
            return true;
        case 1: {
            double t = opt.ambientCelsius;
            // A quadratic in the ambient temperature, valid only from -200 to 850 °C.
            celsius = s.pt100[0] + s.pt100[1] * t + s.pt100[2] * t * t;
            return celsius >= -200.0 && celsius <= 850.0;
        }
        case 2:
            return scaled(opt.voltageInput, s.voltScale);
        default:
            return scaled(opt.currentInputMa, s.currScale);
    }
}

void Engine::completeMeasurement(std::int64_t atMs) {
    const ResistanceUnderTest& dut = opt.resistance;
    std::normal_distribution<double> noise(0.0, 1.0);
    double ohms = 0.0;
    std::uint8_t faults = 0;
    bool forcedOver = false;
    std::string written;  // a scripted reading's own value text
    if (!dut.sequence.empty()) {
        // A scripted sequence repeats from its start, and its text is used only for a plain valid
        // reading.
        const Sample& smp = dut.sequence[m.sequenceIndex % dut.sequence.size()];
        ++m.sequenceIndex;
        ohms = smp.ohms;
        faults = smp.faultBits;
        forcedOver = smp.overrange;
        written = smp.text;
    } else {
        // Otherwise the reading drifts from power-on and gets Gaussian noise, averaged over
        // averCount draws under repeating averaging.
        double base =
            dut.nominalOhms + dut.driftOhmsPerSecond * static_cast<double>(atMs - startMs) / 1000.0;
        int n = (s.averMode == 1 && s.averCount > 1) ? s.averCount : 1;
        double sum = 0.0;
        for (int i = 0; i < n; ++i) sum += base + dut.noiseOhms * noise(rng);
        ohms = sum / n;
        faults = dut.faultBits;
    }
    // Moving averaging keeps the last averCount good readings: with a count of 3 and values 10, 11
    // and 12, a fourth value of 13 gives 12. Faulty or overrange readings bypass the window.
    if (s.averMode == 0 && s.averCount > 1 && faults == 0 && !forcedOver) {
        m.window.push_back(ohms);
        while (m.window.size() > static_cast<std::size_t>(s.averCount)) m.window.pop_front();
        double sum = 0.0;
        for (double v : m.window) sum += v;
        ohms = sum / static_cast<double>(m.window.size());
    }
    if (s.tcOn) {
        double t = 0.0;
        if (temperature(t)) {
            // selCoeff is 1-based and the coefficient is scaled by 1e-6: a coefficient of 3900 at
            // 30 °C with reference 20 divides the reading by 1.039.
            double alpha = s.coeff[static_cast<std::size_t>(s.selCoeff - 1)] * 1e-6;
            ohms = ohms / (1.0 + alpha * (t - s.tcReference));
        } else {
            // A missing valid temperature marks the reading faulty with bit 0x80.
            faults |= 0x80;
        }
    }

    // Ranging.
    int range = s.manualRange;
    if (s.autoRange) {
        int lo = std::min(s.autoLow, s.autoHigh);
        int hi = std::max(s.autoLow, s.autoHigh);
        // Steps up from the lower limit while the reading reaches full scale and stops at the
        // upper limit; a reading beyond that is over range.
        range = lo;
        while (range < hi && std::fabs(ohms) >= rangeFullScale(range)) ++range;
    }
    m.currentRange = range;
    bool over = forcedOver || std::fabs(ohms) >= rangeFullScale(range);
    bool valid = faults == 0 && !over;

    // Resistance status of this measurement.
    st.fres = faults;
    std::uint16_t qc = 0;
    if (faults) qc |= QUES_RESISTANCE;
    if (faults & 0x80) qc |= QUES_TEMPERATURE;
    // The condition is replaced on each measurement, while the event register only gains bits.
    st.quesCond = qc;
    if (qc) raiseQuesEvent(qc);

    // Comparator.
    int cls = 0;
    double x = s.limitRel ? ohms - s.reference : ohms;
    if (valid) {
        if (s.limitCount == 4) {
            // Classes 1 to 5 are UNDER, LOW, PASS, HIGH and OVER. With two limits, low 10 and upp
            // 20, a value of 20 passes and 20.1 is HIGH.
            cls = x < s.gw[0] ? 1 : x < s.gw[1] ? 2 : x <= s.gw[2] ? 3 : x <= s.gw[3] ? 4 : 5;
        } else {
            cls = x < s.low ? 2 : x <= s.upp ? 3 : 4;
        }
    } else if (s.faultMode == 1) {
        // An invalid reading counts as the top class only in fault mode 1; otherwise it has class
        // 0.
        cls = s.limitCount == 4 ? 5 : 4;
    }
    if (s.limitOn && cls > 0) ++m.classCount[static_cast<std::size_t>(cls - 1)];
    // With limits on, class 0 also fails.
    bool fail = s.limitOn ? cls != 3 : !valid;

    // The value text.
    std::string text;
    if (s.math == 2) {
        text = cls > 0 ? CLASS_WORDS[cls - 1] : ">>>";
    } else if (!valid) {
        text = ">>>";
    } else if (s.math == 1) {
        // A reference of zero means none is set, so the next valid reading becomes the reference.
        if (s.reference == 0.0) {
            // Reference measurement: the reading becomes the reference.
            s.reference = ohms;
            text = "000";
        } else {
            text = formatReading(ohms - s.reference, range, s.resolution, true);
        }
    } else if (!written.empty()) {
        text = written;
    } else {
        text = formatReading(ohms, range, s.resolution);
    }

    if (s.envOn && valid) {
        if (!m.envHave) {
            m.envMin = m.envMax = ohms;
            m.envHave = true;
        } else {
            m.envMin = std::min(m.envMin, ohms);
            m.envMax = std::max(m.envMax, ohms);
        }
    }

    m.valueText = text;
    // Invalid readings reach the logger as NaN.
    if (s.loggerOn)
        offerToLogger(valid ? ohms : std::numeric_limits<double>::quiet_NaN(), valid, fail, atMs);
    m.haveValue = true;
    m.valueReady = true;
    raiseOperEvent(OPER_VALUE_READY);
}

void Engine::offerToLogger(double ohms, bool valid, bool fail, std::int64_t atMs) {
    LoggerBlock& b = blocks[static_cast<std::size_t>(s.selBlock)];
    // A block that is already full stops the logger without storing anything.
    if (static_cast<int>(b.records.size()) >= b.size) {
        s.loggerOn = false;  // block full: the logger stops by itself
        return;
    }
    std::int64_t wall = wallMsAt(atMs);
    bool take = false;
    switch (b.filter) {
        case 0:
            take = true;
            break;
        case 1:
            take = !fail;
            break;
        case 2:
            take = fail;
            break;
        case 3:
            // Takes every xval-th offer, so with 5 it takes the 5th, 10th and so on.
            if (++b.xvalCounter >= b.xval) {
                b.xvalCounter = 0;
                take = true;
            }
            break;
        case 4: {
            // ytime holds hours, minutes and seconds on wall time, so {0, 1, 30} needs 90,000 ms
            // since the last record.
            std::int64_t interval =
                (static_cast<std::int64_t>(b.ytime[0]) * 3600 + b.ytime[1] * 60 + b.ytime[2]) *
                1000;
            take = b.records.empty() || wall - b.records.back().wallMs >= interval;
            break;
        }
        default: {
            // Under the delta filter, invalid readings are never taken, and a non-finite lastValid
            // lets the next valid reading through.
            if (!valid) break;
            double last = b.lastValid;
            take = !std::isfinite(last) || std::fabs(ohms - last) >= b.delta;
            break;
        }
    }
    if (!take) return;
    b.records.push_back(LogRecord{ohms, m.valueText, wall});
    if (valid) b.lastValid = ohms;
    // The record that fills the block also stops the logger.
    if (static_cast<int>(b.records.size()) >= b.size) s.loggerOn = false;
}

}  // namespace metersim
