// doctor: what on this PC stands between a meter on a serial port and the
// program, one line per finding with its remedy; it changes nothing.
#include <cstdio>
#include <string>

#include "commands.h"
#include "hv7418/transport/host_check.h"

namespace cli {

int cmdDoctor(const QCommandLineParser&, const QStringList&) {
    const std::vector<hv7418::host::Finding> findings =
        hv7418::host::checkHost(hv7418::host::currentHost());
    int problems = 0;
    for (const hv7418::host::Finding& finding : findings) {
        std::printf("%s\n", hv7418::host::findingLine(finding).c_str());
        if (finding.verdict == hv7418::host::Verdict::Problem) ++problems;
    }
    if (problems == 0) {
        std::printf("nothing stands in the way\n");
    } else {
        std::printf("%d problem%s in the way\n", problems, problems == 1 ? " stands" : "s stand");
    }
    std::fflush(stdout);
    return problems == 0 ? 0 : 1;
}

}  // namespace cli
