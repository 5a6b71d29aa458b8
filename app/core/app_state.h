#pragma once
// The program-wide records, in one place with one accessor: the platform and
// the main view in use, the one driver session, the interface settings, the
// one device configuration model and the start-up flags. Tests reset them
// between cases. (The working folders are kept by files/file_paths.h, the
// export format and remark by files/export_format.h; both are reset together
// with these.)

#include <string>

#include "app/core/interface_settings.h"
#include "config/device_config.h"
#include "hv7418/status.h"

namespace dlv {

class Platform;
class ShellView;

struct AppState {
    Platform* platform = nullptr;  // installed by main() or the test
    ShellView* view = nullptr;     // PANEL_MAIN and the setup dialogs, when present

    hv7418::MeterHandle session = 0;  // 0: no session
    InterfaceSettings interface;
    DeviceConfig config;
    double queryTimeEstimate = 0.0;  // seconds per query, set by the read-all

    bool outputCycling = false;  // "messe..." on the command line
    std::string programDirectory;
    bool chartOn = false;
    int operationStatus = 0;  // last "STAT:OPER?" value
    // Measuring, recording with its open file, the interactive panel: see
    // Session() in measurement_session.h.
};

AppState& App();
// The platform in use; the program and every test install one first.
Platform& AppPlatform();
// Everything as at program start (the platform and view pointers included),
// the working folders emptied and the measurement session reset too.
void ResetAppForTests();

}  // namespace dlv
