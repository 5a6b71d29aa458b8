#pragma once
// The control side of the fake NI-488.2-style library: what the tests use to
// script its one device and to read what was called. Resolved from the
// loaded library by name (the tests load the very file the back end loads,
// so both see the same state).
//
// The device listens at one primary address (5 unless set). A read takes the
// next queued reply (up to the end-of-string byte when the descriptor's mode
// asks for it); with nothing queued it times out at once. The status byte is
// set by the test; bit 6 (request for service) asserts SRQ, and a serial poll
// takes bit 6 back. Nothing in the library waits for real.

extern "C" {

// Autopoll modes: how a device-level ibwait on RQS behaves.
enum {
    FAKEGPIB_AUTOPOLL_IGNORED = 0,  // RQS never shows: the wait times out
    FAKEGPIB_AUTOPOLL_WORKS = 1,    // the board polls and reports RQS
    FAKEGPIB_AUTOPOLL_REFUSED = 2,  // the wait fails with ERR and ECAP
};

// Everything back to the start: no descriptors, no replies, status byte 0,
// automatic polling working, board waits working.
typedef void (*fakegpib_reset_fn)(void);
typedef void (*fakegpib_set_device_pad_fn)(int pad);
typedef void (*fakegpib_queue_reply_fn)(const char* bytes, long count);
typedef void (*fakegpib_set_status_byte_fn)(int statusByte);
typedef void (*fakegpib_set_autopoll_fn)(int mode);
// 0: board-level waits fail with ERR (ENEB).
typedef void (*fakegpib_set_board_waits_fn)(int work);
// The next call of the named function fails with ERR and this error number.
typedef void (*fakegpib_fail_next_fn)(const char* function, int error);
// Every call so far, one per line, arguments in decimal, written data with
// CR and LF shown as \r and \n ("ibwrt 1 6 *IDN?\n").
typedef const char* (*fakegpib_calls_fn)(void);
// Forgets the calls and the count of serial polls (the device stays as it is).
typedef void (*fakegpib_forget_calls_fn)(void);
// Serial polls that reached the device.
typedef int (*fakegpib_device_polls_fn)(void);
}
