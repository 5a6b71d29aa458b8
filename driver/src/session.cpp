// Driver sessions: the table of ten slots, the two open operations, close,
// go-to-local and the two primitives (command, query) over RS-232 and GPIB.
#include "hv7418/session.h"

#include <cmath>
#include <limits>
#include <set>

#include "command_tables.h"
#include "driver_state.h"
#include "hv7418/link_constants.h"
#include "hv7418/measure_status.h"
#include "hv7418/textnum.h"
#include "hv7418/transport/gpib.h"
#include "hv7418/transport/serial.h"

namespace hv7418 {

namespace {

constexpr unsigned char STX = 0x02;
constexpr unsigned char ETX = 0x03;
constexpr unsigned char EOT = 0x04;
constexpr unsigned char ACK = 0x06;
constexpr unsigned char NAK = 0x15;

// The longest reply text read before ETX.
constexpr size_t SERIAL_REPLY_MAX = METER_BUFFER_SIZE - 1;

DriverState& state() {
    return driverState();
}

int serialPortOf(MeterHandle handle) {
    if (handle < 1 || handle > METER_MAX_SESSIONS) return 0;
    return state().slots[handle].serialPort;
}

std::string buildLine(const std::string& command) {
    return command + '\n';
}

// --- RS-232 framing -----------------------------------------------------------

// The moment by which an answer must be complete: the port's timeout from now
// (no deadline when the port has none set).
long long serialDeadline(int port) {
    const long long timeout = serial::Serial_TimeoutMs(port);
    if (timeout < 0) return std::numeric_limits<long long>::max() / 2;
    return serial::Serial_NowMs() + timeout;
}

MeterStatus serialSendFrame(int port, const std::string& line) {
    serial::Serial_DiscardInput(port);
    std::string frame;
    frame.reserve(line.size() + 2);
    frame.push_back(static_cast<char>(STX));
    frame += line;
    frame.push_back(static_cast<char>(ETX));
    if (serial::Serial_Write(port, frame.data(), frame.size()) != 0) return METER_ERR_WRITE;
    unsigned char answer = 0;
    if (serial::Serial_ReadByteBy(port, answer, serialDeadline(port)) != 0) return METER_ERR_READ;
    if (answer == ACK) return METER_SUCCESS;
    if (answer == EOT) return METER_ERR_EOT;
    if (answer == NAK) return METER_ERR_NAK;
    return METER_ERR_FRAME_ANSWER;
}

// Reads the meter's answer to EOT, all of it by one deadline (the port's
// timeout from now): its start byte STX (EOT: nothing to send), the reply
// text, ETX. Bytes before the STX are dropped: a late acknowledge of an
// earlier frame or line noise is not part of the reply. The text must end
// with the meter's line end CR LF, which is removed; an ETX before any STX
// (the start byte was lost), a reply with no ETX within the reply buffer, or
// one without its line end, is a framing error.
MeterStatus serialReadReply(int port, std::string& reply) {
    const long long deadline = serialDeadline(port);
    for (int skipped = 0;; ++skipped) {
        unsigned char start = 0;
        if (serial::Serial_ReadByteBy(port, start, deadline) != 0) return METER_ERR_READ;
        if (start == STX) break;
        if (start == EOT) return METER_ERR_EOT;
        if (start == ETX || skipped == METER_SERIAL_NOISE_MAX) return METER_ERR_REPLY_FRAMING;
    }
    std::string text;
    text.reserve(SERIAL_REPLY_MAX);
    for (;;) {
        unsigned char byte = 0;
        if (serial::Serial_ReadByteBy(port, byte, deadline) != 0) return METER_ERR_READ;
        if (byte == ETX) break;
        // No ETX after a full buffer: the reply does not fit.
        if (text.size() == SERIAL_REPLY_MAX) return METER_ERR_REPLY_FRAMING;
        text.push_back(static_cast<char>(byte));
    }
    if (text.size() < 2 || text.compare(text.size() - 2, 2, "\r\n") != 0)
        return METER_ERR_REPLY_FRAMING;
    text.resize(text.size() - 2);
    reply = text;
    return METER_SUCCESS;
}

MeterStatus serialQuery(int port, const std::string& line, std::string& reply) {
    MeterStatus status = serialSendFrame(port, line);
    if (status != METER_SUCCESS) return status;
    serial::Serial_DiscardInput(port);
    const char eot = static_cast<char>(EOT);
    serial::Serial_Write(port, &eot, 1);
    status = serialReadReply(port, reply);
    if (status != METER_SUCCESS) return status;
    const char ack = static_cast<char>(ACK);
    serial::Serial_Write(port, &ack, 1);
    unsigned char closing = 0;
    serial::Serial_ReadByteBy(port, closing, serialDeadline(port));
    return METER_SUCCESS;
}

// --- GPIB transfer ------------------------------------------------------------

MeterStatus gpibWrite(int ud, const std::string& line) {
    gpib::GpibBackend& bus = gpib::Gpib_Backend();
    int sta = bus.ibwrt(ud, line.data(), static_cast<long>(line.size()));
    // The error bit of the status word is the library's verdict; its error
    // number is only meaningful with that bit (EDVR is 0).
    if (sta & gpib::ERR) return METER_ERR_WRITE;
    return METER_SUCCESS;
}

// The largest timeout code whose time fits into ms (at least code 1).
int timeoutCodeWithin(long long ms) {
    int code = 1;
    for (int c = 1; c <= 17; ++c)
        if (gpib::timeoutCodeToMs(c) <= ms) code = c;
    return code;
}

// A read ended as a reply should: with END or with the line feed.
bool gpibReadEnded(int sta, const char* buffer, long count) {
    return (sta & gpib::END) || (count > 0 && buffer[count - 1] == '\n');
}

MeterStatus gpibRead(int ud, int timeoutCode, std::string& reply) {
    gpib::GpibBackend& bus = gpib::Gpib_Backend();
    const long long timeoutMs = gpib::timeoutCodeToMs(timeoutCode);
    const long long deadline = timeoutMs < 0 ? -1 : bus.nowMs() + timeoutMs;
    char buffer[METER_BUFFER_SIZE];
    int sta = bus.ibrd(ud, buffer, METER_BUFFER_SIZE);
    if (sta & gpib::ERR) return METER_ERR_READ;
    long count = bus.ibcntl();
    if (count < 0) count = 0;
    if (count > METER_BUFFER_SIZE) count = METER_BUFFER_SIZE;
    if (gpibReadEnded(sta, buffer, count)) {
        reply.assign(buffer, count >= 2 ? static_cast<size_t>(count - 2) : 0);
        return METER_SUCCESS;
    }
    // Cut, or longer than the buffer: take the rest off the bus so that it
    // cannot be read as the reply of the next query, within what is left of
    // the timeout (each read given only the time left).
    bool shortened = false;
    int guard = 0;
    while (!gpibReadEnded(sta, buffer, count) && count > 0 && guard++ < 1000) {
        if (deadline >= 0) {
            const long long left = deadline - bus.nowMs();
            if (left <= 0) break;
            if (left < timeoutMs) {
                bus.ibtmo(ud, timeoutCodeWithin(left));
                shortened = true;
            }
        }
        sta = bus.ibrd(ud, buffer, METER_BUFFER_SIZE);
        if (sta & gpib::ERR) break;
        count = bus.ibcntl();
        if (count > METER_BUFFER_SIZE) count = METER_BUFFER_SIZE;
    }
    if (shortened) bus.ibtmo(ud, timeoutCode);
    return METER_ERR_REPLY_FRAMING;
}

// A command text that can go on the wire: no control byte (which would break
// the framing), and the line fits the command buffer.
MeterStatus checkCommandText(const std::string& command) {
    for (const char c : command) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) return METER_ERR_COMMAND_CONTROL;
    }
    if (command.size() + 1 > static_cast<size_t>(METER_BUFFER_SIZE))
        return METER_ERR_COMMAND_LENGTH;
    return METER_SUCCESS;
}

