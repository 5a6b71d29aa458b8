/*
 * Serves a GPIB controller protocol to TCP clients on the loopback interface and passes their
 * traffic to one GpibDevice. listen() must succeed before watch() and ready() are useful, and
 * tick() must run often enough to release held replies and to listen again after a dropped
 * connection. ready() accepts clients or reads their bytes, and consume() splits those bytes into
 * ESC-unescaped lines. onLine() sends "++" lines to command() and writes other lines to the device
 * with the client's eos terminator; readToClient() and reply() carry the device's answer back. A
 * device delay stores the reply and later input in the Client until tick() calls release(), and a
 * device drop request sets dropAll_ so that tick() closes everything.
 */
#include "prologix_server.h"

#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "metersim/meter.h"

namespace metersim::app {

namespace {
// An ESC makes the next byte literal, so CR, LF, ESC and '+' can be sent as data.
constexpr char ESC = 0x1B;
// Limits both a partial line and a held client's backlog; a client that goes past it is dropped.
constexpr std::size_t LINE_MAX_BYTES = 64 * 1024;

bool isLoopback(const sockaddr_in& a) {
    return ntohl(a.sin_addr.s_addr) == INADDR_LOOPBACK;
}

// Strips trailing space, CR and tab and leading space and tab, so " 12\r" becomes "12"; a leading
// CR stays.
std::string trimmed(std::string s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\r' || s.back() == '\t')) s.pop_back();
    std::size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
    return s.substr(i);
}
}  // namespace

PrologixServer::PrologixServer(GpibDevice& device, Meter& meter, WireLog& log, int address)
    : device_(device), meter_(meter), log_(log), address_(address) {}

PrologixServer::~PrologixServer() {
    for (Client& c : clients_) {
        if (c.fd >= 0) ::close(c.fd);
    }
    if (listen_ >= 0) ::close(listen_);
}

bool PrologixServer::listen(int port) {
    listen_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listen_ < 0) {
        std::fprintf(stderr, "meter-sim: socket: %s\n", std::strerror(errno));
        return false;
    }
    int one = 1;
    // Lets pull() and then plugIn() bind the same port again straight away.
    setsockopt(listen_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);  // loopback only
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    if (::bind(listen_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        ::listen(listen_, 4) != 0) {
        std::fprintf(stderr, "meter-sim: cannot listen on 127.0.0.1:%d: %s\n", port,
                     std::strerror(errno));
        ::close(listen_);
        // listen_ >= 0 is the test for "listening" in plugIn(), watch() and the destructor.
        listen_ = -1;
        return false;
    }
    socklen_t len = sizeof a;
    // With port 0 the kernel chooses the port; reading it back keeps port_ real so plugIn()
    // rebinds the same one.
    getsockname(listen_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    // Non-blocking, so an accept with nothing pending returns at once instead of stalling the poll
    // loop.
    fcntl(listen_, F_SETFL, fcntl(listen_, F_GETFL) | O_NONBLOCK);
    return true;
}

void PrologixServer::watch(std::vector<pollfd>& fds) {
    if (listen_ >= 0) fds.push_back(pollfd{listen_, POLLIN, 0});
    for (const Client& c : clients_) fds.push_back(pollfd{c.fd, POLLIN, 0});
}

void PrologixServer::ready(const pollfd& fd) {
    if (fd.revents == 0) return;
    if (fd.fd == listen_) {
        accept();
        return;
    }
    for (Client& c : clients_) {
        if (c.fd == fd.fd) {
            receive(c);
            break;
        }
    }
    // receive() may have set dropAll_ through onLine(); tick() releases, erases and pulls in one
    // place.
    if (dropAll_) {
        tick();  // the connections go now
        return;
    }
    // drop() only marks fd as -1, so references held during the loops stay valid; the dead entries
    // are removed here.
    clients_.erase(
        std::remove_if(clients_.begin(), clients_.end(), [](const Client& c) { return c.fd < 0; }),
        clients_.end());
}

void PrologixServer::accept() {
    sockaddr_in peer{};
    socklen_t len = sizeof peer;
    // Non-blocking: a client that reads nothing must not hold the simulator
    // in a send (a stop included).
    int fd =
        ::accept4(listen_, reinterpret_cast<sockaddr*>(&peer), &len, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0) return;
    if (peer.sin_family != AF_INET || !isLoopback(peer)) {
        ::close(fd);  // loopback clients only
        return;
    }
    int one = 1;
    // Replies are short lines, so they are sent without waiting to be merged.
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    Client c;
    c.fd = fd;
    clients_.push_back(c);
    log_.note("GPIB", "controller connected");
}

void PrologixServer::pull() {
    for (Client& c : clients_) drop(c);
    clients_.clear();
    if (listen_ >= 0) ::close(listen_);
    listen_ = -1;
    log_.note("GPIB", "controller restarting: connections dropped");
}

void PrologixServer::plugIn() {
    // Does nothing while a listener is open; otherwise rebinds port_, which pull() leaves
    // unchanged.
    if (listen_ < 0 && listen(port_)) log_.note("GPIB", "controller listening again");
}

void PrologixServer::drop(Client& c) {
    if (c.fd >= 0) ::close(c.fd);
    c.fd = -1;
    log_.note("GPIB", "controller disconnected");
}

void PrologixServer::receive(Client& c) {
    char buf[4096];
    ssize_t n = ::recv(c.fd, buf, sizeof buf, 0);
    if (n <= 0) {
        // A return of 0 (peer closed) or a real error drops the client; EAGAIN and EINTR keep it.
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) return;
        drop(c);
        return;
    }
    consume(c, buf, static_cast<std::size_t>(n));
}

// While a read is held back the controller is busy: what the client sends
// waits.
void PrologixServer::consume(Client& c, const char* buf, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        // While a reply is held, the rest of this chunk goes unparsed into the backlog, and
        // release() feeds it back through consume().
        if (c.heldUntilUs >= 0) {
            c.backlog.append(buf + i, n - i);
            if (c.backlog.size() > LINE_MAX_BYTES) drop(c);
            return;
        }
        char b = buf[i];
        if (c.escaped) {
            // An escaped first byte makes the line data even if it reads "++": ESC '+' '+' "addr"
            // LF reaches the device as "++addr".
            if (c.line.empty()) c.lineEscapedStart = true;
            c.line += b;
            c.escaped = false;
        } else if (b == ESC) {
            c.escaped = true;
        } else if (b == '\n' || b == '\r') {
            // Empty lines are skipped, so CR LF gives one line, not two.
            if (!c.line.empty()) {
                std::string line;
                line.swap(c.line);
                onLine(c, line, c.lineEscapedStart);
                // onLine() may have dropped this client or set dropAll_; the remaining bytes are
                // discarded.
                if (c.fd < 0 || dropAll_) return;
            }
            c.lineEscapedStart = false;
        } else {
            c.line += b;
        }
        if (c.line.size() > LINE_MAX_BYTES) {
            drop(c);
            return;
        }
    }
}

