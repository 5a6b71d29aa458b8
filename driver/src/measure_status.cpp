// Measured-value fetch, status registers, the error queue, and the parsers
// for resistance texts and range names.
#include "hv7418/measure_status.h"
#include "hv7418/ranges.h"

#include <array>
#include <cmath>
#include <cstdlib>

#include "cmd_common.h"
#include "driver_state.h"
#include "hv7418/session.h"
#include "hv7418/textnum.h"
#include "hv7418/transport/gpib.h"
#include "hv7418/value_shape.h"

namespace hv7418 {

using cmd::queryInt;

namespace {

constexpr int ESR_EXECUTION_ERROR = 0x10;

// Where the fetch puts its result: a text, or a value with its unit word.
struct FetchSink {
    std::string* text = nullptr;
    double* value = nullptr;
    std::string* unit = nullptr;

    void empty() const {
        if (text) text->clear();
        if (value) *value = 0.0;
    }
    void deliver(const std::string& reply) const {
        if (text) *text = reply;
        if (value) {
            size_t consumed = 0;
            *value = textnum::leadingReal(reply, consumed);
            if (unit) *unit = textnum::firstWord(std::string_view(reply).substr(consumed));
        }
    }
};

// The live shape memory of a session; a number outside 1..10 gets a scratch
// one.
std::optional<LiveValueShape>& liveShapeOf(MeterHandle handle) {
    static std::optional<LiveValueShape> scratch;
    if (handle < 1 || handle > METER_MAX_SESSIONS) {
        scratch.reset();
        return scratch;
    }
    return driverState().slots[handle].liveShape;
}

LiveValueShape shapeOf(const std::string& text) {
    const MeterValueShape s = Meter_ValueShapeOf(text);
    LiveValueShape shape;
    shape.unit = std::string(s.unit);
    shape.decimals = s.decimals;
    if (!Meter_FitsNaturalRange(text, &shape.extra)) shape.extra = -1;
    return shape;
}

bool sameShape(const LiveValueShape& a, const LiveValueShape& b) {
    return a.unit == b.unit && a.decimals == b.decimals;
}

// The meter writes a value in the unit of its range with the decimals the
// range and the resolution give. A live value reads as written when it has
// the shape of the range that holds it at the resolution the values before
// showed, or the shape of the value before (a range set by hand keeps one
// shape). A text that is no number (a comparator class word) has no shape
// to judge.
bool readsAsWritten(const std::string& text, const std::optional<LiveValueShape>& last) {
    if (!Meter_ValueShapeOf(text).number) return true;
    const LiveValueShape now = shapeOf(text);
    if (last && sameShape(*last, now)) return true;
    return now.extra >= 0 && (!last || last->extra < 0 || last->extra == now.extra);
}

enum class Judged { Take, NoValue };

// A "FE?" reply that does not read as written lost a byte on the wire
// ("1.2345OHM" arriving as "1.235OHM"): "FE?" is asked once more (the meter
// answers its newest value again, or a newer one) by `ask`. The second reply
// is taken when it reads as written, or when it is the first one again (the
// meter did write it so: a range set by hand, another resolution); otherwise
// there is no value this time. The shape taken is remembered.
template <typename Ask>
MeterStatus judgeReply(MeterHandle handle, std::string& reply, Ask ask, Judged& judged) {
    std::optional<LiveValueShape>& last = liveShapeOf(handle);
    judged = Judged::Take;
    if (reply.find(">>>") != std::string::npos) return METER_SUCCESS;
    if (!readsAsWritten(reply, last)) {
        std::string again;
        const MeterStatus status = ask(again);
        if (status != METER_SUCCESS) return status;
        if (again.find(">>>") == std::string::npos && !readsAsWritten(again, last) &&
            again != reply) {
            judged = Judged::NoValue;
            return METER_SUCCESS;
        }
        reply = again;
        if (reply.find(">>>") != std::string::npos) return METER_SUCCESS;
    }
    if (Meter_ValueShapeOf(reply).number) last = shapeOf(reply);
    return METER_SUCCESS;
}

MeterStatus fetchGpib(MeterHandle handle, const FetchSink& sink) {
    gpib::GpibBackend& bus = gpib::Gpib_Backend();
    const int ud = gpibDeviceOfHandle(handle);
    int condition = 0;
    while (!(condition & METER_OPER_VALUE_READY)) {
        const int waited = bus.ibwait(ud, gpib::TIMO | gpib::RQS);
        if (waited & (gpib::ERR | gpib::TIMO)) {
            Meter_SetLastStatus(METER_ERR_NO_SRQ);
            return METER_ERR_NO_SRQ;
        }
        char statusByte = 0;
        if (bus.ibrsp(ud, &statusByte) & gpib::ERR) {
            Meter_SetLastStatus(METER_ERR_SERIAL_POLL);
            return METER_ERR_SERIAL_POLL;
        }
        const int stb = static_cast<unsigned char>(statusByte);
        if (stb == (METER_STB_REQUEST | METER_STB_QUESTIONABLE) ||
            stb == (METER_STB_REQUEST | METER_STB_QUESTIONABLE | METER_STB_OPERATION)) {
            int discarded = 0;
            MeterStatus status = queryInt(handle, "S:O:C?", discarded);
            if (status != METER_SUCCESS) return status;
            status = queryInt(handle, ":STAT:QUES?", discarded);
            if (status != METER_SUCCESS) return status;
            int reg = 0;
            status = Meter_GetResistanceStatus(handle, reg);
            if (status != METER_SUCCESS) sink.empty();
            return status;  // 0: no value this time
        }
        if (stb == (METER_STB_REQUEST | METER_STB_OPERATION)) {
            const MeterStatus status = queryInt(handle, "S:O:C?", condition);
            if (status != METER_SUCCESS) return status;
            continue;
        }
        if (stb == 0x00 && !(condition & METER_OPER_MEASURING)) {
            Meter_SetLastStatus(METER_ERR_SRQ_NOT_MEASURING);
            return METER_ERR_SRQ_NOT_MEASURING;
        }
        // Any other status byte, or 0 while measuring: wait again.
    }
    std::string reply;
    MeterStatus status = Meter_Query(handle, "FE?", reply);
    if (status != METER_SUCCESS) return status;
    Judged judged = Judged::Take;
    status = judgeReply(
        handle, reply, [&](std::string& again) { return Meter_Query(handle, "FE?", again); },
        judged);
    if (status != METER_SUCCESS || judged == Judged::NoValue) return status;
    sink.deliver(reply);
    return METER_SUCCESS;
}

MeterStatus fetchSerial(MeterHandle handle, const FetchSink& sink) {
    bool unused = false;
    bool& owed = handle >= 1 && handle <= METER_MAX_SESSIONS ? driverState().slots[handle].valueOwed
                                                             : unused;
    MeterStatus status = METER_SUCCESS;
    if (!owed) {
        int condition = 0;
        status = queryInt(handle, "S:O:C?", condition);
        if (status != METER_SUCCESS) return status;
        if (!(condition & METER_OPER_VALUE_READY)) {
            Meter_SetLastStatus(METER_ERR_EOT);
            return METER_ERR_EOT;
        }
    }
    // A "FE?" refused with NAK or answered with a framing error is sent once
    // more; a timeout or a failed transport is not. The meter answers every
    // "FE?" with its newest completed value, so the repeated query gets the
    // value the failed one would have delivered (or a newer one): a retry
    // never repeats a value, and a failed query never delivered one.
    auto ask = [handle](std::string& reply) {
        MeterStatus asked = Meter_Query(handle, "FE?", reply);
        if (asked == METER_ERR_NAK || asked == METER_ERR_FRAME_ANSWER ||
            asked == METER_ERR_REPLY_FRAMING) {
            reply.clear();
            asked = Meter_Query(handle, "FE?", reply);
        }
        return asked;
    };
    // The first failure: no value this time. When the meter may have taken
    // the query (no answer in time, a broken answer), the next fetch asks
    // "FE?" again at once (a single measurement would otherwise never show
    // its value); a failure of that one is the caller's to see. A NAK or an
    // EOT says the meter kept its value.
    auto failed = [&owed](MeterStatus failure) {
        const bool wasOwed = owed;
        owed = failure == METER_ERR_READ || failure == METER_ERR_FRAME_ANSWER ||
               failure == METER_ERR_REPLY_FRAMING;
        if (wasOwed) return failure;
        Meter_SetLastStatus(METER_SUCCESS);
        return METER_SUCCESS;
    };
    std::string reply;
    status = ask(reply);
    if (status != METER_SUCCESS) return failed(status);
    owed = false;
    Judged judged = Judged::Take;
    status = judgeReply(handle, reply, ask, judged);
    if (status != METER_SUCCESS) return failed(status);
    if (judged == Judged::NoValue) {
        // Two replies that do not read as written: the meter still has its
        // value, the next fetch asks for it at once.
        owed = true;
        return METER_SUCCESS;
    }
    if (reply.find(">>>") != std::string::npos) {
        sink.empty();
        int reg = 0;
        status = Meter_GetResistanceStatus(handle, reg);
        if (status != METER_SUCCESS) return status;
        Meter_SetLastStatus(METER_ERR_OVERRANGE);
        return METER_ERR_OVERRANGE;
    }
    sink.deliver(reply);
    return METER_SUCCESS;
}

MeterStatus fetch(MeterHandle handle, const FetchSink& sink) {
    if (MeterStatus entry = cmd::enter(handle)) return entry;
    return linkOfHandle(handle) == InterfaceKind::Gpib ? fetchGpib(handle, sink)
                                                       : fetchSerial(handle, sink);
}

// A value still owed from before a new start or a stop is not the one the
// caller waits for now.
void forgetOwedValue(MeterHandle handle) {
    if (handle < 1 || handle > METER_MAX_SESSIONS) return;
    driverState().slots[handle].valueOwed = false;
    driverState().slots[handle].liveShape.reset();
}

}  // namespace

MeterStatus Meter_Initiate(MeterHandle handle) {
    if (MeterStatus entry = cmd::enter(handle)) return entry;
    forgetOwedValue(handle);
    return Meter_WriteCommand(handle, "IN");
}

MeterStatus Meter_FetchValueText(MeterHandle handle, std::string& valueText) {
    FetchSink sink;
    sink.text = &valueText;
    return fetch(handle, sink);
}

MeterStatus Meter_FetchValue(MeterHandle handle, double& value, std::string& unit) {
    FetchSink sink;
    sink.value = &value;
    sink.unit = &unit;
    return fetch(handle, sink);
}

MeterStatus Meter_Abort(MeterHandle handle) {
    if (MeterStatus entry = cmd::enter(handle)) return entry;
    forgetOwedValue(handle);
    MeterStatus status = Meter_WriteCommand(handle, "AB");
    if (status != METER_SUCCESS || linkOfHandle(handle) == InterfaceKind::Rs232) return status;
    int discarded = 0;
    status = queryInt(handle, "S:O:C?", discarded);
    if (status != METER_SUCCESS) return status;
    status = queryInt(handle, ":STAT:QUES?", discarded);
    if (status != METER_SUCCESS) return status;
    gpib::GpibBackend& bus = gpib::Gpib_Backend();
    char statusByte = 0;
    if (bus.ibrsp(gpibDeviceOfHandle(handle), &statusByte) & gpib::ERR) {
        Meter_SetLastStatus(bus.iberr());
        return bus.iberr();
    }
    return METER_SUCCESS;
}

MeterStatus Meter_GetOperationCondition(MeterHandle handle, int& condition) {
    if (MeterStatus entry = cmd::enter(handle)) return entry;
    return queryInt(handle, "S:O:C?", condition);
}

MeterStatus Meter_GetOperationEvent(MeterHandle handle, int& event) {
    if (MeterStatus entry = cmd::enter(handle)) return entry;
    return queryInt(handle, "STAT:OPER?", event);
}

MeterStatus Meter_GetQuestionableStatus(MeterHandle handle, int& eventRegister) {
    if (MeterStatus entry = cmd::enter(handle)) return entry;
    return queryInt(handle, ":STAT:QUES?", eventRegister);
}

MeterStatus Meter_GetResistanceStatus(MeterHandle handle, int& statusRegister) {
    if (MeterStatus entry = cmd::enter(handle)) return entry;
    std::string reply;
    const MeterStatus status = Meter_Query(handle, ":STAT:QUES:FRES?", reply);
    if (status != METER_SUCCESS) return status;
    statusRegister = textnum::leadingHex(reply);
    for (int bit = 7; bit >= 0; --bit) {
        if (statusRegister & (1 << bit)) {
            const MeterStatus code = METER_ERR_TCOMP + (7 - bit);
            Meter_SetLastStatus(code);
            return code;
        }
    }
    return METER_SUCCESS;
}

MeterStatus Meter_GetEventStatus(MeterHandle handle, int& eventStatus) {
    if (MeterStatus entry = cmd::enter(handle)) return entry;
    return queryInt(handle, "*ESR?", eventStatus);
}

int Meter_ReadErrorQueue(MeterHandle handle) {
    if (MeterStatus entry = cmd::enter(handle)) return entry;
    int number = -1;
    int first = 0;
    while (number != 0) {
        const MeterStatus status = queryInt(handle, ":SYSTEM:ERROR?", number);
        if (status != METER_SUCCESS) return status;
        if (number != 0 && first == 0) first = number;
    }
    return first;
}

int Meter_CheckDeviceError(MeterHandle handle) {
    if (MeterStatus entry = cmd::enter(handle)) return entry;
    int eventStatus = 0;
    const MeterStatus status = Meter_GetEventStatus(handle, eventStatus);
    if (status != METER_SUCCESS) return status;
    if (eventStatus & ESR_EXECUTION_ERROR) return Meter_ReadErrorQueue(handle);
    return METER_SUCCESS;
}

MeterStatus Meter_GetOperationBit0(MeterHandle handle, int& flag) {
    Meter_SetLastStatus(METER_SUCCESS);
    int condition = 0;
    const MeterStatus status = queryInt(handle, "STAT:OPER:COND?", condition);
    if (status == METER_SUCCESS) flag = (condition & 0x01) ? 1 : 0;
    return status;
}

MeterStatus Meter_SerialPoll(MeterHandle handle, int& statusByte) {
    char stb = 0;
    if (gpib::Gpib_Backend().ibrsp(gpibDeviceOfHandle(handle), &stb) & gpib::ERR) {
        Meter_SetLastStatus(METER_ERR_SERIAL_POLL);
        return METER_ERR_SERIAL_POLL;
    }
    statusByte = static_cast<unsigned char>(stb);
    return METER_SUCCESS;
}

double Meter_ParseOhmValue(const std::string& text) {
    const double value = textnum::leadingReal(text);
    // The unit word counts only after the first character.
    const std::string_view rest =
        text.empty() ? std::string_view() : std::string_view(text).substr(1);
    // The units of the ranges that are not plain ohms, the first found
    // counting ("MOHM" before "KOHM").
    for (const MeterRange& r : Meter_Ranges()) {
        if (r.unitPower == 0 || textnum::findNoCase(rest, r.unit) == std::string_view::npos)
            continue;
        const double factor = std::pow(10.0, std::abs(r.unitPower));
        return r.unitPower < 0 ? value / factor : value * factor;
    }
    return value;
}

int Meter_RangeIndexFromText(const std::string& text) {
    for (const MeterRange& r : Meter_Ranges())
        if (textnum::equalsNoCase(text, r.keyword)) return r.index;
    return 0;
}

}  // namespace hv7418
