#pragma once
// Configuration files (".cfg", one 3900-byte image of the model) and backup
// files (".bak", 32 images for the store numbers 0..31, 124800 bytes).
//
// The menu procedures show their dialogs and messages through the platform;
// the *To / *From / *At forms take the path directly (dlv7418-cli) and show
// only the messages. Results: 1 done, -1 cancelled (at a dialog or during the
// transfer), declined or failed (CreateBackupFile also gives 1 when the user
// declines at its note); TransferContext::cancelled tells a cancel.
//
// Files are written to a temporary file in the same folder and put in place
// only when every byte was written, so a failed save never leaves a cut file
// where a good one stood.

#include <QByteArray>

#include <cstddef>
#include <string>

#include "config/device_config.h"
#include "config/transfer.h"

namespace dlv {

class Platform;

inline constexpr const char* QUESTION_TRANSMIT =
    "Do you want to transmit the current configuration into the device?";

// --- menu procedures (dialogs start in the given folder) ---------------------
// A name typed without extension in a save dialog gets ".cfg" (".bak" for a
// backup), so the load dialog's filter shows the file. Each procedure gives
// the chosen file in *chosen when asked (empty when none was chosen).
int SaveConfigFile(Platform& platform, DeviceConfig& config, const std::string& configFolder,
                   std::string* chosen = nullptr);
// Replaces the whole model, identification included; nothing is sent.
int LoadConfigFile(Platform& platform, DeviceConfig& config, const std::string& configFolder,
                   std::string* chosen = nullptr);
// The menu entry: LoadConfigFile, then after a load the question whether to
// transmit it; Yes runs WriteDeviceState. Returns the load's result (an open
// interactive panel is to be refreshed by the caller when it is 1); *sent
// tells whether the write-all ran to its end.
int LoadConfigFileAndOffer(TransferContext& context, const std::string& configFolder,
                           std::string* chosen = nullptr, bool* sent = nullptr);
int CreateBackupFile(TransferContext& context, const std::string& backupFolder,
                     std::string* chosen = nullptr);
int LoadBackupFile(TransferContext& context, const std::string& backupFolder,
                   std::string* chosen = nullptr);

// The path with the extension (".cfg") appended when its file name has none.
std::string WithExtension(const std::string& path, const char* extension);

// --- the same without dialogs ---------------------------------------------------
// A write that fails says so with its reason ("Can not write File : <path>
// (No space left on device)"). A path that names a device or a FIFO is
// written into, never replaced (platform/file_names.h).
int SaveConfigFileTo(Platform& platform, const DeviceConfig& config, const std::string& path);
// Whether a file of `bytes` can be saved at path: it can be opened and, as
// far as the system tells, there is room for it; when not, says so as the
// save would ("Not enough space for File : <path> (3900 bytes needed, 1024
// free).") and returns false. Nothing is left behind, no device is opened.
bool CheckSaveTarget(Platform& platform, const std::string& path, std::size_t bytes);
// The first field the meter would refuse when the model is sent, as
// "logger.filterXval[5] = 0" or "printer.labelText (11 characters, at most
// 10)": a number the model keeps as 0 before the first read-all (automatic
// range limits, every-n-th filter value, delta of a delta filter, printer
// header, selected temperature coefficient), a block name, store name or
// printer label longer than the meter takes or with a character that would
// change the command line. Empty when everything can be sent.
std::string FirstUnsendableField(const DeviceConfig& config);
// A file of another size than 3900 bytes, or with a record that breaks the
// model's rules, is refused with a message and leaves the model as it was;
// so is a path that names no regular file (a FIFO, a device: never waited
// on).
int LoadConfigFileFrom(Platform& platform, DeviceConfig& config, const std::string& path);
// The same for a file that is to be sent at once: a record with a field the
// meter would refuse (FirstUnsendableField) is refused whole too, so nothing
// of it is sent.
int LoadConfigFileToSend(Platform& platform, DeviceConfig& config, const std::string& path);
// Recalls and reads store numbers 0..31 into the file, then recalls store 0
// and reads the whole state with the logger part. The file is put in place
// only after all of it: a cancel, a meter that stops answering or a write
// that fails leaves no file (and an earlier one as it was), the model as
// before, one message. A file system without room for the whole file, as
// far as the system tells, is found before anything is sent.
int CreateBackupFileAt(TransferContext& context, const std::string& path);
// The same backup into memory (124800 bytes), for a file image that goes
// elsewhere (standard output); image is empty unless the result is 1.
int CreateBackupImage(TransferContext& context, QByteArray& image);
// Asks whether to send the logger blocks and store names (QUESTION_SEND_LOGGER,
// before anything is sent; those of the last record go with store 31), then
// writes each record into the meter and stores it under its number, then
// recalls store 0 and reads the whole state. A file shorter than 32 whole
// records, or longer than 32, or with a record whose fields break the model's
// rules or would be refused by the meter (FirstUnsendableField), is refused
// before anything is sent. A cancel or a meter that stops
// answering ends it at once with the model as before and one message naming
// the store numbers already stored. A restore that runs to its end with
// commands not taken names the store numbers it did not restore.
int LoadBackupFileFrom(TransferContext& context, const std::string& path);

}  // namespace dlv
