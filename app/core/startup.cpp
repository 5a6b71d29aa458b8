/*
 * Brings the program up before the event loop and takes it down after. RunStartup resets state,
 * sets the folders and shows the panels, then either runs the first-run interface choice (no
 * stored settings) or opens the stored interface, waits until the meter is idle, reads the device
 * state and stops the printout. App() holds the session handle, interface and configuration that
 * every step shares; the view is optional, and each call on it is skipped when none is installed.
 * Shutdown closes the session after the panels and the recording.
 */
#include "app/core/startup.h"

#include <filesystem>

#include "app/core/app_state.h"
#include "app/core/connection.h"
#include "app/core/identification.h"
#include "app/core/measurement_session.h"
#include "app/core/shell_view.h"
#include "files/file_paths.h"
#include "hv7418/link_constants.h"
#include "hv7418/measure_status.h"
#include "hv7418/session.h"
#include "hv7418/system.h"
#include "hv7418/textnum.h"
#include "hv7418/transport/gpib.h"
#include "hv7418/transport/port_map.h"
#include "platform/platform.h"

namespace dlv {

namespace {

// The export folder goes with the user's files into the program data folder,
// never beside the executable (an installed program's folder is not the
// user's). An existing folder stays as it is.
void createExportFolder() {
    const std::string base = ProgramDataFolder();
    // With no program data folder no export folder is created.
    if (base.empty()) return;
    EnsureDirectory((std::filesystem::path(base) / "EXPORT").string());
}

// Steps 6 and 7: open the session with the stored settings.
bool openStoredSession() {
    AppState& app = App();
    Platform& platform = AppPlatform();
    std::string identification;
    hv7418::MeterHandle handle = 0;
    // The open blocks until the meter answers or its timeout runs out, so the busy cursor is shown
    // meanwhile.
    platform.setBusyCursor(true);
    hv7418::MeterStatus status;
    if (app.interface.isGpib()) {
        status =
            hv7418::Meter_InitGpib(app.interface.gpibAddress, hv7418::PROGRAM_GPIB_TIMEOUT_CODE, 0,
                                   identification, handle);
    } else {
        status =
            hv7418::Meter_InitSerial(app.interface.comPort, app.interface.baudRate,
                                     hv7418::PROGRAM_TIMEOUT_SECONDS, identification, 0, handle);
    }
    platform.pause(0.05);
    platform.setBusyCursor(false);
    if (status != hv7418::METER_SUCCESS) {
        // A failed open leaves session 0, so no later call holds a stale handle.
        app.session = 0;
        platform.message(TITLE_ERROR, NoConnectionText(app.interface.isGpib()));
        return false;
    }
    app.session = handle;
    // The identification is split into the identity first; the firmware generation is then derived
    // from it.
    SplitIdentification(identification, app.config.identity);
    UpdateExtendedFirmware(app.config.identity);
    return true;
}

}  // namespace

StartupResult FirstRunChoice() {
    AppState& app = App();
    Platform& platform = AppPlatform();
    const int choice = platform.buttons("Interface Setup", "Please select the interface",
                                        {"Serial (RS232)", "GPIB   (488.2)", "Abort"}, 1, 1, 3);
    StartupResult result = StartupResult::RunEventLoop;
    // 1 is serial, 2 is GPIB; Abort and any other answer end the program.
    if (choice == 1 || choice == 2) {
        // Without a view the choice connects nothing and the device state is not read.
        int connected = -1;
        if (app.view != nullptr) {
            connected = choice == 1 ? app.view->runRs232Setup() : app.view->runGpibSetup();
        }
        if (connected == 1) {
            // The firmware generation first: the read depends on it (free
            // logger memory from "DAT:SIZE?" or the older firmware's 20000).
            UpdateExtendedFirmware(app.config.identity);
            ReadWholeDeviceState();
            if (app.view != nullptr) app.view->connectionChanged();
        }
    } else {
        if (app.view != nullptr) app.view->destroyMainPanels();
        result = StartupResult::End;
    }
    // Runs after Abort as well.
    createExportFolder();
    return result;
}

void WaitUntilMeterIdle() {
    hv7418::Meter_Abort(App().session);
    AppPlatform().pause(0.05);
    PollUntilMeterIdle(IDLE_POLL_SILENT_TEXT, IDLE_POLL_BUSY_TEXT);
}

bool PollUntilMeterIdle(const char* silentText, const char* busyText) {
    AppState& app = App();
    Platform& platform = AppPlatform();
    int failuresInRow = 0;
    int busyPolls = 0;
    do {
        int event = 0;
        // A failed query keeps the previous operationStatus; since the idle check comes first, an
        // earlier idle value ends the wait with true even when the current query failed.
        if (hv7418::Meter_GetOperationEvent(app.session, event) == hv7418::METER_SUCCESS) {
            app.operationStatus = event;
            failuresInRow = 0;
        } else {
            ++failuresInRow;  // the last value read stays
        }
        platform.pause(0.01);
        if ((app.operationStatus & hv7418::METER_OPER_MEASURING) == 0) return true;
        if (failuresInRow >= IDLE_POLL_MAX_FAILURES) {
            platform.message(TITLE_ERROR, silentText);
            return false;
        }
        // Every poll that did not return counts, failed ones included; 6000 polls of 0.01 s pauses
        // give the 60 s of IDLE_POLL_BUSY_TEXT, plus the query time.
        if (++busyPolls >= IDLE_POLL_MAX_BUSY_POLLS) {
            platform.message(TITLE_ERROR, busyText);
            return false;
        }
    } while (true);
}

StartupResult RunStartup(const std::vector<std::string>& args) {
    AppState& app = App();
    Platform& platform = AppPlatform();

    app.chartOn = false;
    Session().endRecording();
    app.outputCycling = OutputCyclingOption(args);

    // The ports file folder is set before the interface settings are read.
    hv7418::ports::setPortsFileFolder(ProgramDataFolder());
    LoadFilePaths(platform);

    app.interface.setPrintDefaults();
    app.programDirectory = platform.programDirectory();

    if (app.view != nullptr) app.view->showMainPanels();

    // Missing or unreadable stored settings lead to the first-run choice instead of the stored
    // interface.
    if (ReadInterfaceSettings(app.interface) != 1) return FirstRunChoice();

    // A failed open still runs the event loop, without a session; the view learns of the change.
    if (!openStoredSession()) {
        if (app.view != nullptr) app.view->connectionChanged();
        return StartupResult::RunEventLoop;
    }
    if (app.view != nullptr) {
        app.view->setInterfaceChecks(app.interface.isGpib());
        app.view->connectionChanged();
    }

    WaitUntilMeterIdle();

    ReadWholeDeviceState();

    // A meter found silent by the read is not kept waiting for once more.
    if (!Session().linkLost()) {
        hv7418::Meter_AbortPrintout(app.session);
        platform.pause(0.05);
    }
    // The printing flag is cleared in both cases.
    app.config.printer.printing = 0;

    return StartupResult::RunEventLoop;
}

bool RequestQuit() {
    // Only an answer of 1 (Yes) quits.
    if (AskYesNo(AppPlatform(), TITLE_QUESTION, QUIT_QUESTION_TEXT) != 1) return false;
    if (App().view != nullptr) App().view->endEventLoop();
    return true;
}

void Shutdown() {
    AppState& app = App();
    if (app.view != nullptr) app.view->destroyMainPanels();
    // Recording ends before the session closes, and session is set to 0 afterwards.
    Session().endRecording();
    hv7418::Meter_Close(app.session);
    app.session = 0;
}

}  // namespace dlv
