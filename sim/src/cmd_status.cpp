// The status model: operation and questionable registers, the resistance
// status register, the event status register, the service request enable
// register and the error queue.

#include <cstdio>

#include "command_table.h"

namespace metersim {

namespace {

int operEvent(Engine& e, Call& c) {
    SIM_CHECK(paramCount(c, 0));
    c.answer(std::to_string(e.st.operEvent));
    e.st.operEvent = 0;
    return 0;
}
int operCond(Engine& e, Call& c) {
    SIM_CHECK(paramCount(c, 0));
    c.answer(std::to_string(e.operCondition()));
    return 0;
}
int operEnable(Engine& e, Call& c) {
    SIM_CHECK(paramCount(c, 1));
    int v = 0;
    SIM_CHECK(intParam(c, 0, 0, 65535, v));
    e.st.operEnable = static_cast<std::uint16_t>(v);
    return 0;
}
int operEnableGet(Engine& e, Call& c) {
    c.answer(std::to_string(e.st.operEnable));
    return 0;
}
int quesEvent(Engine& e, Call& c) {
    SIM_CHECK(paramCount(c, 0));
    c.answer(std::to_string(e.st.quesEvent));
    e.st.quesEvent = 0;
    return 0;
}
int quesCond(Engine& e, Call& c) {
    c.answer(std::to_string(e.st.quesCond));
    return 0;
}
int quesEnable(Engine& e, Call& c) {
    SIM_CHECK(paramCount(c, 1));
    int v = 0;
    SIM_CHECK(intParam(c, 0, 0, 65535, v));
    e.st.quesEnable = static_cast<std::uint16_t>(v);
    return 0;
}
int quesEnableGet(Engine& e, Call& c) {
    c.answer(std::to_string(e.st.quesEnable));
    return 0;
}
// The resistance status of the last measurement, two hexadecimal digits.
int fres(Engine& e, Call& c) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%02X", e.st.fres);
    c.answer(buf);
    return 0;
}
int preset(Engine& e, Call& c) {
    SIM_CHECK(paramCount(c, 0));
    e.st.operEnable = 0;
    e.st.quesEnable = 0;
    return 0;
}
int error(Engine& e, Call& c) {
    SIM_CHECK(paramCount(c, 0));
    if (e.st.errors.empty()) {
        c.answer("0,\"No error\"");
        return 0;
    }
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
    e.st.rqs = false;
    return 0;
}
int eseSet(Engine& e, Call& c) {
    SIM_CHECK(paramCount(c, 1));
    int v = 0;
    SIM_CHECK(intParam(c, 0, 0, 255, v));
    e.st.ese = static_cast<std::uint8_t>(v);
    return 0;
}
int eseGet(Engine& e, Call& c) {
    c.answer(std::to_string(e.st.ese));
    return 0;
}
int esr(Engine& e, Call& c) {
    SIM_CHECK(paramCount(c, 0));
    c.answer(std::to_string(e.st.esr));
    e.st.esr = 0;
    return 0;
}
int sreSet(Engine& e, Call& c) {
    SIM_CHECK(paramCount(c, 1));
    int v = 0;
    SIM_CHECK(intParam(c, 0, 0, 255, v));
    e.st.sre = static_cast<std::uint8_t>(v & ~STB_RQS);
    return 0;
}
int sreGet(Engine& e, Call& c) {
    c.answer(std::to_string(e.st.sre));
    return 0;
}
int stb(Engine& e, Call& c) {
    SIM_CHECK(paramCount(c, 0));
    std::uint8_t v = e.statusByte();
    if (v & e.st.sre) v |= STB_RQS;  // master summary status
    c.answer(std::to_string(v));
    return 0;
}
int opc(Engine& e, Call& c) {
    SIM_CHECK(paramCount(c, 0));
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
    return paramCount(c, 0);
}

}  // namespace

void addStatusCommands(CommandList& l) {
    l.insert(l.end(), {
                          {"STATus:OPERation?", operEvent},
                          {"STATus:OPERation:EVENt?", operEvent},
                          {"STATus:OPERation:CONDition?", operCond},
                          {"S:O:C?", operCond},
                          {"STATus:OPERation:ENABle", operEnable},
                          {"STATus:OPERation:ENABle?", operEnableGet},
                          {"STATus:QUEStionable?", quesEvent},
                          {"STATus:QUEStionable:EVENt?", quesEvent},
                          {"STATus:QUEStionable:CONDition?", quesCond},
                          {"STATus:QUEStionable:ENABle", quesEnable},
                          {"STATus:QUEStionable:ENABle?", quesEnableGet},
                          {"STATus:QUEStionable:FRESistance?", fres},
                          {"STATus:PRESet", preset},
                          {"SYSTem:ERRor?", error},
                          {"SYSTem:ERRor:NEXT?", error},
                          {"*CLS", cls},
                          {"*ESE", eseSet},
                          {"*ESE?", eseGet},
                          {"*ESR?", esr},
                          {"*SRE", sreSet},
                          {"*SRE?", sreGet},
                          {"*STB?", stb},
                          {"*OPC", opc},
                          {"*OPC?", opcQuery},
                          {"*TST?", tst},
                          {"*WAI", wai},
                      });
}

}  // namespace metersim
