#pragma once
// GPIB through a controller of the GPIB-Ethernet kind on a TCP port of the
// loopback interface. Lines starting with "++" are controller commands; other
// lines are data for the instrument, with CR, LF, ESC and "+" escaped by a
// preceding ESC and the line ended by an unescaped LF.

#include <string>
#include <vector>

#include "frontend.h"
#include "metersim/gpib_device.h"
#include "wire_log.h"

namespace metersim::app {

class PrologixServer final : public FrontEnd {
  public:
    // address: the meter's primary address, or -1 to answer at every address.
    PrologixServer(GpibDevice& device, Meter& meter, WireLog& log, int address);
    ~PrologixServer() override;

    // Listens on 127.0.0.1:port (0: any free port); false with a message.
    bool listen(int port);
    int port() const { return port_; }

    void watch(std::vector<pollfd>& fds) override;
    void ready(const pollfd& fd) override;
    // Sends a reply held back by a random fault when it is due, then goes
    // on with what the client sent meanwhile; listens again after a
    // connection dropped by a random fault.
    void tick() override;
    // A controller restart: every connection dropped and nothing listening
    // (pull), then listening again on the same port (plugIn).
    void pull() override;
    void plugIn() override;

  private:
    struct Client {
        int fd = -1;
        std::string line;               // unescaped bytes of the line being received
        bool escaped = false;           // the previous byte was ESC
        bool lineEscapedStart = false;  // the line's first byte came escaped
        int addr = 0;
        int eos = 0;  // 0 CR LF, 1 CR, 2 LF, 3 nothing appended
        bool eoi = true;
        bool autoRead = false;
        int readTimeoutMs = 500;
        // A read held back by a random fault: busy until then (monotonic
        // us, -1: not held), the reply to send then, and what came meanwhile.
        long long heldUntilUs = -1;
        std::string heldReply;
        std::string backlog;
    };

    void accept();
    void receive(Client& c);
    void consume(Client& c, const char* bytes, std::size_t n);
    void release(Client& c);
    void onLine(Client& c, const std::string& line, bool escapedStart);
    void command(Client& c, const std::string& cmd);
    void readToClient(Client& c, int until);
    void reply(Client& c, const std::string& text);
    bool addressed(const Client& c) const { return address_ < 0 || c.addr == address_; }
    void drop(Client& c);

    GpibDevice& device_;
    Meter& meter_;
    WireLog& log_;
    int address_;
    int listen_ = -1;
    int port_ = 0;
    std::vector<Client> clients_;
    bool dropAll_ = false;          // a random fault dropped the connection
    long long listenAgainUs_ = -1;  // then listen again at this time
};

}  // namespace metersim::app