void PrologixServer::onLine(Client& c, const std::string& line, bool escapedStart) {
    if (!escapedStart && line.size() >= 2 && line[0] == '+' && line[1] == '+') {
        command(c, trimmed(line.substr(2)));
        return;
    }
    if (!addressed(c)) return;
    std::string data = line;
    // For example "*IDN?" becomes "*IDN?\r\n" with eos 0 and stays "*IDN?" with eos 3.
    switch (c.eos) {
        case 0:
            data += "\r\n";
            break;
        case 1:
            data += "\r";
            break;
        case 2:
            data += "\n";
            break;
        default:
            break;
    }
    log_.bytes("GPIB", true, data);
    device_.write(data);
    // After the device asks for a drop, no auto read follows.
    if (device_.takeDropRequest()) {
        dropAll_ = true;  // done after this client's bytes, in ready()
        return;
    }
    if (c.autoRead) readToClient(c, -1);
}

void PrologixServer::command(Client& c, const std::string& cmd) {
    // The name is the text up to the first blank, lowercased; the argument is the trimmed rest.
    std::size_t blank = cmd.find(' ');
    std::string name = cmd.substr(0, blank);
    std::string arg = blank == std::string::npos ? "" : trimmed(cmd.substr(blank + 1));
    for (char& ch : name) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    log_.note("GPIB", "++" + cmd);
    // The whole argument must parse as a decimal number, or the fallback is used: "12x" and ""
    // both give the fallback.
    auto number = [&](int fallback) {
        if (arg.empty()) return fallback;
        char* end = nullptr;
        long v = std::strtol(arg.c_str(), &end, 10);
        return (end && *end == '\0') ? static_cast<int>(v) : fallback;
    };
    if (name == "addr") {
        if (arg.empty()) {
            reply(c, std::to_string(c.addr) + "\n");
        } else {
            // The address is not range-checked.
            c.addr = number(c.addr);
        }
    } else if (name == "eos") {
        if (arg.empty())
            reply(c, std::to_string(c.eos) + "\n");
        else
            c.eos = std::clamp(number(c.eos), 0, 3);
    } else if (name == "eoi") {
        if (arg.empty())
            reply(c, c.eoi ? "1\n" : "0\n");
        else
            c.eoi = number(1) != 0;
    } else if (name == "auto") {
        if (arg.empty())
            reply(c, c.autoRead ? "1\n" : "0\n");
        else
            c.autoRead = number(0) != 0;
    } else if (name == "read_tmo_ms") {
        // There is no query form; an empty argument keeps the current value, and "++read_tmo_ms 0"
        // stores 1.
        c.readTimeoutMs = std::clamp(number(c.readTimeoutMs), 1, 3000);
    } else if (name == "read") {
        if (arg == "eoi" || arg.empty()) {
            readToClient(c, -1);
        } else {
            // "++read 10" reads up to LF; only the low byte is used, so 266 also gives 10.
            readToClient(c, number(10) & 0xFF);
        }
    } else if (name == "spoll") {
        // An unaddressed client gets no reply at all, while ++srq below always answers.
        if (addressed(c)) reply(c, std::to_string(device_.serialPoll()) + "\n");
    } else if (name == "srq") {
        reply(c, addressed(c) && device_.serviceRequested() ? "1\n" : "0\n");
    } else if (name == "clr") {
        if (addressed(c)) device_.deviceClear();
    } else if (name == "loc") {
        if (addressed(c)) device_.goToLocal();
    } else if (name == "ver") {
        reply(c, "meter-sim GPIB-ETHERNET controller version 1.0\n");
    } else if (name == "mode") {
        // The mode can only be queried; it reports 1 and a new value is ignored.
        if (arg.empty()) reply(c, "1\n");
    }
    // Other controller commands (++ifc, ++rst, ++savecfg ...) change nothing here.
}

