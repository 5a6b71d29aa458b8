#pragma once
// A meter for transfer tests that answers every query of the device-state
// transfers from a table (one answer per query text, defaults for all of
// them), records every line it receives, and can fall silent. It sits on the
// in-process GPIB bus behind the real driver.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "hv7418/session.h"
#include "hv7418/transport/gpib_inproc.h"

namespace dlvtest {

class TableMeter final : public hv7418::gpib::GpibDeviceModel {
  public:
    TableMeter();

    std::map<std::string, std::string> answers;  // query text -> reply
    std::vector<std::string> lines;              // every line received, line feed removed
    int recalled = -1;                           // last "*RCL n"
    std::vector<int> saved;                      // every "*SAV n"
    // Called for each line before it is answered (a test may change answers
    // or fall silent at a given moment).
    std::function<void(TableMeter&, const std::string&)> onLine;
    bool silent = false;  // no more answers: every read times out

    // Lines that start with the given text.
    std::vector<std::string> linesStartingWith(const std::string& prefix) const;
    // Index of the first line equal to text, or -1.
    int indexOf(const std::string& text) const;
    std::size_t queries() const;

    void write(const std::string& bytes) override;
    bool read(std::string& out, std::size_t maxBytes, int eosByte, bool& end) override;
    std::uint8_t serialPoll() override { return 0; }
    bool waitForServiceRequest(int) override { return false; }
    void deviceClear() override {}
    void goToLocal() override {}

  private:
    std::string pending_;
};

class TableMeterFixture : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    std::shared_ptr<hv7418::gpib::InProcessGpibBus> bus;
    std::shared_ptr<TableMeter> meter;
    hv7418::MeterHandle handle = 0;
};

}  // namespace dlvtest