// --- slots --------------------------------------------------------------------

// Devices the driver opened, by descriptor.
std::set<int>& openedDevices() {
    static std::set<int> devices;
    return devices;
}

// Releases the driver's devices that no slot holds any more. With a device
// manager this step freed devices left behind under the driver's prefix; with
// devices opened directly those can only be the driver's own, and a device
// that a slot still holds stays open, so a second session never takes the
// first one's device away.
void releaseUnheldGpibDevices() {
    std::set<int> held;
    for (int i = 1; i <= METER_MAX_SESSIONS; ++i)
        if (state().slots[i].gpibDevice > 0) held.insert(state().slots[i].gpibDevice);
    for (auto it = openedDevices().begin(); it != openedDevices().end();) {
        if (held.count(*it) == 0) {
            gpib::Gpib_Backend().ibonl(*it, 0);
            it = openedDevices().erase(it);
        } else {
            ++it;
        }
    }
}

bool holdsSerialPort(const Slot& slot) {
    return slot.serialPort != 0;
}
// Also a descriptor left behind by a failed address setting, which the next
// GPIB open reuses.
bool holdsGpibDevice(const Slot& slot) {
    return slot.gpibAddress != 0 || slot.gpibDevice > 0;
}

int openGpibSlot(int address) {
    DriverState& s = state();
    int found = -1;
    for (int i = 1; i <= METER_MAX_SESSIONS && found < 0; ++i)
        if (s.slots[i].gpibAddress == address && !holdsSerialPort(s.slots[i])) found = i;
    for (int i = 1; i <= METER_MAX_SESSIONS && found < 0; ++i)
        if (s.slots[i].gpibAddress == 0 && !holdsSerialPort(s.slots[i])) found = i;
    if (found < 0) {
        s.last = METER_ERR_NO_SLOT;
        return -1;
    }
    Slot& slot = s.slots[found];
    slot.link = InterfaceKind::Gpib;
    gpib::GpibBackend& bus = gpib::Gpib_Backend();
    if (slot.gpibDevice <= 0) {
        if (s.openCounter <= 0) releaseUnheldGpibDevices();
        // Board 0, no secondary address, 10 s, EOI with the last byte.
        int ud = bus.ibdev(0, address, 0, gpib::T10s, 1, 0);
        slot.gpibDevice = ud > 0 ? ud : 0;
        if (ud > 0) openedDevices().insert(ud);
        if (ud <= 0) {
            s.last = METER_ERR_NO_SLOT;
            return -1;
        }
    }
    if (bus.ibpad(slot.gpibDevice, address) & gpib::ERR) {
        s.last = METER_ERR_GPIB_ADDRESS;
        return -1;
    }
    slot.gpibAddress = address;
    ++s.openCounter;
    return found;
}

