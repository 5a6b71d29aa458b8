#pragma once
// The settings panels against the simulated meter in process: the shell
// fixture (scripted platform, private program data folder) with a GPIB
// session to the simulator as the program's session. The wire is the list of
// lines the meter received since the fixture opened the session.

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QObject>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/core/app_state.h"
#include "app/core/measurement_session.h"
#include "shell_fixture.h"
#include "simulated_meter.h"

namespace dlvtest {

class SettingsPanelTest : public ShellFixture {
  protected:
    void SetUp() override {
        ShellFixture::SetUp();
        sim = std::make_unique<SimulatedMeter>();
        sim->install();
        ASSERT_EQ(sim->open(SimLink::Gpib, dlv::App().session), 0);
        sim->clearLog();
        QObject::connect(&dlv::Session(), &dlv::MeasurementSession::modelReplaced, &listener,
                         [this] { ++modelAnnouncements; });
    }
    void TearDown() override {
        view.reset();
        sim->uninstall();
        sim.reset();
        ShellFixture::TearDown();
    }

    const std::vector<std::string>& wire() const { return sim->gpibLines(); }
    // The simulator's answer to a query, sent straight to it (not on the wire).
    std::string meterAnswer(const std::string& query) {
        sim->meter().execute(query);
        return sim->meter().takeReply();
    }
    // Acts on the next modal panel; a panel the act left open (a failed
    // assertion returned early) is cancelled, so a failing test ends.
    static void whenPanel(std::function<void(QWidget*)> act) {
        whenModal([act = std::move(act)](QWidget* panel) {
            act(panel);
            if (QApplication::activeModalWidget() == panel) panel->close();
        });
    }
    // A commit on a selector, as the user's choice of an entry.
    static void choose(QWidget* panel, const char* name, int index) {
        auto* box = control<QComboBox>(panel, name);
        box->setCurrentIndex(index);
        emit box->activated(index);
    }
    // The panel is still the open modal dialog.
    static bool stillOpen(QWidget* panel) { return QApplication::activeModalWidget() == panel; }

    std::unique_ptr<SimulatedMeter> sim;
    QObject listener;
    int modelAnnouncements = 0;
};

}  // namespace dlvtest
