#pragma once
// The program's one version number (the build's project version), shown by
// the program information panel and printed by --version.

namespace dlv {

// "2012.1.0.0"
const char* ProgramVersion();

}  // namespace dlv
