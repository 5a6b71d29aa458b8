#include "config/config_files.h"

#include <QByteArray>
#include <QFile>
#include <QSaveFile>
#include <QString>

#include "config/config_record.h"
#include "hv7418/hv7418.h"
#include "platform/platform.h"

namespace dlv {

namespace tn = hv7418::textnum;

namespace {

QString Path(const std::string& path) {
    return QString::fromLocal8Bit(path);
}

void CannotOpen(Platform& platform, const std::string& path) {
    platform.message(TITLE_ERROR, "Can not open File : " + path);
}

bool WriteRecord(QSaveFile& file, const DeviceConfig& config) {
    const ConfigRecord image = EncodeConfigRecord(config);
    return file.write(reinterpret_cast<const char*>(image.data()),
                      static_cast<qint64>(image.size())) == static_cast<qint64>(image.size());
}

// Up to maxBytes from the start of the file (bytes after the image are not
// read); false when it cannot be opened or read.
bool ReadFileStart(const std::string& path, std::size_t maxBytes, QByteArray& bytes) {
    QFile file(Path(path));
    if (!file.open(QIODevice::ReadOnly)) return false;
    bytes = file.read(static_cast<qint64>(maxBytes));
    return file.error() == QFileDevice::NoError;
}

std::span<const std::uint8_t, CONFIG_RECORD_SIZE> RecordAt(const QByteArray& bytes,
                                                           std::size_t index) {
    const auto* base = reinterpret_cast<const std::uint8_t*>(bytes.constData());
    return std::span<const std::uint8_t, CONFIG_RECORD_SIZE>(base + index * CONFIG_RECORD_SIZE,
                                                             CONFIG_RECORD_SIZE);
}

bool IsTransportFailure(hv7418::MeterStatus status) {
    return status == hv7418::METER_ERR_WRITE || status == hv7418::METER_ERR_READ;
}

}  // namespace

// --- configuration files ----------------------------------------------------------

int SaveConfigFileTo(Platform& platform, const DeviceConfig& config, const std::string& path) {
    QSaveFile file(Path(path));
    if (!file.open(QIODevice::WriteOnly)) {
        CannotOpen(platform, path);
        return -1;
    }
    platform.setBusyCursor(true);
    const bool ok = WriteRecord(file, config) && file.commit();
    platform.setBusyCursor(false);
    if (!ok) {
        file.cancelWriting();
        CannotOpen(platform, path);
        return -1;
    }
    return 1;
}

int LoadConfigFileFrom(Platform& platform, DeviceConfig& config, const std::string& path) {
    QByteArray bytes;
    platform.setBusyCursor(true);
    const bool read = ReadFileStart(path, CONFIG_RECORD_SIZE, bytes);
    platform.setBusyCursor(false);
    if (!read) {
        CannotOpen(platform, path);
        return -1;
    }
    if (static_cast<std::size_t>(bytes.size()) < CONFIG_RECORD_SIZE) {
        // A cut file is not half-loaded: the model stays as it was.
        platform.message(TITLE_ERROR, tn::format("The File %s is no complete configuration file "
                                                 "(%lld of %zu bytes).\nNothing was loaded.",
                                                 path.c_str(), static_cast<long long>(bytes.size()),
                                                 CONFIG_RECORD_SIZE));
        return -1;
    }
    DecodeConfigRecord(RecordAt(bytes, 0), config);
    return 1;
}

int SaveConfigFile(Platform& platform, DeviceConfig& config, const std::string& configFolder) {
    const std::string path =
        platform.selectFile(configFolder, "*.cfg", "Store Configuration", FileDialogMode::Save);
    if (path.empty()) return -1;
    return SaveConfigFileTo(platform, config, path);
}

int LoadConfigFile(Platform& platform, DeviceConfig& config, const std::string& configFolder) {
    const std::string path =
        platform.selectFile(configFolder, "*.cfg", "Load Configuration", FileDialogMode::Load);
    if (path.empty()) return -1;
    return LoadConfigFileFrom(platform, config, path);
}

int LoadConfigFileAndOffer(TransferContext& context, const std::string& configFolder) {
    const int result = LoadConfigFile(context.platform, context.config, configFolder);
    if (result == 1 && AskYesNo(context.platform, QUESTION_TRANSMIT) == 1)
        WriteDeviceState(context);
    return result;
}

// --- backup files -------------------------------------------------------------------

int CreateBackupFileAt(TransferContext& context, const std::string& path) {
    Platform& platform = context.platform;
    QSaveFile file(Path(path));
    if (!file.open(QIODevice::WriteOnly)) {
        CannotOpen(platform, path);
        return -1;
    }

    // A meter that stops answering ends the backup: its settings would be
    // the previous store's, stored as if they were this one's.
    const bool stopBefore = context.stopOnTransportFailure;
    context.stopOnTransportFailure = true;
    context.transportFailure = 0;
    int failedStore = -1;
    bool written = true;
    for (int store = 0; store < BACKUP_STORES; ++store) {
        const hv7418::MeterStatus recall = hv7418::Meter_RecallSetup(context.handle, store);
        if (IsTransportFailure(recall) && context.transportFailure == 0)
            context.transportFailure = recall;
        if (context.transportFailure == 0) ReadStoreState(context, store);
        if (context.transportFailure != 0) {
            failedStore = store;
            break;
        }
        written = written && WriteRecord(file, context.config);
    }
    context.stopOnTransportFailure = stopBefore;

    if (failedStore >= 0) {
        platform.progressHide();
        file.cancelWriting();
        platform.message(
            TITLE_ERROR,
            tn::format("The meter does not answer (%s) at Store Number %d.\n"
                       "The backup was stopped; no backup file was written.",
                       hv7418::Meter_StatusText(context.transportFailure), failedStore));
        return -1;
    }
    if (!written || !file.commit()) {
        file.cancelWriting();
        CannotOpen(platform, path);
        return -1;
    }

    hv7418::Meter_RecallSetup(context.handle, 0);
    platform.setBusyCursor(true);
    ReadDeviceState(context, 1);
    platform.setBusyCursor(false);
    return 1;
}

int LoadBackupFileFrom(TransferContext& context, const std::string& path) {
    Platform& platform = context.platform;
    QByteArray bytes;
    if (!ReadFileStart(path, BACKUP_FILE_SIZE, bytes)) {
        CannotOpen(platform, path);
        return -1;
    }
    if (static_cast<std::size_t>(bytes.size()) < BACKUP_FILE_SIZE) {
        // Each store number is written only from a whole record of its own:
        // a cut file restores nothing.
        platform.message(
            TITLE_ERROR,
            tn::format("The File %s is no complete backup file (%lld of %zu bytes).\n"
                       "Nothing was transmitted into the device.",
                       path.c_str(), static_cast<long long>(bytes.size()), BACKUP_FILE_SIZE));
        return -1;
    }

    for (int store = 0; store < BACKUP_STORES; ++store) {
        DecodeConfigRecord(RecordAt(bytes, static_cast<std::size_t>(store)), context.config);
        WriteStoreState(context, store);
        hv7418::Meter_SaveSetup(context.handle, store);
    }

    hv7418::Meter_RecallSetup(context.handle, 0);
    platform.setBusyCursor(true);
    ReadDeviceState(context, 1);
    platform.setBusyCursor(false);
    return 1;
}

int CreateBackupFile(TransferContext& context, const std::string& backupFolder) {
    Platform& platform = context.platform;
    const int pressed = platform.buttons(
        "Note",
        "While performing of the backup only settings stored in Store Numbers 0-31 will be "
        "written in the backup file.\r\n If you have not yet assigned your current settings to a "
        "store number (PARAmeter->STORE CONFIG->STORE)\r\n they will NOT be written into your "
        "back up file! Do you want to continue?",
        {"Yes", "Abort"}, 2, 1, 2);
    if (pressed != 1) return 1;
    const std::string path =
        platform.selectFile(backupFolder, "*.bak", "Create Backup-File", FileDialogMode::Save);
    if (path.empty()) return -1;
    return CreateBackupFileAt(context, path);
}

int LoadBackupFile(TransferContext& context, const std::string& backupFolder) {
    Platform& platform = context.platform;
    const int pressed =
        platform.buttons("Load Backup-File", QUESTION_TRANSMIT, {"Yes", "No", "Abort"}, 2, 1, 3);
    if (pressed != 1) return -1;
    const std::string path =
        platform.selectFile(backupFolder, "*.bak", "Load Backup-File", FileDialogMode::Load);
    if (path.empty()) return -1;
    return LoadBackupFileFrom(context, path);
}

}  // namespace dlv
