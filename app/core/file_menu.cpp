#include "app/core/file_menu.h"

#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/core/app_state.h"
#include "app/core/connection.h"
#include "app/core/measurement_session.h"
#include "app/core/reconnect.h"
#include "config/config_files.h"
#include "config/transfer.h"
#include "files/file_paths.h"
#include "hv7418/textnum.h"
#include "platform/platform.h"

namespace dlv {

namespace {

namespace tn = hv7418::textnum;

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

enum class StoreLoopKind { Backup, Restore };

const char* loopWord(StoreLoopKind kind) {
    return kind == StoreLoopKind::Backup ? "backup" : "restore";
}

// Which settings the meter works with after a backup or a restore changed
// them: a sentence for the question and a short form for the status line.
// Empty when the loop did not change them.
struct Held {
    std::string sentence;
    std::string brief;
};

Held heldSettings(const TransferContext& c, StoreLoopKind kind) {
    const int held = c.heldStore;
    if (kind == StoreLoopKind::Restore) {
        if (held < 0) return {};
        const bool whole = !c.cancelled && c.transportFailure == 0;
        if (whole) {
            return {"The meter now holds the settings of store number 0 from the backup file.",
                    "store 0 from the file"};
        }
        return {tn::format("The meter now holds settings of store number %d from "
                           "the backup file (perhaps in part).",
                           held),
                tn::format("store %d from the file, perhaps in part", held)};
    }
    // A recall whose answer did not come back may or may not have reached
    // the meter.
    int unsure = -1;
    if (c.failedCommand.rfind("*RCL ", 0) == 0) unsure = std::atoi(c.failedCommand.c_str() + 5);
    if (unsure >= 0 && unsure != held) {
        const std::string other =
            held >= 0 ? tn::format("of store number %d", held) : std::string("its own settings");
        return {tn::format("The meter now holds the settings of store number %d, or %s if "
                           "\"*RCL %d\" did not reach it.",
                           unsure, other.c_str(), unsure),
                held >= 0 ? tn::format("store %d or %d", unsure, held)
                          : tn::format("store %d or its own", unsure)};
    }
    if (held < 0) return {};
    return {tn::format("The meter now holds the settings of store number %d.", held),
            tn::format("store %d", held)};
}

// A send-back that waits for the link: offered when the meter answers again.
struct PendingSendBack {
    bool pending = false;
    DeviceConfig before;
    Held held;
    StoreLoopKind kind = StoreLoopKind::Backup;
};

PendingSendBack& pendingSendBack() {
    static PendingSendBack pending;
    return pending;
}

// The question whether to send back the working settings from before the
// loop; Yes sends the settings part of `before` (no logger part) and reads
// the meter back; No after a stopped loop reads the meter's settings into the
// model. The status line's words of what came of it.
std::string offerSendBack(const DeviceConfig& before, const Held& held, StoreLoopKind kind,
                          bool stopped) {
    const std::string word = loopWord(kind);
    if (AskYesNo(AppPlatform(),
                 held.sentence + " Send back the settings it had before the " + word + "?") != 1) {
        // A loop that stopped put the model back: it reads what the meter
        // holds now, so the two agree again.
        if (stopped) {
            TransferContext now = programContext();
            if (ReadDeviceState(now, 0) != TRANSFER_DONE && now.transportFailure != 0)
                Reconnector().markLost(now.transportFailure);
            Session().announceModelReplaced();
        }
        return "; the meter keeps the settings of " + held.brief;
    }
    // The settings part from before; the logger part (blocks, store names)
    // as the meter has it now, since it is not sent.
    const DeviceConfig after = App().config;
    App().config = before;
    App().config.stores = after.stores;
    App().config.logger = after.logger;
    App().config.logger.selectedBlock = before.logger.selectedBlock;
    App().config.logger.loggerOn = before.logger.loggerOn;
    TransferContext back = programContext();
    std::string line;
    if (WriteSettingsState(back) == TRANSFER_DONE && ReadDeviceState(back, 0) == TRANSFER_DONE) {
        line = "; the settings from before the " + word + " were sent back" + troubles(back);
    } else {
        if (back.transportFailure != 0) Reconnector().markLost(back.transportFailure);
        line = "; the settings from before the " + word + " did not all reach the meter";
    }
    Session().announceModelReplaced();
    return line;
}

// After a backup or a restore that changed the meter's working settings:
// the offer to send back those from before, at once, or once the meter
// answers again when the link is lost.
std::string AfterStoreLoop(const TransferContext& context, const DeviceConfig& before,
                           StoreLoopKind kind) {
    const Held held = heldSettings(context, kind);
    if (held.sentence.empty()) return {};
    const bool stopped = context.cancelled || context.transportFailure != 0;
    if (!Session().linkLost()) return offerSendBack(before, held, kind, stopped);
    pendingSendBack() = PendingSendBack{true, before, held, kind};
    AppPlatform().message(TITLE_MESSAGE, held.sentence +
                                             "\nOnce the meter answers again, the "
                                             "program offers to send back the "
                                             "settings it had before the " +
                                             std::string(loopWord(kind)) + ".");
    return "; the meter holds the settings of " + held.brief;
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
    if (result == 1) {
        ForgetSendBack();  // the settings from before are replaced
        Session().announceModelReplaced();
    }
    return said(
        result, chosen,
        "Configuration loaded from " + fileName(chosen) +
            (sent ? ", sent to the meter" + troubles(context) + "." : ", not sent to the meter."),
        "Configuration not loaded from " + fileName(chosen) + ".");
}

int MenuCreateBackup() {
    ForgetSendBack();
    TransferContext context = programContext();
    const DeviceConfig before = App().config;
    std::string chosen;
    const int result = CreateBackupFile(context, GetFilePaths().path[PATH_BACKUP], &chosen);
    if (chosen.empty()) return said(result, chosen, {}, {});
    std::string line =
        result == 1 ? "Backup of stores 0 to 31 written to " + fileName(chosen) + troubles(context)
                    : "Backup not written to " + fileName(chosen);
    // The backup recalls the stores one by one: the meter's working settings
    // are gone unless the user wants them back.
    line += AfterStoreLoop(context, before, StoreLoopKind::Backup);
    report() = line + ".";
    return result;
}

int MenuLoadBackup() {
    ForgetSendBack();
    TransferContext context = programContext();
    const DeviceConfig before = App().config;
    std::string chosen;
    const int result = LoadBackupFile(context, GetFilePaths().path[PATH_BACKUP], &chosen);
    if (chosen.empty()) return said(result, chosen, {}, {});
    std::string line = result == 1
                           ? "Stores 0 to 31 restored from " + fileName(chosen) + troubles(context)
                           : "Backup " + fileName(chosen) + " not restored";
    // The restore sends each record as the meter's working settings and ends
    // on store 0: the settings from before are offered back as after a backup.
    line += AfterStoreLoop(context, before, StoreLoopKind::Restore);
    report() = line + ".";
    return result;
}

bool SendBackPending() {
    return pendingSendBack().pending;
}

void ForgetSendBack() {
    pendingSendBack() = PendingSendBack{};
}

void OfferPendingSendBack(bool sameMeter) {
    const PendingSendBack pending = pendingSendBack();
    ForgetSendBack();
    if (!pending.pending || !sameMeter) return;
    offerSendBack(pending.before, pending.held, pending.kind, true);
}

void StopRecordingForReadout() {
    Session().endRecording();
}

}  // namespace dlv
