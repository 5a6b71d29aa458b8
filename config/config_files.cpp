#include "config/config_files.h"

#include <filesystem>

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QString>

#include <algorithm>
#include <string_view>
#include <vector>

#include "config/config_record.h"
#include "config/model_rules.h"
#include "hv7418/hv7418.h"
#include "hv7418/settings.h"
#include "platform/file_names.h"
#include "platform/platform.h"

namespace dlv {

namespace tn = hv7418::textnum;

namespace {

// "Can not open File : <path>", with the reason when the path names no
// regular file (a device or FIFO that cannot be written, a socket).
void CannotOpen(Platform& platform, const std::string& path, const QString& why = {}) {
    const bool special = !SpecialFileKind(path).empty() && !why.isEmpty();
    platform.message(TITLE_ERROR,
                     "Can not open File : " + path +
                         (special ? " (" + why.toLocal8Bit().toStdString() + ")" : std::string()));
}

// The open worked, a write or the final step did not: say which and why.
void CannotWrite(Platform& platform, const std::string& path, const QString& why) {
    platform.message(TITLE_ERROR, "Can not write File : " + path + " (" +
                                      (why.isEmpty() ? std::string("the write failed")
                                                     : why.toLocal8Bit().toStdString()) +
                                      ")");
}

// A path that names no regular file is refused before it is opened (a FIFO
// would hold the load until some program writes into it).
bool RegularFileOrSaid(Platform& platform, const std::string& path, const char* nothing) {
    const std::string kind = SpecialFileKind(path);
    if (kind.empty()) return true;
    platform.message(TITLE_ERROR, tn::format("The File %s is no regular file: it is %s.\n%s",
                                             path.c_str(), kind.c_str(), nothing));
    return false;
}

// A name or the label the meter does not take, in words; empty when it
// does. The length is the settings table's; the characters that would
// change the command line (";", ",", quotes, control characters) are the
// driver's rule for names (hv7418/system.h).
std::string NameProblem(hv7418::Setting row, std::string_view text) {
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F || c == ';' || c == ',' || c == '"' || c == '\'') {
            return tn::format("holds the character 0x%02X, which the meter does not take", byte);
        }
    }
    if (!hv7418::Meter_SettingTakesText(row, text)) {
        return tn::format("%zu characters, the meter takes at most %d", text.size(),
                          static_cast<int>(hv7418::Meter_Setting(row).highest));
    }
    return {};
}

bool WriteRecord(QIODevice& file, const DeviceConfig& config) {
    const ConfigRecord image = EncodeConfigRecord(config);
    return file.write(reinterpret_cast<const char*>(image.data()),
                      static_cast<qint64>(image.size())) == static_cast<qint64>(image.size());
}

// Up to maxBytes from the start of the file; false when it cannot be opened
// or read.
bool ReadFileStart(const std::string& path, std::size_t maxBytes, QByteArray& bytes) {
    QFile file;
    if (!OpenFileByName(file, path, QIODevice::ReadOnly)) return false;
    bytes = file.read(static_cast<qint64>(maxBytes));
    return file.error() == QFileDevice::NoError;
}

std::span<const std::uint8_t, CONFIG_RECORD_SIZE> RecordAt(const QByteArray& bytes,
                                                           std::size_t index) {
    const auto* base = reinterpret_cast<const std::uint8_t*>(bytes.constData());
    return std::span<const std::uint8_t, CONFIG_RECORD_SIZE>(base + index * CONFIG_RECORD_SIZE,
                                                             CONFIG_RECORD_SIZE);
}

}  // namespace

// --- configuration files ----------------------------------------------------------

int SaveConfigFileTo(Platform& platform, const DeviceConfig& config, const std::string& path) {
    SavedFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        CannotOpen(platform, path, file.errorString());
        return -1;
    }
    platform.setBusyCursor(true);
    const bool ok = WriteRecord(file, config) && file.commit();
    platform.setBusyCursor(false);
    if (!ok) {
        const QString why = file.errorString();
        file.cancelWriting();
        CannotWrite(platform, path, why);
        return -1;
    }
    return 1;
}

