// The backup and the restore as loops over the 32 stores: the restore asks
// its logger question before anything goes to the meter, and both say which
// store's settings the meter works with when they end or stop.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "config/config_files.h"
#include "config/config_record.h"
#include "config/transfer.h"
#include "files_fixture.h"
#include "table_meter.h"

namespace {

using dlvtest::WriteBytes;

class StoreLoopTest : public dlvtest::ConfigFilesFixture {
  protected:
    // A backup file of 32 records the meter takes whole; record n has the
    // average count n and names "Rn".
    std::string backupFile() {
        std::string file;
        for (int n = 0; n < 32; ++n) {
            dlv::DeviceConfig r;
            r.measurement.averageCount = n;
            r.measurement.autoRangeLow = 1;
            r.measurement.autoRangeHigh = 7;
            r.printer.header = 1;
            r.tempComp.selectedCoefficient = 1;
            r.limits.limitCount = 2;
            r.limits.highLimit = 1.0;
            for (std::size_t i = 0; i < dlv::LOGGER_BLOCKS; ++i) {
                r.logger.blockName[i] = "R" + std::to_string(n);
                r.logger.filterXval[i] = 2;
            }
            const auto image = dlv::EncodeConfigRecord(r);
            file.append(reinterpret_cast<const char*>(image.data()), image.size());
        }
        const std::string at = path("r.bak");
        WriteBytes(at, file);
        return at;
    }
};

// The logger question comes before the first command of the restore, not
// after the 31 stores before the last; its answer decides at store 31.
TEST_F(StoreLoopTest, TheRestoreAsksItsLoggerQuestionBeforeTheTransfer) {
    const std::string file = backupFile();
    for (const bool yes : {true, false}) {
        SCOPED_TRACE(yes ? "Yes" : "No");
        meter->lines.clear();
        ui.s.shown.clear();
        std::vector<std::size_t> linesWhenAsked;
        ui.s.onPopUp = [&](const dlv::ShownPopUp& p) {
            if (p.text == dlv::QUESTION_SEND_LOGGER) linesWhenAsked.push_back(meter->lines.size());
        };
        ui.s.buttonAnswers = {yes ? 1 : 2};
        auto c = context();
        EXPECT_EQ(dlv::LoadBackupFileFrom(c, file), 1);

        EXPECT_EQ(linesWhenAsked, std::vector<std::size_t>{0});
        EXPECT_EQ(meter->saved.size(), 32u);
        EXPECT_EQ(meter->linesStartingWith("DAT:CLEAR").size(), yes ? 32u : 0u);
        if (yes) {
            EXPECT_GT(meter->indexOf("DAT:STATE:DEF R31,0"), meter->indexOf("*SAV 30"));
        }
        meter->saved.clear();
    }
}

// What the meter works with when the loop ends: store 0 after a whole run;
// after a stop the store it recalled last (backup) or the record it was being
// sent (restore, perhaps in part).
TEST_F(StoreLoopTest, TheLoopSaysWhichStoreTheMeterHolds) {
    const std::string file = backupFile();
    struct Case {
        const char* what;
        bool backup;
        const char* silentAfter;  // the meter stops answering after this line
        int result;
        int heldStore;
    };
    const Case cases[] = {
        {"whole backup", true, nullptr, 1, 0},
        {"backup stopped after *RCL 3", true, "*RCL 3", -1, 3},
        {"whole restore", false, nullptr, 1, 0},
        {"restore stopped after *SAV 3", false, "*SAV 3", -1, 4},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        meter->silent = false;
        const std::string after = k.silentAfter ? k.silentAfter : "";
        meter->onLine = [after](dlvtest::TableMeter& m, const std::string& line) {
            if (line == after) m.silent = true;
        };
        ui.s.buttonAnswers = {2};  // the restore: not the logger blocks
        auto c = context();
        const int result =
            k.backup ? dlv::CreateBackupFileAt(c, path("b.bak")) : dlv::LoadBackupFileFrom(c, file);
        EXPECT_EQ(result, k.result);
        EXPECT_EQ(c.heldStore, k.heldStore);
    }
}

}  // namespace
