#pragma once
// The configuration and backup entries of the menu: each starts its file
// dialog in the working folder of the directory settings and works on the
// program's one model and session.

#include <string>

namespace dlv {

// Each of the four entries leaves one line saying what was done (the file,
// the stores, the commands that did not take effect), for the status line:
// FileMenuReport(); empty when the entry was cancelled at its dialog.

// Stores the model in a configuration file (".cfg", appended when the name
// typed has no extension).
int MenuStoreConfiguration();
// Loads a configuration file into the model; after a load asks whether to
// transmit it ("Question :"), Yes writes the whole model to the meter. An open
// interactive panel is refreshed from the model whether or not it was sent.
int MenuLoadConfiguration();
// Creates a backup file of the 32 stored setups (".bak"). The backup recalls
// each store, so afterwards the meter holds the settings of store 0 (of the
// store it recalled last when it stopped): the question (Yes default, e.g.
// BACKUP_RESTORE_QUESTION) offers to send back the settings part of the model
// from before the backup (no logger part) and read it back.
int MenuCreateBackup();
// Loads a backup file into the meter's 32 stored setups; afterwards (also
// after a stop) the same offer as after a backup, the meter holding store 0
// of the file (or the record it was sent last).
int MenuLoadBackup();
// A backup or restore stopped with the link lost says which store's settings
// the meter holds and keeps the offer until the meter answers again:
// OfferPendingSendBack asks it then (the link's recovery calls it; another
// meter drops it). A configuration loaded, a backup or a restore started
// forgets it.
bool SendBackPending();
void OfferPendingSendBack(bool sameMeter);
void ForgetSendBack();
// The line of the last of the four entries.
const std::string& FileMenuReport();

inline constexpr const char* BACKUP_RESTORE_QUESTION =
    "The meter now holds the settings of store number 0. Send back the settings it had before "
    "the backup?";
// The first step of the data-logger read-out entry: while recording, the
// record file is closed, recording ends and an open interactive panel's
// INTERACTIVE_RECORD is switched off. The read-out panel opens afterwards.
void StopRecordingForReadout();

}  // namespace dlv