bool CheckSaveTarget(Platform& platform, const std::string& path, std::size_t bytes) {
    std::string why;
    if (!SavedFile::canOpen(path, &why)) {
        CannotOpen(platform, path, QString::fromLocal8Bit(why.c_str()));
        return false;
    }
    // A device or a FIFO is written into at the save, not opened here (a
    // reader of a FIFO would see its end).
    if (!SpecialFileKind(path).empty()) return true;
    SavedFile probe(path);
    if (!probe.open(QIODevice::WriteOnly)) return true;  // the save says what stands in the way
    qint64 free = -1;
    const bool room = probe.roomFor(static_cast<qint64>(bytes), &free);
    probe.cancelWriting();
    if (room) return true;
    platform.message(TITLE_ERROR, tn::format("Not enough space for File : %s (%zu bytes needed, "
                                             "%lld free).",
                                             path.c_str(), bytes, static_cast<long long>(free)));
    return false;
}

int LoadConfigFileFrom(Platform& platform, DeviceConfig& config, const std::string& path) {
    if (!RegularFileOrSaid(platform, path, "Nothing was loaded.")) return -1;
    QByteArray bytes;
    platform.setBusyCursor(true);
    // One byte more than the image: a longer file shows.
    const bool read = ReadFileStart(path, CONFIG_RECORD_SIZE + 1, bytes);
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
    if (static_cast<std::size_t>(bytes.size()) > CONFIG_RECORD_SIZE) {
        // Not an image of this model: what its first bytes would give is
        // no one's configuration.
        platform.message(TITLE_ERROR, tn::format("The File %s is no configuration file: it is "
                                                 "longer than %zu bytes.\nNothing was loaded.",
                                                 path.c_str(), CONFIG_RECORD_SIZE));
        return -1;
    }
    // A record that breaks the model's rules is refused whole: nothing of it
    // reaches the model, so nothing of it can be sent.
    DeviceConfig loaded;
    DecodeConfigRecord(RecordAt(bytes, 0), loaded);
    if (const std::string broken = FirstBrokenField(loaded); !broken.empty()) {
        platform.message(TITLE_ERROR,
                         tn::format("The File %s holds a value the meter cannot take: %s.\n"
                                    "Nothing was loaded.",
                                    path.c_str(), broken.c_str()));
        return -1;
    }
    config = loaded;
    return 1;
}

int LoadConfigFileToSend(Platform& platform, DeviceConfig& config, const std::string& path) {
    DeviceConfig loaded;
    if (LoadConfigFileFrom(platform, loaded, path) != 1) return -1;
    if (const std::string field = FirstUnsendableField(loaded); !field.empty()) {
        platform.message(TITLE_ERROR,
                         tn::format("The File %s holds a value the meter cannot take: %s.\n"
                                    "Nothing was loaded.",
                                    path.c_str(), field.c_str()));
        return -1;
    }
    config = loaded;
    return 1;
}

std::string FirstUnsendableField(const DeviceConfig& c) {
    using hv7418::Setting;
    const auto takes = [](Setting row, double value) {
        return hv7418::Meter_SettingTakes(row, value);
    };
    const auto named = [](const std::string& name, double value) {
        return name + " = " + tn::format("%g", value);
    };
    const auto indexed = [](const char* name, int i) { return tn::format("%s[%d]", name, i); };
    const MeasurementSettings& m = c.measurement;
    if (!takes(Setting::AutoRangeLow, m.autoRangeLow))
        return named("measurement.autoRangeLow", m.autoRangeLow);
    if (!takes(Setting::AutoRangeHigh, m.autoRangeHigh))
        return named("measurement.autoRangeHigh", m.autoRangeHigh);
    const LoggerSettings& log = c.logger;
    for (int i = 0; i < LOGGER_BLOCKS; ++i) {
        const auto at = static_cast<std::size_t>(i);
        if (!takes(Setting::FilterEveryN, log.filterXval[at]))
            return named(indexed("logger.filterXval", i), log.filterXval[at]);
        // The delta goes to the meter only with a delta filter.
        if (log.filterType[at] == hv7418::FILTER_DELTA &&
            !takes(Setting::FilterDelta, log.filterDelta[at]))
            return named(indexed("logger.filterDelta", i), log.filterDelta[at]);
        const std::string problem = NameProblem(Setting::BlockName, log.blockName[at].view());
        if (!problem.empty()) return indexed("logger.blockName", i) + " (" + problem + ")";
    }
    if (!takes(Setting::PrintHeader, c.printer.header))
        return named("printer.header", c.printer.header);
    if (const std::string problem = NameProblem(Setting::PrintLabel, c.printer.labelText.view());
        !problem.empty())
        return "printer.labelText (" + problem + ")";
    if (!takes(Setting::CoefficientNumber, c.tempComp.selectedCoefficient))
        return named("tempComp.selectedCoefficient", c.tempComp.selectedCoefficient);
    for (int n = 0; n < STORE_NAME_COUNT; ++n) {
        const std::string problem =
            NameProblem(Setting::StoreName, c.stores.storeName[static_cast<std::size_t>(n)].view());
        if (!problem.empty()) return indexed("stores.storeName", n) + " (" + problem + ")";
    }
    return {};
}

