// The GPIB-Ethernet back end against a controller on a loopback socket whose
// answers are the fuzz input. Byte 0 chooses the calls (two bits each, four
// calls: a query written and its reply read in one read, a reply read in
// reads of 7 bytes, a serial poll, a wait for the service request); the rest
// are the controller's answers, split at 0xFF bytes, each sent whole when
// the back end asks ("++read 10", "++srq", "++spoll"); an answer that is the
// single byte 0xFE closes the connection instead. Properties: a call ends in
// CMPL or in ERR with EDVR (the connection) or EABO (a timeout); a read never
// hands out more than its buffer, and what the reads hand out is, in order,
// a part of what the controller sent (nothing made up, nothing reordered).
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "fuzz_support.h"
#include "gpib_prologix.h"
#include "hv7418/transport/gpib.h"

namespace {

using namespace hv7418::gpib;

constexpr char SPLIT = '\xFF';
constexpr char CLOSE = '\xFE';
constexpr int TEN_MS = 7;  // the timeout code of 10 ms

// The controller: accepts one connection at a time and answers the lines
// that ask for an answer with the next one of the script.
class Controller {
  public:
    Controller() {
        listenFd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof addr;
        if (listenFd_ < 0 || ::bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), len) != 0 ||
            ::listen(listenFd_, 4) != 0 ||
            ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
            FUZZ_CHECK(!"the controller cannot listen");
        }
        port_ = ntohs(addr.sin_port);
        std::thread([this] { run(); }).detach();
    }
    int port() const { return port_; }

    void start(std::deque<std::string> answers) {
        std::lock_guard<std::mutex> lock(mutex_);
        answers_ = std::move(answers);
        sent_.clear();
    }
    std::string sent() {
        std::lock_guard<std::mutex> lock(mutex_);
        return sent_;
    }

  private:
    void run() {
        int client = -1;
        std::string line;
        for (;;) {
            pollfd fds[2] = {{listenFd_, POLLIN, 0}, {client, POLLIN, 0}};
            if (::poll(fds, 2, -1) < 0) continue;
            if (client >= 0 && (fds[1].revents & (POLLIN | POLLHUP | POLLERR))) {
                char buffer[512];
                const ssize_t n = ::read(client, buffer, sizeof buffer);
                if (n <= 0) {
                    ::close(client);
                    client = -1;
                    continue;
                }
                for (ssize_t i = 0; i < n && client >= 0; ++i) {
                    if (buffer[i] != '\n') {
                        line += buffer[i];
                        continue;
                    }
                    if (line == "++read 10" || line == "++srq" || line == "++spoll") {
                        answer(client);
                    }
                    line.clear();
                }
            }
            if (fds[0].revents & POLLIN) {
                const int fd = ::accept(listenFd_, nullptr, nullptr);
                if (client >= 0) ::close(client);
                client = fd;
                line.clear();
            }
        }
    }

    void answer(int& client) {
        std::string text;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (answers_.empty()) return;
            text = answers_.front();
            answers_.pop_front();
            if (text != std::string(1, CLOSE)) sent_ += text;
        }
        if (text == std::string(1, CLOSE)) {
            ::close(client);
            client = -1;
            return;
        }
        std::size_t done = 0;
        while (done < text.size()) {
            const ssize_t n = ::send(client, text.data() + done, text.size() - done, MSG_NOSIGNAL);
            if (n <= 0) return;
            done += static_cast<std::size_t>(n);
        }
    }

    int listenFd_ = -1;
    int port_ = 0;
    std::mutex mutex_;
    std::deque<std::string> answers_;
    std::string sent_;
};

Controller& controller() {
    static Controller* c = new Controller;  // lives as long as the process
    return *c;
}

// The end of a call: CMPL, or ERR with a link's error.
void checkEnd(int sta, int err) {
    if (sta & ERR) {
        FUZZ_CHECK(err == EDVR || err == EABO);
        FUZZ_CHECK(!(sta & TIMO) || err == EABO);
    } else {
        FUZZ_CHECK(sta & CMPL);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    controller();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1 || size > 4096) return 0;
    const unsigned calls = data[0];
    std::deque<std::string> answers;
    std::string piece;
    for (std::size_t i = 1; i < size; ++i) {
        if (static_cast<char>(data[i]) == SPLIT) {
            answers.push_back(piece);
            piece.clear();
        } else {
            piece += static_cast<char>(data[i]);
        }
    }
    answers.push_back(piece);
    controller().start(std::move(answers));

    PrologixBackend backend("127.0.0.1", controller().port());
    const int ud = backend.ibdev(0, 5, 0, TEN_MS, 1, 0);
    FUZZ_CHECK(ud > 0);
    std::string handedOut;
    for (int i = 0; i < 4; ++i) {
        int sta = 0;
        switch ((calls >> (2 * i)) & 3) {
            case 0: {
                sta = backend.ibwrt(ud, "FE?\n", 4);
                checkEnd(sta, backend.iberr());
                if (sta & ERR) break;
                char buffer[300];
                sta = backend.ibrd(ud, buffer, sizeof buffer);
                FUZZ_CHECK(backend.ibcntl() >= 0 && backend.ibcntl() <= 300);
                handedOut.append(buffer, static_cast<std::size_t>(backend.ibcntl()));
                break;
            }
            case 1:
                for (int part = 0; part < 50; ++part) {
                    char buffer[7];
                    sta = backend.ibrd(ud, buffer, sizeof buffer);
                    FUZZ_CHECK(backend.ibcntl() >= 0 && backend.ibcntl() <= 7);
                    handedOut.append(buffer, static_cast<std::size_t>(backend.ibcntl()));
                    if ((sta & ERR) || (sta & END)) break;
                }
                break;
            case 2: {
                char statusByte = 0;
                sta = backend.ibrsp(ud, &statusByte);
                break;
            }
            case 3:
                sta = backend.ibwait(ud, RQS | TIMO);
                break;
        }
        checkEnd(sta, backend.iberr());
    }
    // What the reads handed out came from the controller, in its order.
    const std::string sent = controller().sent();
    std::size_t at = 0;
    for (const char c : handedOut) {
        at = sent.find(c, at);
        FUZZ_CHECK(at != std::string::npos);
        ++at;
    }
    backend.ibonl(ud, 0);
    return 0;
}
