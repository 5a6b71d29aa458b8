/*
 * Shows a read-out buffer as a graph in a modal dialog with Remark, Print and Close buttons. When
 * part of the buffer was left unread, a note kept in note_ goes on the graph label, and a remark
 * typed later is combined with that note. Printing applies the interface's print settings before
 * handing the graph widget to the platform. OpenPlotPanel runs the dialog and ignores its result.
 */
#include "app/ui/panels/plot_panel.h"

#include "app/ui/panels/panel_parts.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/core/app_state.h"
#include "app/core/interface_settings.h"
#include "app/ui/panels/readout_graph.h"
#include "platform/platform.h"

namespace dlv {

PlotPanel::PlotPanel(const ReadoutBuffer& buffer, QWidget* parent) : QDialog(parent) {
    setObjectName("PANEL_PLOT");
    setWindowTitle("Data logger plot");
    setModal(true);

    graph_ = new ReadoutGraph(this);
    graph_->setValues(buffer);
    // A read-out that read only part of its range says so on the plot and
    // its print, which show the values read only.
    const int total = static_cast<int>(buffer.records.size());
    const int unread = buffer.unreadCount();
    if (unread > 0) {
        // For example, 200 records with 50 unread give "150 of 200 values read".
        note_ = QStringLiteral("%1 of %2 values read").arg(total - unread).arg(total);
        graph_->setLabel(note_);
    }

    auto* print = new QPushButton("&Print", this);
    print->setObjectName("PLOT_PRINT");
    auto* remark = new QPushButton("&Remark...", this);
    remark->setObjectName("PLOT_REMARK");
    auto* close = new QPushButton("&Close", this);
    close->setObjectName("PLOT_CLOSE");
    close->setDefault(true);
    connect(print, &QPushButton::clicked, this, &PlotPanel::CB_Print);
    connect(remark, &QPushButton::clicked, this, &PlotPanel::CB_Remark);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(remark);
    buttons->addWidget(print);
    buttons->addStretch();
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(graph_, 1);
    layout->addLayout(buttons);
}

void PlotPanel::CB_Print() {
    Platform& platform = AppPlatform();
    // Print settings are applied before each print, so changes made to the interface settings take
    // effect on the next print.
    ApplyPrintSettings(platform, App().interface);
    platform.printWidget(graph_);
}

void PlotPanel::CB_Remark() {
    const std::string remark = AppPlatform().prompt("Enter Remark", "Please enter the remark", 100);
    // The prompt takes at most 100 characters, and its reply is read through qText.
    const QString label = qText(remark);
    // With no note the remark stands alone, and an empty remark brings the note back. With both
    // present the label reads, for example, "remark (150 of 200 values read)".
    graph_->setLabel(note_.isEmpty()   ? label
                     : label.isEmpty() ? note_
                                       : label + " (" + note_ + ")");
}

void OpenPlotPanel(QWidget* parent, const ReadoutBuffer& buffer) {
    PlotPanel panel(buffer, parent);
    panel.exec();
}

}  // namespace dlv