std::string WithExtension(const std::string& path, const char* extension) {
    if (path.empty() || std::filesystem::path(path).has_extension()) return path;
    return path + extension;
}

int SaveConfigFile(Platform& platform, DeviceConfig& config, const std::string& configFolder,
                   std::string* chosen) {
    const std::string path = WithExtension(
        platform.selectFile(configFolder, "*.cfg", "Store Configuration", FileDialogMode::Save),
        ".cfg");
    if (chosen != nullptr) *chosen = path;
    if (path.empty()) return -1;
    return SaveConfigFileTo(platform, config, path);
}

int LoadConfigFile(Platform& platform, DeviceConfig& config, const std::string& configFolder,
                   std::string* chosen) {
    const std::string path =
        platform.selectFile(configFolder, "*.cfg", "Load Configuration", FileDialogMode::Load);
    if (chosen != nullptr) *chosen = path;
    if (path.empty()) return -1;
    return LoadConfigFileFrom(platform, config, path);
}

int LoadConfigFileAndOffer(TransferContext& context, const std::string& configFolder,
                           std::string* chosen, bool* sent) {
    if (sent != nullptr) *sent = false;
    std::string path;
    const int result = LoadConfigFile(context.platform, context.config, configFolder, &path);
    if (chosen != nullptr) *chosen = path;
    if (result == 1 && AskYesNo(context.platform, QUESTION_TRANSMIT) == 1) {
        // Nothing of a file the meter would take only in part is sent.
        if (const std::string field = FirstUnsendableField(context.config); !field.empty()) {
            context.platform.message(
                TITLE_ERROR, tn::format("The File %s holds a value the meter cannot take: %s.\n"
                                        "Nothing was transmitted into the device.",
                                        path.c_str(), field.c_str()));
            return result;
        }
        const int written = WriteDeviceState(context);
        if (sent != nullptr) *sent = written == TRANSFER_DONE;
    }
    return result;
}

// --- backup files -------------------------------------------------------------------

namespace {

// A backup or a restore: 32 store transfers and the final read-all as one
// operation. The inner transfers do not report; a stop puts back the model
// the operation started with and is reported once, here.
class StoreLoop {
  public:
    explicit StoreLoop(TransferContext& context)
        : c_(context),
          before_(context.config),
          estimateBefore_(context.queryTimeEstimate),
          reportBefore_(context.reportStop) {
        c_.reportStop = false;
        c_.cancelled = false;
        c_.transportFailure = 0;
        c_.failedCommand.clear();
        c_.heldStore = -1;
        ClearTroubles(c_);
    }
    ~StoreLoop() { c_.reportStop = reportBefore_; }
    StoreLoop(const StoreLoop&) = delete;
    StoreLoop& operator=(const StoreLoop&) = delete;

    // A driver operation of the loop itself (recalling or saving a store):
    // asked for the cancel before, run once more after a failure worth it
    // (recalling or saving a store twice leaves what once does), a transport
    // failure noted after, named by the text the driver sent ("*RCL 5").
    // False: stop.
    bool send(hv7418::MeterStatus (*op)(hv7418::MeterHandle, int), int store) {
        if (c_.platform.progressCancelRequested()) c_.cancelled = true;
        if (c_.cancelled) return false;
        hv7418::Meter_ForgetLastCommand();
        hv7418::MeterStatus status = op(c_.handle, store);
        if (hv7418::Meter_IsWorthRetrying(status)) status = op(c_.handle, store);
        if (status == hv7418::METER_SUCCESS) return true;
        const std::string& command = hv7418::Meter_LastCommand();
        if (hv7418::Meter_IsLinkFailure(status)) {
            NoteLinkFailure(c_, status);
            c_.transportFailure = status;
            c_.failedCommand = command;
            return false;
        }
        NoteTrouble(c_, status == hv7418::METER_ERR_NAK ? c_.notAcknowledged : c_.refused,
                    "\"" + command + "\" (" + hv7418::Meter_StatusText(status) + ")");
        return true;
    }