void closeGpibSlot(int slotNumber) {
    DriverState& s = state();
    Slot& slot = s.slots[slotNumber];
    gpib::Gpib_Backend().ibonl(slot.gpibDevice, 0);
    openedDevices().erase(slot.gpibDevice);
    slot.gpibDevice = 0;
    slot.gpibAddress = 0;
    --s.openCounter;
}

int openSerialSlot(int port, int baud, double timeoutSeconds) {
    DriverState& s = state();
    s.last = METER_SUCCESS;
    int found = -1;
    for (int i = 1; i <= METER_MAX_SESSIONS && found < 0; ++i)
        if (s.slots[i].serialPort == port) found = i;
    for (int i = 1; i <= METER_MAX_SESSIONS && found < 0; ++i)
        if (s.slots[i].serialPort == 0 && !holdsGpibDevice(s.slots[i])) found = i;
    if (found < 0) {
        s.last = METER_ERR_NO_SLOT;
        return -1;
    }
    Slot& slot = s.slots[found];
    slot.link = InterfaceKind::Rs232;
    slot.fetchLostBefore = false;
    if (slot.serialPort == 0) {
        if (s.openCounter > 0) {
            int err = serial::Serial_Close(port);
            if (err != 0 && err != SERIAL_ERR_NOT_OPEN) {
                s.last = err;
                return -1;
            }
        }
        int err = serial::Serial_Open(port, baud);
        if (err != 0) {
            s.last = err;
            return -1;
        }
        ++s.openCounter;
        slot.serialPort = port;
    }
    int err = serial::Serial_SetTimeout(port, timeoutSeconds);
    if (err != 0) {
        s.last = err;
        return -1;
    }
    return found;
}

MeterStatus closeSerialSlot(int slotNumber) {
    DriverState& s = state();
    Slot& slot = s.slots[slotNumber];
    if (slot.serialPort == 0) return METER_ERR_PORT_NOT_OPEN;
    int err = serial::Serial_Close(slot.serialPort);
    slot.serialPort = 0;
    --s.openCounter;
    return err;
}

}  // namespace

