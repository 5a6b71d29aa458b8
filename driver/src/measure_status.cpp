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

// Whether the last fetch of a session lost its "FE?" on the wire; a number
// outside 1..10 gets a scratch flag.
bool& fetchLostBeforeOf(MeterHandle handle) {
    static bool scratch = false;
    if (handle < 1 || handle > METER_MAX_SESSIONS) {
        scratch = false;
        return scratch;
    }
    return driverState().slots[handle].fetchLostBefore;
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
    // The value goes out as the meter wrote it: the layout of a value beyond
    // its number and unit word is the meter's.
    std::string reply;
    const MeterStatus status = Meter_Query(handle, "FE?", reply);
    if (status != METER_SUCCESS) return status;
    sink.deliver(reply);
    return METER_SUCCESS;
}

// A "FE?" refused with NAK or answered with bytes that do not frame is asked
// once more; the poll goes first again.
bool askAgain(MeterStatus status) {
    return status == METER_ERR_NAK || Meter_IsFramingError(status);
}

// Over RS-232 the meter cannot ask for service, so the fetch polls: "FE?"
// goes out only after "S:O:C?" showed a value ready, each time. A meter that
// hands each value out once has nothing more to send for a value it took,
// and one that repeats its newest value would give that value twice; either
// way a "FE?" without the poll could deliver the next value in place of the
// one it was asked for. The reply is delivered as the meter wrote it.
MeterStatus fetchSerial(MeterHandle handle, const FetchSink& sink) {
    bool& lostBefore = fetchLostBeforeOf(handle);
    std::string reply;
    MeterStatus failure = METER_SUCCESS;  // of the last "FE?" sent
    bool ready = false;
    for (int attempt = 0; attempt < 2; ++attempt) {
        int condition = 0;
        const MeterStatus polled = queryInt(handle, "S:O:C?", condition);
        if (polled != METER_SUCCESS) return polled;
        ready = (condition & METER_OPER_VALUE_READY) != 0;
        if (!ready) break;
        reply.clear();
        failure = Meter_Query(handle, "FE?", reply);
        if (!askAgain(failure)) break;
    }
    if (!ready && failure == METER_SUCCESS) {
        Meter_SetLastStatus(METER_ERR_EOT);
        return METER_ERR_EOT;
    }
    if (failure == METER_SUCCESS) {
        lostBefore = false;
        if (reply.find(">>>") != std::string::npos) {
            sink.empty();
            int reg = 0;
            const MeterStatus status = Meter_GetResistanceStatus(handle, reg);
            if (status != METER_SUCCESS) return status;
            Meter_SetLastStatus(METER_ERR_OVERRANGE);
            return METER_ERR_OVERRANGE;
        }
        sink.deliver(reply);
        return METER_SUCCESS;
    }
    // EOT: the meter has nothing to send, no value this time. A refusal is
    // the caller's to see: a meter that refuses every "FE?" never delivers.
    if (failure == METER_ERR_EOT || failure == METER_ERR_NAK) {
        lostBefore = false;
        if (failure == METER_ERR_NAK) return failure;
        Meter_SetLastStatus(METER_SUCCESS);
        return METER_SUCCESS;
    }
    // The "FE?" was lost on the wire (no answer in time, a broken answer):
    // no value this time; the next fetch polls again. When the fetch before
    // lost its "FE?" as well, the failure is the caller's to see.
    const bool wasLost = lostBefore;
    lostBefore = true;
    if (wasLost) return failure;
    Meter_SetLastStatus(METER_SUCCESS);
    return METER_SUCCESS;
}

MeterStatus fetch(MeterHandle handle, const FetchSink& sink) {
    if (MeterStatus entry = cmd::enter(handle)) return entry;
    return linkOfHandle(handle) == InterfaceKind::Gpib ? fetchGpib(handle, sink)
                                                       : fetchSerial(handle, sink);
}

// A new start or a stop begins the count of lost fetches anew.
void forgetLostFetch(MeterHandle handle) {
    if (handle < 1 || handle > METER_MAX_SESSIONS) return;
    driverState().slots[handle].fetchLostBefore = false;
}

}  // namespace

MeterStatus Meter_Initiate(MeterHandle handle) {
    if (MeterStatus entry = cmd::enter(handle)) return entry;
    forgetLostFetch(handle);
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
    forgetLostFetch(handle);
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