    // The one report of what did not take effect over the whole loop;
    // leftBehind says what that means for the operation.
    void reportTroubles(const std::string& leftBehind) {
        if (!HasTroubles(c_)) return;
        c_.platform.setBusyCursor(false);
        c_.platform.message(TITLE_ERROR, TroublesText(c_) + "\n" + leftBehind);
    }
    bool stopped() const { return c_.cancelled || c_.transportFailure != 0; }

    // Puts the model back, hides the panel and says once where the loop
    // stopped (store 32: in the final read-all) and what it leaves behind.
    void reportStop(int store, const std::string& leftBehind) {
        c_.config = before_;
        c_.queryTimeEstimate = estimateBefore_;
        Platform& ui = c_.platform;
        ui.progressHide();
        ui.setBusyCursor(false);
        const bool inLoop = store < BACKUP_STORES;
        if (c_.cancelled) {
            ui.message(TITLE_MESSAGE,
                       (inLoop ? tn::format("Transfer cancelled at Store Number %d. ", store)
                               : std::string("Transfer cancelled while reading the meter's "
                                             "state afterwards. ")) +
                           leftBehind);
        } else {
            ui.message(TITLE_ERROR, TransportFailureText(c_) +
                                        (inLoop ? tn::format(" (Store Number %d).\n", store)
                                                : std::string(" (reading the meter's state "
                                                              "afterwards).\n")) +
                                        leftBehind);
        }
    }

    // A record that could not be written ends the backup: the model put
    // back, the panel hidden, one message.
    void reportWriteFailure(const std::string& text) {
        c_.config = before_;
        c_.queryTimeEstimate = estimateBefore_;
        c_.platform.progressHide();
        c_.platform.setBusyCursor(false);
        c_.platform.message(TITLE_ERROR, text);
    }

  private:
    TransferContext& c_;
    DeviceConfig before_;
    double estimateBefore_;
    bool reportBefore_;
};

int TroubleCount(const TransferContext& context) {
    return context.refused + context.notAcknowledged + context.unreadable;
}

// "3", "0 to 5, 7, 9 to 31": store numbers, runs of three or more joined.
std::string StoreList(const std::vector<int>& stores) {
    std::string out;
    for (std::size_t i = 0; i < stores.size();) {
        std::size_t j = i;
        while (j + 1 < stores.size() && stores[j + 1] == stores[j] + 1) ++j;
        if (!out.empty()) out += ", ";
        if (j >= i + 2) {
            out += tn::format("%d to %d", stores[i], stores[j]);
        } else {
            out += std::to_string(stores[i]);
            if (j > i) out += ", " + std::to_string(stores[j]);
        }
        i = j + 1;
    }
    return out;
}

std::string StoreNumbers(const std::vector<int>& stores) {
    return (stores.size() == 1 ? "Store Number " : "Store Numbers ") + StoreList(stores);
}

std::string WasOrWere(const std::vector<int>& stores, const char* what) {
    return StoreNumbers(stores) + (stores.size() == 1 ? " was " : " were ") + what;
}

// What a restore left in the first `done` stores of the meter: a store whose
// "*SAV" did not take holds none of its record; one whose settings did not
// all take holds the others.
std::string RestoredText(int done, const std::vector<int>& notSaved,
                         const std::vector<int>& incomplete) {
    if (static_cast<int>(notSaved.size()) == done) return "No store number was restored.";
    std::vector<int> whole;
    for (int n = 0; n < done; ++n) {
        if (std::find(notSaved.begin(), notSaved.end(), n) == notSaved.end() &&
            std::find(incomplete.begin(), incomplete.end(), n) == incomplete.end())
            whole.push_back(n);
    }
    std::string text;
    auto add = [&text](const std::string& sentence) {
        text += (text.empty() ? "" : " ") + sentence;
    };
    if (!notSaved.empty()) add(WasOrWere(notSaved, "not restored."));
    if (incomplete.size() == static_cast<std::size_t>(BACKUP_STORES)) {
        add("The other settings of every store number were restored.");
    } else if (!incomplete.empty()) {
        add("The other settings of " + StoreNumbers(incomplete) + " were restored.");
    }
    if (whole.size() == static_cast<std::size_t>(BACKUP_STORES)) {
        add("Every store number was restored.");
    } else if (!whole.empty()) {
        add(WasOrWere(whole, "restored."));
    }
    return text;
}

hv7418::MeterStatus Recall(hv7418::MeterHandle handle, int store) {
    return hv7418::Meter_RecallSetup(handle, store);
}
hv7418::MeterStatus Save(hv7418::MeterHandle handle, int store) {
    return hv7418::Meter_SaveSetup(handle, store);
}

}  // namespace

