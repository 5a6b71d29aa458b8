#pragma once
// The program data folder: "Com.stp", "paths.stp", "ports.ini" and the four
// working folders live there.

#include <string>

namespace dlv {

// DLV7418_DATA_DIR when set, else the user's documents folder followed by
// "halvorn/Delvametra 7418" (on Windows the common documents folder followed
// by "halvorn\Delvametra 7418").
std::string ProgramDataFolder();

}  // namespace dlv
