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
int SaveConfigFileTo(Platform& platform, const DeviceConfig& config, const std::string& path);
// A file of another size than 3900 bytes, or with a record that breaks the
// model's rules, is refused with a message and leaves the model as it was.
int LoadConfigFileFrom(Platform& platform, DeviceConfig& config, const std::string& path);
// Recalls and reads store numbers 0..31 into the file, then recalls store 0
// and reads the whole state with the logger part. The file is put in place
// only after all of it: a cancel or a meter that stops answering leaves no
// file (and an earlier one as it was), the model as before, one message.
int CreateBackupFileAt(TransferContext& context, const std::string& path);
// The same backup into memory (124800 bytes), for a file image that goes
// elsewhere (standard output); image is empty unless the result is 1.
int CreateBackupImage(TransferContext& context, QByteArray& image);
// Writes each record into the meter and stores it under its number, then
// recalls store 0 and reads the whole state. A file shorter than 32 whole
// records, or longer than 32, is refused before anything is sent. A cancel or a meter that stops
// answering ends it at once with the model as before and one message naming
// the store numbers already stored. A restore that runs to its end with
// commands not taken names the store numbers it did not restore.
int LoadBackupFileFrom(TransferContext& context, const std::string& path);

}  // namespace dlv