namespace {

// The backup loop, each record written to out as it is read. Returns 1 when
// the whole backup ran without a stop, a trouble or a failed write (each
// reported, and -1). target names out in the message of a failed write.
int RunBackup(TransferContext& context, QIODevice& out, const std::string& target) {
    Platform& platform = context.platform;
    // A meter that stops answering ends the backup: its settings would be
    // the previous store's, stored as if they were this one's.
    StoreLoop loop(context);
    int store = 0;
    for (; store < BACKUP_STORES; ++store) {
        if (!loop.send(Recall, store)) break;
        context.heldStore = store;
        if (ReadStoreState(context, store) != TRANSFER_DONE) break;
        // A record that does not reach the file ends the backup at once.
        if (!WriteRecord(out, context.config)) {
            const QString why = out.errorString();
            loop.reportWriteFailure(
                "Can not write File : " + target + " (" +
                (why.isEmpty() ? std::string("the write failed")
                               : why.toLocal8Bit().toStdString()) +
                tn::format(") at Store Number %d. No backup file was written.", store));
            return -1;
        }
    }
    if (!loop.stopped() && loop.send(Recall, 0)) {
        context.heldStore = 0;
        platform.setBusyCursor(true);
        ReadDeviceState(context, 1);
        platform.setBusyCursor(false);
    }
    if (loop.stopped()) {
        loop.reportStop(store, "No backup file was written.");
        return -1;
    }
    // A store whose settings did not all come through would be kept as if
    // they had: no file then.
    if (HasTroubles(context)) {
        loop.reportTroubles("No backup file was written.");
        return -1;
    }
    return 1;
}

}  // namespace

int CreateBackupFileAt(TransferContext& context, const std::string& path) {
    Platform& platform = context.platform;
    SavedFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        CannotOpen(platform, path, file.errorString());
        return -1;
    }
    // A file system without room for the file is found before the long
    // transfer, not at its end.
    qint64 free = -1;
    if (!file.roomFor(static_cast<qint64>(BACKUP_FILE_SIZE), &free)) {
        file.cancelWriting();
        platform.message(TITLE_ERROR,
                         tn::format("Not enough space for File : %s (%zu bytes needed, %lld "
                                    "free).\nNothing was read from the device.",
                                    path.c_str(), BACKUP_FILE_SIZE, static_cast<long long>(free)));
        return -1;
    }
    // The file is put in place only after the whole backup, the final
    // read-all included.
    if (RunBackup(context, file, path) != 1) {
        file.cancelWriting();
        return -1;
    }
    if (!file.commit()) {
        const QString why = file.errorString();
        file.cancelWriting();
        CannotWrite(platform, path, why);
        return -1;
    }
    return 1;
}

int CreateBackupImage(TransferContext& context, QByteArray& image) {
    image.clear();
    QBuffer buffer(&image);
    buffer.open(QIODevice::WriteOnly);
    const int result = RunBackup(context, buffer, "the backup image");
    if (result != 1) image.clear();
    return result;
}

