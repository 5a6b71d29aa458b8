#pragma once
// The configuration and backup entries of the menu: each starts its file
// dialog in the working folder of the directory settings and works on the
// program's one model and session.

namespace dlv {

// Stores the model in a configuration file (".cfg").
int MenuStoreConfiguration();
// Loads a configuration file into the model; after a load asks whether to
// transmit it ("Question :"), Yes writes the whole model to the meter. An open
// interactive panel is refreshed from the model whether or not it was sent.
int MenuLoadConfiguration();
// Creates a backup file of the 32 stored setups (".bak").
int MenuCreateBackup();
// Loads a backup file into the meter's 32 stored setups.
int MenuLoadBackup();
// The first step of the data-logger read-out entry: while recording, the
// record file is closed, recording ends and an open interactive panel's
// INTERACTIVE_RECORD is switched off. The read-out panel opens afterwards.
void StopRecordingForReadout();

}  // namespace dlv
