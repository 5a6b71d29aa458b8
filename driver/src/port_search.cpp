/*
 * Finds a meter among the serial devices. SearchCandidates gathers the present, non-phantom mapped
 * COM ports, then the other non-phantom detected devices, and drops any whose canonical path is
 * already listed. SearchForMeter borrows one port number that no open session uses and points it
 * at each candidate in turn through a device override. It then tries Meter_InitSerial at each rate
 * of MeterBaudRates until a meter answers or the port cannot be opened. The override is cleared
 * after every candidate, and the progress callback can stop the whole search before any attempt.
 */
#include "hv7418/port_search.h"

#include <QFileInfo>
#include <QString>

#include "hv7418/link_constants.h"
#include "hv7418/session.h"
#include "hv7418/status.h"
#include "hv7418/transport/port_info.h"
#include "hv7418/transport/port_map.h"
#include "hv7418/transport/serial.h"

namespace hv7418 {

namespace {

std::string realPath(const std::string& path) {
    const QString canonical = QFileInfo(QString::fromStdString(path)).canonicalFilePath();
    // canonicalFilePath is empty for a path that cannot be resolved, so the path itself then
    // serves as the key and the device is still listed.
    return canonical.isEmpty() ? path : canonical.toStdString();
}

// A port number no open session uses, highest first.
int freePortNumber() {
    // Returns 0 when every number from FIRST_PORT up to LAST_PORT has an open session.
    for (int n = ports::LAST_PORT; n >= ports::FIRST_PORT; --n) {
        if (!serial::Serial_IsOpen(n)) return n;
    }
    return 0;
}

}  // namespace

const std::vector<int>& MeterBaudRates() {
    static const std::vector<int> rates(METER_BAUD_RATES.begin(), METER_BAUD_RATES.end());
    return rates;
}

std::vector<SearchCandidate> SearchCandidates() {
    std::vector<SearchCandidate> result;
    std::vector<std::string> seen;
    auto add = [&](const std::string& device, int comNumber) {
        const std::string real = realPath(device);
        for (const std::string& s : seen) {
            // A device reached under two names resolves to one real path; the first name added is
            // kept, so a mapped COM entry wins over its detected stable name.
            if (s == real) return;
        }
        seen.push_back(real);
        result.push_back({device, comNumber});
    };
    // Phantom ports (no hardware behind them) are never tried.
    for (const ports::ComMapping& mapping : ports::comMappings()) {
        if (mapping.present && !mapping.phantom) add(mapping.device, mapping.number);
    }
    const std::vector<std::string> phantoms = ports::portInfo().phantomPorts();
    for (const ports::DetectedPort& port : ports::portInfo().detectedPorts()) {
        if (!ports::isPhantom(port.device, phantoms)) add(port.stableName(), 0);
    }
    return result;
}

std::vector<SearchOutcome> SearchForMeter(const std::vector<SearchCandidate>& candidates,
                                          double timeoutSeconds, const SearchProgress& progress) {
    std::vector<SearchOutcome> outcomes;
    const int probe = freePortNumber();
    if (probe == 0) return outcomes;
    for (const SearchCandidate& candidate : candidates) {
        SearchOutcome outcome;
        outcome.device = candidate.device;
        outcome.comNumber = candidate.comNumber;
        ports::setDeviceOverride(probe, candidate.device);
        bool cancelled = false;
        for (int baud : MeterBaudRates()) {
            if (progress && !progress(candidate, baud)) {
                cancelled = true;
                break;
            }
            std::string identification;
            MeterHandle handle = 0;
            const MeterStatus status =
                Meter_InitSerial(probe, baud, timeoutSeconds, identification, 0, handle);
            if (status == METER_SUCCESS) {
                Meter_Close(handle);
                outcome.found = true;
                outcome.baud = baud;
                outcome.identification = identification;
                break;
            }
            if (status == SERIAL_ERR_OPEN_FAILED) {
                // Busy, no permission or gone: no other rate will do better.
                outcome.problem = serial::Serial_OpenProblem();
                if (outcome.problem.empty()) outcome.problem = Meter_StatusText(status);
                outcome.busy = ports::isBusyText(outcome.problem);
                break;
            }
            outcome.problem = "no meter answered";
        }
        ports::setDeviceOverride(probe, {});
        // A cancelled candidate is left out, and no later one is tried.
        if (cancelled) break;
        outcomes.push_back(std::move(outcome));
    }
    return outcomes;
}

}  // namespace hv7418
