#pragma once
// The configuration and backup files against the table-driven meter: a
// private folder (below DLV7418_DATA_DIR when set), the scripted platform,
// the model and whole-file byte helpers.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <QDir>
#include <QTemporaryDir>

#include "config/device_config.h"
#include "config/transfer.h"
#include "counting_platform.h"
#include "table_meter.h"

namespace dlvtest {

inline std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}
inline void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A model the meter takes whole when it is sent: the fields that hold 0
// before the first read-all set, names and the label within the meter's rule.
inline dlv::DeviceConfig SendableConfig() {
    dlv::DeviceConfig c;
    c.measurement.autoRangeLow = 1;
    c.measurement.autoRangeHigh = 7;
    c.limits.limitCount = 2;
    c.limits.highLimit = 1.0;
    c.printer.header = 1;
    c.printer.labelText = "LABEL";
    c.tempComp.selectedCoefficient = 1;
    for (std::size_t i = 0; i < dlv::LOGGER_BLOCKS; ++i) {
        c.logger.filterXval[i] = 2;
        c.logger.blockName[i] = "B" + std::to_string(i);
    }
    for (std::size_t n = 0; n < dlv::STORE_NAME_COUNT; ++n)
        c.stores.storeName[n] = "S" + std::to_string(n);
    return c;
}

class ConfigFilesFixture : public TableMeterFixture {
  protected:
    void SetUp() override {
        TableMeterFixture::SetUp();
        const char* base = std::getenv("DLV7418_DATA_DIR");
        if (base) QDir().mkpath(QString::fromLocal8Bit(base));
        dir = std::make_unique<QTemporaryDir>(base ? QString::fromLocal8Bit(base) + "/files-XXXXXX"
                                                   : QString());
        ASSERT_TRUE(dir->isValid());
        folder = dir->path().toStdString();
    }
    dlv::TransferContext context() { return dlv::TransferContext{ui, handle, config, estimate}; }
    std::string path(const std::string& name) const { return folder + "/" + name; }
    std::size_t filesInFolder() const {
        return static_cast<std::size_t>(
            std::distance(std::filesystem::directory_iterator(folder), {}));
    }

    std::unique_ptr<QTemporaryDir> dir;
    std::string folder;
    CountingPlatform ui;
    dlv::DeviceConfig config;
    double estimate = 0.0;
};

}  // namespace dlvtest
