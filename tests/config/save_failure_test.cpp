// Configuration and backup files whose writes fail at any byte (a full disk,
// a file size limit): the save fails with its message, the earlier file stays
// byte for byte, and no temporary is left beside it.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>
#include <QDir>
#include <QTemporaryDir>

#include "config/config_files.h"
#include "config/config_record.h"
#include "file_size_limit.h"
#include "files_fixture.h"
#include "table_meter.h"

namespace {

using dlvtest::ReadBytes;
using dlvtest::WriteBytes;

class SaveFailureTest : public dlvtest::ConfigFilesFixture {
  protected:
    // The file stays as it was, alone in its folder, and the failure was told once.
    void expectEarlierFileKept(const std::string& name, const std::string& earlier) {
        ASSERT_EQ(ReadBytes(path(name)), earlier);
        ASSERT_EQ(filesInFolder(), 1u);
        const auto messages = ui.s.ofKind("message");
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].title, "Error-Message :");
    }
};

TEST_F(SaveFailureTest, ConfigurationFileFailingAtEveryByteKeepsTheEarlierFile) {
    const std::string earlier(dlv::CONFIG_RECORD_SIZE, 'e');
    WriteBytes(path("a.cfg"), earlier);
    config.limits.highLimit = 150.0;
    for (std::size_t limit = 0; limit < dlv::CONFIG_RECORD_SIZE; ++limit) {
        SCOPED_TRACE(limit);
        ui.s.shown.clear();
        int result = 0;
        {
            dlvtest::FileSizeLimit cap(limit);
            ASSERT_TRUE(cap.active());
            result = dlv::SaveConfigFileTo(ui, config, path("a.cfg"));
        }
        ASSERT_EQ(result, -1);
        expectEarlierFileKept("a.cfg", earlier);
    }
    // Room for the whole image: the save goes through.
    {
        dlvtest::FileSizeLimit cap(dlv::CONFIG_RECORD_SIZE);
        EXPECT_EQ(dlv::SaveConfigFileTo(ui, config, path("a.cfg")), 1);
    }
    const auto image = dlv::EncodeConfigRecord(config);
    EXPECT_EQ(ReadBytes(path("a.cfg")),
              std::string(reinterpret_cast<const char*>(image.data()), image.size()));
    EXPECT_EQ(filesInFolder(), 1u);
}

// Each record is handed to the system with one write, so the ways a backup
// can fail are: at the first byte of a record, after its first byte, and at
// its last byte; each is tried for every one of the 32 records.
TEST_F(SaveFailureTest, BackupFileFailingInAnyRecordKeepsTheEarlierFile) {
    const std::string earlier(dlv::BACKUP_FILE_SIZE, 'e');
    WriteBytes(path("s.bak"), earlier);
    for (std::size_t record = 0; record < static_cast<std::size_t>(dlv::BACKUP_STORES); ++record) {
        for (const std::size_t at : {std::size_t{0}, std::size_t{1}, dlv::CONFIG_RECORD_SIZE - 1}) {
            const std::size_t limit = record * dlv::CONFIG_RECORD_SIZE + at;
            SCOPED_TRACE(limit);
            ui.s.shown.clear();
            int result = 0;
            {
                dlvtest::FileSizeLimit cap(limit);
                ASSERT_TRUE(cap.active());
                dlv::TransferContext context{ui, handle, config, estimate};
                result = dlv::CreateBackupFileAt(context, path("s.bak"));
            }
            ASSERT_EQ(result, -1);
            expectEarlierFileKept("s.bak", earlier);
        }
    }
    {
        dlvtest::FileSizeLimit cap(dlv::BACKUP_FILE_SIZE);
        dlv::TransferContext context{ui, handle, config, estimate};
        EXPECT_EQ(dlv::CreateBackupFileAt(context, path("s.bak")), 1);
    }
    EXPECT_EQ(ReadBytes(path("s.bak")).size(), dlv::BACKUP_FILE_SIZE);
    EXPECT_EQ(filesInFolder(), 1u);
}

}  // namespace
