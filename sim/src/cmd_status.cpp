// The status model: operation and questionable registers, the resistance
// status register, the event status register, the service request enable
// register and the error queue.

#include <cstdio>

#include "command_table.h"

namespace metersim {

namespace {

// An event register answers and starts afresh.
template <typename T>
int readEvents(Call& c, T& events) {
    SIM_CHECK(paramCount(c, 0));
    // Reading an event register answers its value and then zeroes it, so two reads in a row give
    // the value and then 0.
    c.answer(std::to_string(events));
    events = 0;
    return 0;
}

int operEvent(Engine& e, Call& c) {
    return readEvents(c, e.st.operEvent);
}
int operCond(Engine& e, Call& c) {
    SIM_CHECK(paramCount(c, 0));
    // The condition is computed by the engine on each query and is not cleared by reading.
    c.answer(std::to_string(e.operCondition()));
    return 0;
}
int quesEvent(Engine& e, Call& c) {
    return readEvents(c, e.st.quesEvent);
}
int quesCond(Engine& e, Call& c) {
    c.answer(std::to_string(e.st.quesCond));
    return 0;
}
// The resistance status of the last measurement, two hexadecimal digits.
int fres(Engine& e, Call& c) {
    char buf[8];
    // The value is zero-padded to two capital hex digits, so 10 answers "0A".
    std::snprintf(buf, sizeof buf, "%02X", e.st.fres);
    c.answer(buf);
    return 0;
}
int preset(Engine& e, Call& c) {
    SIM_CHECK(paramCount(c, 0));
    // Only the enable masks are cleared here. Pending events and the error queue stay as they are.
    e.st.operEnable = 0;
    e.st.quesEnable = 0;
    return 0;
}
int error(Engine& e, Call& c) {
    SIM_CHECK(paramCount(c, 0));
    if (e.st.errors.empty()) {
        // An empty queue answers the no-error entry instead of failing.
        c.answer("0,\"No error\"");
        return 0;
    }
    // The queue is read from the front, so errors come out oldest first, each one only once.
    auto [number, text] = e.st.errors.front();
    e.st.errors.pop_front();
    c.answer(std::to_string(number) + ",\"" + text + "\"");
    return 0;
}
int cls(Engine& e, Call& c) {
    SIM_CHECK(paramCount(c, 0));
    e.st.operEvent = 0;
    e.st.quesEvent = 0;
    e.st.esr = 0;
    e.st.errors.clear();
    // Clearing also drops the request-for-service flag along with the event registers and the
    // error queue.
    e.st.rqs = false;
    return 0;
}
int esr(Engine& e, Call& c) {
    return readEvents(c, e.st.esr);
}
int stb(Engine& e, Call& c) {
    SIM_CHECK(paramCount(c, 0));
    std::uint8_t v = e.statusByte();
    // Any status bit also enabled in sre raises STB_RQS in the answer. For example, if a bit is
    // set in both statusByte and sre, the answer adds STB_RQS.
    if (v & e.st.sre) v |= STB_RQS;  // master summary status
    c.answer(std::to_string(v));
    return 0;
}
int opc(Engine& e, Call& c) {
    SIM_CHECK(paramCount(c, 0));
    // Sets the lowest bit of the event status register.
    e.setEsr(0x01);
    return 0;
}
int opcQuery(Engine&, Call& c) {
    c.answer("1");
    return 0;
}
int tst(Engine&, Call& c) {
    c.answer("0");
    return 0;
}
int wai(Engine&, Call& c) {
    // Does nothing beyond refusing parameters.
    return paramCount(c, 0);
}

// The request-for-service bit cannot be enabled.
void maskServiceRequest(Engine& e, int) {
    // Runs after *SRE stores its value, so a request that includes STB_RQS keeps only the other
    // bits.
    e.st.sre &= ~STB_RQS;
}

}  // namespace

void addStatusCommands(CommandList& l) {
    using namespace rows;
    // clang-format off
    l.properties.insert(l.properties.end(), {
        integer("STATus:OPERation:ENABle", FIELD(st.operEnable), 0, 65535),
        integer("STATus:QUEStionable:ENABle", FIELD(st.quesEnable), 0, 65535),
        integer("*ESE", FIELD(st.ese), 0, 255),
        integer("*SRE", FIELD(st.sre), 0, 255).then(maskServiceRequest),
    });
    // "S:O:C?" has no lower-case letters, so its short and long forms are equal and only that
    // exact spelling matches it.
    l.handlers.insert(l.handlers.end(), {
        {"STATus:OPERation?", operEvent},
        {"STATus:OPERation:EVENt?", operEvent},
        {"STATus:OPERation:CONDition?", operCond},
        {"S:O:C?", operCond},
        {"STATus:QUEStionable?", quesEvent},
        {"STATus:QUEStionable:EVENt?", quesEvent},
        {"STATus:QUEStionable:CONDition?", quesCond},
        {"STATus:QUEStionable:FRESistance?", fres},
        {"STATus:PRESet", preset},
        {"SYSTem:ERRor?", error},
        {"SYSTem:ERRor:NEXT?", error},
        {"*CLS", cls},
        {"*ESR?", esr},
        {"*STB?", stb},
        {"*OPC", opc},
        {"*OPC?", opcQuery},
        {"*TST?", tst},
        {"*WAI", wai},
    });
    // clang-format on
}

}  // namespace metersim
