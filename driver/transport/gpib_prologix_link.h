#pragma once
// The TCP line link to a Prologix-style GPIB-Ethernet controller: one
// QTcpSocket used in blocking mode, lines ended by "\n", data bytes escaped.
// A peer that has gone away ends every call at once with Gone; no call waits
// longer than the time it is given.

#include <QByteArray>

#include <memory>
#include <string>

class QTcpSocket;

namespace hv7418::gpib {

class PrologixLink {
  public:
    enum class Result { Ok, Timeout, Gone };

    PrologixLink(std::string host, int port);
    ~PrologixLink();
    PrologixLink(const PrologixLink&) = delete;
    PrologixLink& operator=(const PrologixLink&) = delete;

    // Opens a fresh connection; false and an explanation in error when the
    // controller cannot be reached within timeoutMs.
    bool connect(int timeoutMs, std::string& error);
    void disconnect();
    bool connected() const;

    // Sends text followed by "\n". timeoutMs < 0: no limit.
    Result send(const QByteArray& text, int timeoutMs);
    // Reads one line up to and including its "\n". At most keepMax bytes are
    // kept in line; overflow tells that more came and were dropped. On a
    // timeout line holds what came before it.
    Result readLine(QByteArray& line, long keepMax, int timeoutMs, bool& overflow);
    // Drops whatever has arrived and was not asked for (a late reply).
    void discardPending();

    // "HOST:PORT" of the controller.
    std::string where() const { return host_ + ":" + std::to_string(port_); }

    // Data bytes for the controller: CR, LF, ESC and "+" each preceded by ESC.
    static QByteArray escape(const char* data, long count);

  private:
    bool gone() const;

    std::string host_;
    int port_;
    std::unique_ptr<QTcpSocket> socket_;
};

}  // namespace hv7418::gpib
