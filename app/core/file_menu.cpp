#include "app/core/file_menu.h"

#include <filesystem>
#include <string>

#include "app/core/app_state.h"
#include "app/core/connection.h"
#include "app/core/measurement_session.h"
#include "app/core/reconnect.h"
#include "config/config_files.h"
#include "config/transfer.h"
#include "files/file_paths.h"
#include "platform/platform.h"

namespace dlv {

namespace {

std::string& report() {
    static std::string line;
    return line;
}

TransferContext programContext() {
    return ProgramTransferContext();
}

std::string fileName(const std::string& path) {
    return std::filesystem::path(path).filename().string();
}

// " (3 commands did not take effect)" after a transfer with troubles.
std::string troubles(const TransferContext& context) {
    const int count = context.refused + context.notAcknowledged + context.unreadable;
    if (count == 0) return {};
    return count == 1 ? " (1 command did not take effect)"
                      : " (" + std::to_string(count) + " commands did not take effect)";
}

// The line of an entry; nothing when it was cancelled at its dialog.
int said(int result, const std::string& chosen, const std::string& done,
         const std::string& failed) {
    report() = chosen.empty() ? std::string() : (result == 1 ? done : failed);
    return result;
}

}  // namespace

const std::string& FileMenuReport() {
    return report();
}

int MenuStoreConfiguration() {
    std::string chosen;
    const int result =
        SaveConfigFile(AppPlatform(), App().config, GetFilePaths().path[PATH_CONFIG], &chosen);
    return said(result, chosen, "Configuration stored in " + fileName(chosen) + ".",
                "Configuration not stored in " + fileName(chosen) + ".");
}

int MenuLoadConfiguration() {
    TransferContext context = programContext();
    std::string chosen;
    bool sent = false;
    const int result =
        LoadConfigFileAndOffer(context, GetFilePaths().path[PATH_CONFIG], &chosen, &sent);
    if (result == 1) Session().announceModelReplaced();
    return said(
        result, chosen,
        "Configuration loaded from " + fileName(chosen) +
            (sent ? ", sent to the meter" + troubles(context) + "." : ", not sent to the meter."),
        "Configuration not loaded from " + fileName(chosen) + ".");
}

int MenuCreateBackup() {
    TransferContext context = programContext();
    const DeviceConfig before = App().config;
    std::string chosen;
    const int result = CreateBackupFile(context, GetFilePaths().path[PATH_BACKUP], &chosen);
    if (chosen.empty() || result != 1) {
        return said(result, chosen, {}, "Backup not written to " + fileName(chosen) + ".");
    }
    std::string line =
        "Backup of stores 0 to 31 written to " + fileName(chosen) + troubles(context);
    // The backup ended by recalling store 0: the meter's working settings are
    // gone unless the user wants them back.
    if (AskYesNo(AppPlatform(), BACKUP_RESTORE_QUESTION) == 1) {
        // The settings part from before; the logger part (blocks, store
        // names) as the meter has it now, since it is not sent.
        const DeviceConfig after = App().config;
        App().config = before;
        App().config.stores = after.stores;
        App().config.logger = after.logger;
        App().config.logger.selectedBlock = before.logger.selectedBlock;
        App().config.logger.loggerOn = before.logger.loggerOn;
        TransferContext back = programContext();
        if (WriteSettingsState(back) == TRANSFER_DONE &&
            ReadDeviceState(back, 0) == TRANSFER_DONE) {
            line += "; the settings from before the backup were sent back" + troubles(back);
        } else {
            if (back.transportFailure != 0) Reconnector().markLost(back.transportFailure);
            line += "; the settings from before the backup did not all reach the meter";
        }
        Session().announceModelReplaced();
    } else {
        line += "; the meter keeps the settings of store 0";
    }
    report() = line + ".";
    return result;
}

int MenuLoadBackup() {
    TransferContext context = programContext();
    std::string chosen;
    const int result = LoadBackupFile(context, GetFilePaths().path[PATH_BACKUP], &chosen);
    return said(result, chosen,
                "Stores 0 to 31 restored from " + fileName(chosen) + troubles(context) + ".",
                "Backup " + fileName(chosen) + " not restored.");
}

void StopRecordingForReadout() {
    Session().endRecording();
}

}  // namespace dlv