// Reads what the instrument has to send, up to the byte `until` (or END when
// until < 0). Nothing readable: nothing goes back, and the client's read
// times out.
void PrologixServer::readToClient(Client& c, int until) {
    if (!addressed(c)) return;
    std::string out;
    while (true) {
        std::string part;
        bool end = false;
        // Chunks of up to 4096 bytes are taken until the device reports END, a chunk ends in the
        // `until` byte, or read() returns false.
        if (!device_.read(part, 4096, until, end)) break;
        out += part;
        if (end ||
            (until >= 0 && !part.empty() && static_cast<unsigned char>(part.back()) == until))
            break;
    }
    // A late reply, or a stall: the controller sits in the read meanwhile
    // (at most its read timeout; a stalled reply never comes).
    const int delayMs = device_.takeDelayMs();
    if (delayMs > 0) {
        // An empty reply holds the client for at most its read timeout: a delay of 5000 ms with a
        // 500 ms timeout holds it for 500 ms and then sends nothing. A non-empty reply waits the
        // full delay.
        c.heldUntilUs =
            monotonicUs() + 1000LL * (out.empty() ? std::min(delayMs, c.readTimeoutMs) : delayMs);
        c.heldReply = out;
        return;
    }
    if (!out.empty()) log_.bytes("GPIB", false, out);
    reply(c, out);
}

void PrologixServer::release(Client& c) {
    // The hold is cleared first so that consume() parses the backlog instead of storing it again.
    c.heldUntilUs = -1;
    std::string out;
    out.swap(c.heldReply);
    if (!out.empty()) {
        log_.bytes("GPIB", false, out);
        reply(c, out);
    }
    std::string backlog;
    backlog.swap(c.backlog);
    // The backlog is parsed only if the reply did not drop the client; consume() may start a new
    // hold and store the rest again.
    if (c.fd >= 0 && !backlog.empty()) consume(c, backlog.data(), backlog.size());
}

void PrologixServer::tick() {
    const long long now = monotonicUs();
    for (Client& c : clients_) {
        if (c.fd >= 0 && c.heldUntilUs >= 0 && now >= c.heldUntilUs) release(c);
        // A released backlog line may have asked for a drop; the other clients are left to pull().
        if (dropAll_) break;
    }
    clients_.erase(
        std::remove_if(clients_.begin(), clients_.end(), [](const Client& c) { return c.fd < 0; }),
        clients_.end());
    if (dropAll_) {
        dropAll_ = false;
        pull();
        // Listening starts again after the device's replug time in chaos().
        listenAgainUs_ = now + 1000LL * device_.chaos().replugMs;
        std::fprintf(stderr, "meter-sim: GPIB-Ethernet connection dropped (random fault)\n");
    }
    if (listenAgainUs_ >= 0 && now >= listenAgainUs_) {
        listenAgainUs_ = -1;
        plugIn();
        std::fprintf(stderr,
                     "meter-sim: GPIB-Ethernet controller listening again (random fault)\n");
    }
}

// A client that takes none of the reply for a second, or a stop asked for
// while it is slow, ends its connection.
void PrologixServer::reply(Client& c, const std::string& text) {
    std::size_t done = 0;
    long long progressAt = monotonicUs();
    while (done < text.size() && c.fd >= 0) {
        // MSG_NOSIGNAL turns a closed peer into an error return (and a drop) instead of SIGPIPE.
        ssize_t w = ::send(c.fd, text.data() + done, text.size() - done, MSG_NOSIGNAL);
        if (w < 0) {
            // A blocked send waits up to 100 ms for POLLOUT and retries until the stop flag is set
            // or STALLED_CLIENT_US microseconds pass without progress.
            if ((errno == EINTR || errno == EAGAIN) && !stopRequested() &&
                monotonicUs() - progressAt <= STALLED_CLIENT_US) {
                pollfd p{c.fd, POLLOUT, 0};
                ::poll(&p, 1, 100);
                continue;
            }
            drop(c);
            return;
        }
        // The stall limit counts from the last successful send, so a slow but steady reader is not
        // cut off.
        progressAt = monotonicUs();
        done += static_cast<std::size_t>(w);
    }
}

}  // namespace metersim::app
