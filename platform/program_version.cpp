/*
 * Hands out the version text the build defines as DLV_PROGRAM_VERSION.
 */
#include "platform/program_version.h"

namespace dlv {

const char* ProgramVersion() {
    return DLV_PROGRAM_VERSION;
}

}  // namespace dlv
