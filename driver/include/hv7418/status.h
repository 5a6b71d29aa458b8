#pragma once
// Status codes of the instrument driver. Every operation returns one of these
// (or, where stated, an argument-check code -1..-20, a serial library error
// number, or the meter's own SCPI error number).

namespace hv7418 {

using MeterHandle = int;
using MeterStatus = int;

inline constexpr MeterStatus METER_SUCCESS = 0;
inline constexpr MeterStatus METER_ERR_NO_SLOT = 220;        // no slot free, or no GPIB device
inline constexpr MeterStatus METER_ERR_PORT_NOT_OPEN = 221;  // close: the slot's port is not open
inline constexpr MeterStatus METER_ERR_DEVICE_CLEAR = 224;   // GPIB device clear failed
inline constexpr MeterStatus METER_ERR_WRITE = 230;          // write failed
inline constexpr MeterStatus METER_ERR_READ = 231;           // read failed or timed out
inline constexpr MeterStatus METER_ERR_GPIB_NOT_OPEN = 232;  // the slot's GPIB device is not open
inline constexpr MeterStatus METER_ERR_GPIB_ADDRESS = 233;   // setting the primary address failed
inline constexpr MeterStatus METER_ERR_GO_TO_LOCAL = 234;    // go-to-local failed
// Framing: the frame was answered by a byte other than ACK, NAK or EOT.
inline constexpr MeterStatus METER_ERR_FRAME_ANSWER = 235;
// Framing: a reply not ended by its line end (RS-232: CR LF ETX within the
// reply buffer; GPIB: a read that ended with neither END nor a line feed).
inline constexpr MeterStatus METER_ERR_REPLY_FRAMING = 236;
inline constexpr MeterStatus METER_ERR_GPIB_EOS = 237;  // setting end-of-string mode failed
// A command text holding a byte below 0x20 or 0x7F; nothing was sent.
inline constexpr MeterStatus METER_ERR_COMMAND_CONTROL = 238;
// A command line longer than the 300-byte command buffer; nothing was sent.
inline constexpr MeterStatus METER_ERR_COMMAND_LENGTH = 239;
// A reply that came framed but does not read as its query asks (a number
// where a keyword belongs, an empty text); the output was left unchanged.
inline constexpr MeterStatus METER_ERR_REPLY_UNREADABLE = 240;
inline constexpr MeterStatus METER_ERR_NAK = 300;  // the meter answered NAK
inline constexpr MeterStatus METER_ERR_EOT = 301;  // the meter answered EOT / no value ready
inline constexpr MeterStatus METER_ERR_SRQ_NOT_MEASURING =
    302;                                                   // SRQ with status byte 0, not measuring
inline constexpr MeterStatus METER_ERR_NO_SRQ = 303;       // no service request before the timeout
inline constexpr MeterStatus METER_ERR_SERIAL_POLL = 304;  // serial poll failed
inline constexpr MeterStatus METER_ERR_TCOMP = 310;        // resistance status bit 7
inline constexpr MeterStatus METER_ERR_U_CABLE = 311;      // bit 6
inline constexpr MeterStatus METER_ERR_I_OSIZ = 312;       // bit 5
inline constexpr MeterStatus METER_ERR_UNDERLOAD = 313;    // bit 4
inline constexpr MeterStatus METER_ERR_OVERLOAD = 314;     // bit 3
inline constexpr MeterStatus METER_ERR_I_OVER = 315;       // bit 2
inline constexpr MeterStatus METER_ERR_MEAS_I_OVER = 316;  // bit 1
inline constexpr MeterStatus METER_ERR_MEAS_U_OVER = 317;  // bit 0
inline constexpr MeterStatus METER_ERR_OVERRANGE = 318;    // ">>>" with no status bit (RS-232)
inline constexpr MeterStatus METER_ERR_LIMIT_NOT_ACK =
    330;  // limits not acknowledged (returned only)

// Error numbers of the serial layer (negative, as returned by Meter_InitSerial
// when opening, closing or setting the timeout of a port fails). Apart from
// the one for a port that is not open (-3), they lie below the argument codes
// -1..-20, so that each has a text of its own.
inline constexpr int SERIAL_ERR_NOT_OPEN = -3;       // the port is not open
inline constexpr int SERIAL_ERR_GENERIC = -101;      // unspecified failure
inline constexpr int SERIAL_ERR_BAD_PORT = -102;     // port number has no device path
inline constexpr int SERIAL_ERR_OPEN_FAILED = -104;  // the device could not be opened
inline constexpr int SERIAL_ERR_CONFIG = -105;       // baud rate or line settings refused
inline constexpr int SERIAL_ERR_TIMEOUT = -106;      // a read or write did not finish in time
inline constexpr int SERIAL_ERR_IO = -107;           // the device reported an I/O error
inline constexpr int SERIAL_ERR_GONE = -108;  // the device vanished (adapter pulled, pty closed)

// One line of meaning for a status code, for the program and the CLI.
const char* Meter_StatusText(MeterStatus status);

// The failure classes. Each status belongs to at most one of the first four.
//
// The link failed: a write or read failed or timed out (230, 231); on GPIB
// also no service request before the timeout (303) or a failed serial poll
// (304), which a silent device gives as well.
bool Meter_IsLinkFailure(MeterStatus status);
// The bytes that came back do not frame: an answer to a frame other than
// ACK, NAK or EOT (235), or a reply not ended by its line end (236).
bool Meter_IsFramingError(MeterStatus status);
// The meter refused: NAK (300) or EOT (301).
bool Meter_IsRefusal(MeterStatus status);
// A framed reply that does not read as its query asks (240).
bool Meter_IsReplyUnreadable(MeterStatus status);

// A write or read failed (230, 231, time-outs included) or the framing
// failed (235, 236): the link did not carry the exchange. A transfer stops
// at these.
bool Meter_IsTransportFailure(MeterStatus status);
// Worth one more try of the same exchange: a NAK, a framing error, a write or
// a read that failed or timed out. (A write fails at once on a port that is
// gone; the second try of a GPIB-Ethernet controller that dropped the
// connection waits up to its timeout for it to come back.)
bool Meter_IsWorthRetrying(MeterStatus status);

// What a failed status means to a person, by its class: "the meter did not
// answer in time" (a link failure), "the meter refused the command", "the
// meter's answer was garbled", "the meter's reply could not be read"; any
// other status gives its Meter_StatusText. Messages put it after the
// status number ("7418-Error: Config-Limits 231 - the meter did not answer
// in time"), in the window and in dlv7418-cli alike.
const char* Meter_FailureWords(MeterStatus status);

}  // namespace hv7418
