#pragma once
// An in-process GPIB bus for tests: devices are objects attached at primary
// addresses; nothing waits for real. A read with nothing to give, or a wait
// for a service request that never comes, ends with TIMO at once (the device
// model may advance a virtual clock meanwhile).

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "hv7418/transport/gpib.h"

namespace hv7418::gpib {

// The far side of the bus: one instrument.
class GpibDeviceModel {
  public:
    virtual ~GpibDeviceModel() = default;
    // One complete write (the bytes as sent, EOI on the last).
    virtual void write(const std::string& bytes) = 0;
    // Takes up to maxBytes of the pending output, ending after eosByte when
    // eosByte >= 0. Returns false when there is nothing to read (timeout);
    // end is set when the last byte given ends the message (EOI).
    virtual bool read(std::string& out, std::size_t maxBytes, int eosByte, bool& end) = 0;
    // The status byte; reading it takes back the request for service.
    virtual std::uint8_t serialPoll() = 0;
    // True when the device requests service, waiting up to timeoutMs of the
    // device's own (possibly virtual) time.
    virtual bool waitForServiceRequest(int timeoutMs) = 0;
    virtual void deviceClear() = 0;
    virtual void goToLocal() = 0;
};

class InProcessGpibBus final : public GpibBackend {
  public:
    void attach(int pad, std::shared_ptr<GpibDeviceModel> device);
    void detach(int pad);
    // Makes the next call of the named operation fail with ERR and this
    // error number ("ibeos", "ibclr", "ibpad", "ibrsp", "ibwait", "ibwrt",
    // "ibrd", "ibloc", "ibdev").
    void failNext(const std::string& operation, int error);
    // Descriptors handed out and not yet taken off line.
    int openDescriptors() const;
    // The clock the bus reports (a device model's virtual clock); the steady
    // clock when none is set.
    void setClock(std::function<long long()> nowMs) { clock_ = std::move(nowMs); }
    long long nowMs() const override { return clock_ ? clock_() : GpibBackend::nowMs(); }

    int ibdev(int board, int pad, int sad, int tmo, int eot, int eos) override;
    int ibonl(int ud, int v) override;
    int ibtmo(int ud, int code) override;
    int ibeos(int ud, int v) override;
    int ibconfig(int ud, int option, int value) override;
    int ibpad(int ud, int pad) override;
    int ibwrt(int ud, const void* data, long count) override;
    int ibrd(int ud, void* buffer, long count) override;
    int ibwait(int ud, int mask) override;
    int ibrsp(int ud, char* statusByte) override;
    int ibclr(int ud) override;
    int ibloc(int ud) override;
    int ibsta() const override { return sta_; }
    int iberr() const override { return err_; }
    long ibcntl() const override { return cnt_; }

  private:
    struct Descriptor {
        int pad = 0;
        int tmo = T10s;
        int eos = 0;
        int readdr = 0;
    };
    int finish(int sta, int err, long cnt);
    bool consumeFailure(const std::string& operation);
    GpibDeviceModel* deviceOf(int ud);

    std::map<int, std::shared_ptr<GpibDeviceModel>> devices_;
    std::map<int, Descriptor> descriptors_;
    std::map<std::string, int> failures_;
    std::function<long long()> clock_;
    int nextUd_ = 1;
    int sta_ = 0;
    int err_ = 0;
    long cnt_ = 0;
};

}  // namespace hv7418::gpib