// --- module state ---------------------------------------------------------------

DriverState& driverState() {
    static DriverState instance;
    return instance;
}

void Meter_SetupTables() {
    DriverState& s = state();
    if (!s.tablesSetUp) {
        for (Slot& slot : s.slots) slot = Slot{};
        s.openCounter = -1;
        s.tablesSetUp = true;
    }
    Meter_FillCommandTables();
}

MeterStatus Meter_LastStatus() {
    return state().last;
}
InterfaceKind Meter_InterfaceKind() {
    return state().kind;
}
int Meter_OpenCounter() {
    return state().openCounter;
}
void Meter_SetLastStatus(MeterStatus status) {
    state().last = status;
}

void Meter_SetReplyReading(ReplyReading reading) {
    state().reading = reading;
}
ReplyReading Meter_GetReplyReading() {
    return state().reading;
}
const std::vector<UnreadableReply>& Meter_UnreadableReplies() {
    return state().unreadable;
}
void Meter_NoteUnreadableReply(const std::string& query, const std::string& reply) {
    state().unreadable.push_back({query, reply});
}
void Meter_ClearUnreadableReplies() {
    state().unreadable.clear();
}
const std::string& Meter_LastCommand() {
    return state().lastCommand;
}
void Meter_ForgetLastCommand() {
    state().lastCommand.clear();
}

int Meter_CheckIntRange(int value, int lowest, int highest, MeterStatus code) {
    if (value < lowest || value > highest) {
        state().last = code;
        return -1;
    }
    return 0;
}

int Meter_CheckRealRange(double value, double lowest, double highest, MeterStatus code) {
    if (!(value >= lowest && value <= highest)) {  // NaN fails both comparisons
        state().last = code;
        return -1;
    }
    return 0;
}

void Meter_ResetForTests() {
    DriverState& s = state();
    for (int i = 1; i <= METER_MAX_SESSIONS; ++i) {
        Slot& slot = s.slots[i];
        if (slot.serialPort != 0) serial::Serial_Close(slot.serialPort);
        if (slot.gpibDevice > 0) gpib::Gpib_Backend().ibonl(slot.gpibDevice, 0);
    }
    openedDevices().clear();
    s = DriverState{};
}

// --- primitives -----------------------------------------------------------------

MeterStatus Meter_WriteCommand(MeterHandle handle, const std::string& command) {
    DriverState& s = state();
    s.lastCommand = command;
    s.last = checkCommandText(command);
    if (s.last != METER_SUCCESS) return s.last;
    const std::string line = buildLine(command);
    if (linkOfHandle(handle) == InterfaceKind::Rs232)
        s.last = serialSendFrame(serialPortOf(handle), line);
    else
        s.last = gpibWrite(gpibDeviceOfHandle(handle), line);
    return s.last;
}

MeterStatus Meter_Query(MeterHandle handle, const std::string& command, std::string& reply) {
    DriverState& s = state();
    s.lastCommand = command;
    s.last = checkCommandText(command);
    if (s.last != METER_SUCCESS) return s.last;
    const std::string line = buildLine(command);
    if (linkOfHandle(handle) == InterfaceKind::Rs232) {
        s.last = serialQuery(serialPortOf(handle), line, reply);
    } else {
        const int ud = gpibDeviceOfHandle(handle);
        s.last = gpibWrite(ud, line);
        if (s.last == METER_SUCCESS) s.last = gpibRead(ud, gpibTimeoutCodeOfHandle(handle), reply);
    }
    return s.last;
}

// --- opening and closing --------------------------------------------------------

