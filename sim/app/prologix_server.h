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
    };

    void accept();
    void receive(Client& c);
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
};

}  // namespace metersim::app
