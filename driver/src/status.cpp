/*
 * Maps driver status codes to text and sorts them into groups that callers use to decide how to
 * report or retry a failure. Meter_StatusText gives one fixed message per listed code. The
 * Meter_Is predicates each test a fixed set of codes. Meter_FailureWords builds a plainer message
 * from those groups and falls back to Meter_StatusText. Nothing is stored, so every function
 * depends only on its argument.
 */
#include "hv7418/status.h"

namespace hv7418 {

// Returns a string literal, so callers may keep the pointer. A code not listed in the switch falls
// through to the range check after it.
const char* Meter_StatusText(MeterStatus status) {
    switch (status) {
        case METER_SUCCESS:
            return "success";
        case METER_ERR_NO_SLOT:
            return "no session slot free, or no GPIB device available";
        case METER_ERR_PORT_NOT_OPEN:
            return "the session's serial port is not open";
        case METER_ERR_DEVICE_CLEAR:
            return "GPIB device clear failed";
        case METER_ERR_WRITE:
            return "write to the meter failed";
        case METER_ERR_READ:
            return "read from the meter failed or timed out";
        case METER_ERR_GPIB_NOT_OPEN:
            return "the session's GPIB device is not open";
        case METER_ERR_GPIB_ADDRESS:
            return "setting the GPIB primary address failed";
        case METER_ERR_GO_TO_LOCAL:
            return "go-to-local failed";
        case METER_ERR_FRAME_ANSWER:
            return "framing error: the meter answered the command with a byte other than ACK";
        case METER_ERR_REPLY_FRAMING:
            return "framing error: the reply did not end with its line end (cut, or longer than "
                   "the reply "
                   "buffer)";
        case METER_ERR_GPIB_EOS:
            return "setting the GPIB end-of-string mode failed";
        case METER_ERR_COMMAND_CONTROL:
            return "the command text holds a control character; nothing was sent";
        case METER_ERR_COMMAND_LENGTH:
            return "the command text is longer than the command buffer; nothing was sent";
        case METER_ERR_REPLY_UNREADABLE:
            return "the reply could not be read";
        case SERIAL_ERR_NOT_OPEN:
            return "argument out of range, or the serial port is not open";
        case SERIAL_ERR_GENERIC:
            return "serial port error";
        case SERIAL_ERR_BAD_PORT:
            return "the serial port number has no device";
        case SERIAL_ERR_OPEN_FAILED:
            return "the serial port could not be opened";
        case SERIAL_ERR_CONFIG:
            return "the serial port refused the baud rate or line settings";
        case SERIAL_ERR_TIMEOUT:
            return "the serial port did not finish a read or write in time";
        case SERIAL_ERR_IO:
            return "the serial port reported an I/O error";
        case SERIAL_ERR_GONE:
            return "the serial port vanished (adapter pulled or far end closed)";
        case METER_ERR_NAK:
            return "the meter did not accept the command (NAK)";
        case METER_ERR_EOT:
            return "the meter has nothing to send (EOT), or no measured value is ready";
        case METER_ERR_SRQ_NOT_MEASURING:
            return "service request with status byte 0 while not measuring";
        case METER_ERR_NO_SRQ:
            return "no service request before the GPIB timeout";
        case METER_ERR_SERIAL_POLL:
            return "serial poll failed";
        case METER_ERR_TCOMP:
            return "T-Comp.Error";
        case METER_ERR_U_CABLE:
            return "U-CableError";
        case METER_ERR_I_OSIZ:
            return "I-Osiz.Error";
        case METER_ERR_UNDERLOAD:
            return "Underload";
        case METER_ERR_OVERLOAD:
            return "Overload";
        case METER_ERR_I_OVER:
            return "I-Over";
        case METER_ERR_MEAS_I_OVER:
            return "Meas.I-Over";
        case METER_ERR_MEAS_U_OVER:
            return "Meas.U-Over";
        case METER_ERR_OVERRANGE:
            return "overrange (>>>) without a resistance status bit";
        case METER_ERR_LIMIT_NOT_ACK:
            return "the meter did not acknowledge the new limits";
        default:
            break;
    }
    // Reached only by codes the switch did not match. An unmatched code from -20 to -1 reads as a
    // failed argument check, while -21 or an unmatched positive code gives "unknown status".
    if (status < 0 && status >= -20) return "argument out of range";
    return "unknown status";
}

// True when the exchange with the meter broke down: a failed write or read, no service request
// before the GPIB timeout, or a failed serial poll.
bool Meter_IsLinkFailure(MeterStatus status) {
    return status == METER_ERR_WRITE || status == METER_ERR_READ || status == METER_ERR_NO_SRQ ||
           status == METER_ERR_SERIAL_POLL;
}

bool Meter_IsFramingError(MeterStatus status) {
    return status == METER_ERR_FRAME_ANSWER || status == METER_ERR_REPLY_FRAMING;
}

// NAK and EOT are answers the meter did send, so they are kept apart from link failures.
bool Meter_IsRefusal(MeterStatus status) {
    return status == METER_ERR_NAK || status == METER_ERR_EOT;
}

bool Meter_IsReplyUnreadable(MeterStatus status) {
    return status == METER_ERR_REPLY_UNREADABLE;
}

// Unlike Meter_IsLinkFailure, this leaves out the service-request and serial-poll failures and
// adds the two framing errors.
bool Meter_IsTransportFailure(MeterStatus status) {
    return status == METER_ERR_WRITE || status == METER_ERR_READ || Meter_IsFramingError(status);
}

// The same set as Meter_IsTransportFailure plus NAK. EOT also counts as a refusal, but it is not
// offered for retry.
bool Meter_IsWorthRetrying(MeterStatus status) {
    return status == METER_ERR_NAK || status == METER_ERR_WRITE || status == METER_ERR_READ ||
           Meter_IsFramingError(status);
}

// The order of the tests matters. METER_ERR_WRITE is also a link failure, so it is tested first to
// get its own words, and only READ, NO_SRQ and SERIAL_POLL reach the "did not answer in time"
// line.
const char* Meter_FailureWords(MeterStatus status) {
    if (status == METER_ERR_WRITE) return "the meter could not be reached (the write failed)";
    if (Meter_IsLinkFailure(status)) return "the meter did not answer in time";
    if (status == METER_ERR_NAK) return "the meter refused the command";
    if (status == METER_ERR_EOT) return "the meter had nothing to send";
    if (Meter_IsFramingError(status)) return "the meter's answer was garbled";
    if (Meter_IsReplyUnreadable(status)) return "the meter's reply could not be read";
    // -1..-20 from an operation are its argument checks (a serial layer code
    // of the same number never leaves the driver).
    if (status < 0 && status >= -20) return "argument out of range";
    // Serial codes, measurement codes and anything else unmatched get the fixed text.
    return Meter_StatusText(status);
}

}  // namespace hv7418