int LoadBackupFileFrom(TransferContext& context, const std::string& path) {
    Platform& platform = context.platform;
    if (!RegularFileOrSaid(platform, path, "Nothing was transmitted into the device.")) return -1;
    QByteArray bytes;
    if (!ReadFileStart(path, BACKUP_FILE_SIZE + 1, bytes)) {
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

    if (static_cast<std::size_t>(bytes.size()) > BACKUP_FILE_SIZE) {
        platform.message(TITLE_ERROR,
                         tn::format("The File %s is no backup file: it is longer than %zu "
                                    "bytes.\nNothing was transmitted into the device.",
                                    path.c_str(), BACKUP_FILE_SIZE));
        return -1;
    }
    // Every record is checked before anything is sent: a file with one
    // broken record restores nothing.
    std::vector<DeviceConfig> records(BACKUP_STORES);
    for (int n = 0; n < BACKUP_STORES; ++n) {
        DecodeConfigRecord(RecordAt(bytes, static_cast<std::size_t>(n)),
                           records[static_cast<std::size_t>(n)]);
        std::string broken = FirstBrokenField(records[static_cast<std::size_t>(n)]);
        if (broken.empty()) broken = FirstUnsendableField(records[static_cast<std::size_t>(n)]);
        if (broken.empty()) continue;
        platform.message(TITLE_ERROR,
                         tn::format("The File %s holds a value the meter cannot take in the "
                                    "record of Store Number %d: %s.\n"
                                    "Nothing was transmitted into the device.",
                                    path.c_str(), n, broken.c_str()));
        return -1;
    }

    // Asked before the transfer, not after the 31 stores before the last.
    const bool sendLogger = AskYesNo(platform, QUESTION_SEND_LOGGER) == 1;
    StoreLoop loop(context);
    std::vector<int> notSaved;    // "*SAV" not acknowledged or refused
    std::vector<int> incomplete;  // saved, but settings of the record did not take
    int store = 0;
    for (; store < BACKUP_STORES; ++store) {
        context.config = records[static_cast<std::size_t>(store)];
        const int before = TroubleCount(context);
        context.heldStore = store;
        if (WriteStoreState(context, store, sendLogger) != TRANSFER_DONE) break;
        const int afterSettings = TroubleCount(context);
        if (!loop.send(Save, store)) break;
        if (TroubleCount(context) != afterSettings) {
            notSaved.push_back(store);
        } else if (afterSettings != before) {
            incomplete.push_back(store);
        }
    }
    if (!loop.stopped() && loop.send(Recall, 0)) {
        context.heldStore = 0;
        platform.setBusyCursor(true);
        ReadDeviceState(context, 1);
        platform.setBusyCursor(false);
    }
    if (loop.stopped()) {
        const bool troubled = !notSaved.empty() || !incomplete.empty();
        loop.reportStop(store,
                        store == 0 ? std::string("No store number was changed; the settings in the "
                                                 "program were not changed.")
                        : troubled ? RestoredText(store, notSaved, incomplete) +
                                         " The settings in the program were not changed."
                        : store < BACKUP_STORES
                            ? tn::format("Store Numbers 0 to %d were restored; the settings in the "
                                         "program were not changed.",
                                         store - 1)
                            : std::string("All store numbers were restored; the settings in the "
                                          "program were not changed."));
        return -1;
    }
    loop.reportTroubles(RestoredText(BACKUP_STORES, notSaved, incomplete));
    return 1;
}

int CreateBackupFile(TransferContext& context, const std::string& backupFolder,
                     std::string* chosen) {
    Platform& platform = context.platform;
    const int pressed = platform.buttons(
        "Note",
        "While performing of the backup only settings stored in Store Numbers 0-31 will be "
        "written in the backup file.\r\n If you have not yet assigned your current settings to a "
        "store number (PARAmeter->STORE CONFIG->STORE)\r\n they will NOT be written into your "
        "back up file! Do you want to continue?",
        {"Yes", "Abort"}, 2, 1, 2);
    if (pressed != 1) return 1;
    const std::string path = WithExtension(
        platform.selectFile(backupFolder, "*.bak", "Create Backup-File", FileDialogMode::Save),
        ".bak");
    if (chosen != nullptr) *chosen = path;
    if (path.empty()) return -1;
    return CreateBackupFileAt(context, path);
}

int LoadBackupFile(TransferContext& context, const std::string& backupFolder, std::string* chosen) {
    Platform& platform = context.platform;
    const int pressed =
        platform.buttons("Load Backup-File", QUESTION_TRANSMIT, {"Yes", "No", "Abort"}, 2, 1, 3);
    if (pressed != 1) return -1;
    const std::string path =
        platform.selectFile(backupFolder, "*.bak", "Load Backup-File", FileDialogMode::Load);
    if (chosen != nullptr) *chosen = path;
    if (path.empty()) return -1;
    return LoadBackupFileFrom(context, path);
}

}  // namespace dlv