MeterStatus Meter_InitGpib(int address, int timeoutCode, int reset, std::string& identification,
                           MeterHandle& handle) {
    DriverState& s = state();
    s.last = METER_SUCCESS;
    Meter_SetupTables();
    s.kind = InterfaceKind::Gpib;
    if (Meter_CheckIntRange(address, 0, 30, -1) != 0) return s.last;
    if (Meter_CheckIntRange(reset, 0, 1, -2) != 0) return s.last;

    const int slot = openGpibSlot(address);
    if (slot <= 0) return s.last;
    gpib::GpibBackend& bus = gpib::Gpib_Backend();
    const int ud = s.slots[slot].gpibDevice;
    bus.ibtmo(ud, timeoutCode);
    s.slots[slot].gpibTimeoutCode = timeoutCode;
    // End a read at line feed.
    if (bus.ibeos(ud, gpib::REOS | 0x0A) & gpib::ERR) {
        s.last = METER_ERR_GPIB_EOS;
        return s.last;
    }
    bus.ibconfig(ud, gpib::IbcREADDR, 1);

    auto fail = [&](MeterStatus status) {
        closeGpibSlot(slot);
        s.last = status;
        return status;
    };
    if (reset == 1) {
        if (bus.ibclr(ud) & gpib::ERR) return fail(METER_ERR_DEVICE_CLEAR);
        for (const char* command : {"*RST", "*CLS"}) {
            const MeterStatus status = Meter_WriteCommand(slot, command);
            if (status != METER_SUCCESS) return fail(status);
        }
    }
    MeterStatus status = Meter_Query(slot, "*IDN?", identification);
    if (status != METER_SUCCESS) return fail(status);
    // Service requests for a measured value ready and for the questionable
    // bits 4 and 9.
    const std::string enables[] = {
        textnum::format("STAT:OPER:ENAB %i", METER_OPER_VALUE_READY),
        textnum::format("STAT:QUES:ENAB %i", 528),
        textnum::format("*SRE %i", METER_STB_OPERATION | METER_STB_QUESTIONABLE)};
    for (const std::string& command : enables) {
        status = Meter_WriteCommand(slot, command);
        if (status != METER_SUCCESS) return fail(status);
    }
    handle = slot;
    s.last = METER_SUCCESS;
    return METER_SUCCESS;
}

MeterStatus Meter_InitSerial(int port, int baud, double timeoutSeconds, std::string& identification,
                             int reset, MeterHandle& handle) {
    DriverState& s = state();
    s.kind = InterfaceKind::Rs232;
    s.last = METER_SUCCESS;
    Meter_SetupTables();
    if (Meter_CheckIntRange(port, 1, 16, -1) != 0) return s.last;
    if (Meter_CheckIntRange(baud, LOWEST_BAUD_RATE, HIGHEST_BAUD_RATE, -2) != 0) return s.last;
    if (Meter_CheckRealRange(timeoutSeconds, 0.0, MAX_SERIAL_TIMEOUT_SECONDS, -3) != 0)
        return s.last;
    if (Meter_CheckIntRange(reset, 0, 1, -7) != 0) return s.last;

    const int slot = openSerialSlot(port, baud, timeoutSeconds);
    if (slot <= 0) return s.last;
    auto fail = [&](MeterStatus status) {
        closeSerialSlot(slot);
        s.last = status;
        return status;
    };
    if (reset == 1) {
        const MeterStatus status = Meter_WriteCommand(slot, "*RST");
        if (status != METER_SUCCESS) return fail(status);
    }
    const MeterStatus status = Meter_Query(slot, "*IDN?", identification);
    if (status != METER_SUCCESS) return fail(status);
    handle = slot;
    s.last = METER_SUCCESS;
    return METER_SUCCESS;
}

MeterStatus Meter_Close(MeterHandle handle) {
    DriverState& s = state();
    s.last = METER_SUCCESS;
    if (Meter_CheckIntRange(handle, 1, METER_MAX_SESSIONS, -1) != 0) return s.last;
    if (linkOfHandle(handle) == InterfaceKind::Rs232) {
        s.last = closeSerialSlot(handle);
    } else if (s.slots[handle].gpibDevice <= 0) {
        s.last = METER_ERR_GPIB_NOT_OPEN;
    } else {
        closeGpibSlot(handle);
    }
    return s.last;
}

MeterStatus Meter_GoToLocal(MeterHandle handle) {
    DriverState& s = state();
    s.last = METER_SUCCESS;
    if (Meter_CheckIntRange(handle, 1, METER_MAX_SESSIONS, -1) != 0) return s.last;
    const int ud = s.slots[handle].gpibDevice;
    if (ud <= 0) {
        s.last = METER_ERR_GPIB_NOT_OPEN;
    } else if (gpib::Gpib_Backend().ibloc(ud) & gpib::ERR) {
        s.last = METER_ERR_GO_TO_LOCAL;
    }
    return s.last;
}

}  // namespace hv7418
