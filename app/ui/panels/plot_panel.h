#pragma once
// PANEL_PLOT: the plot of the last read-out (PLOT_GRAPH) with a remark as its
// label and printing. Modal; it keeps no data beyond the picture.

#include <QDialog>

#include "config/readout_buffer.h"

namespace dlv {

class ReadoutGraph;

class PlotPanel final : public QDialog {
  public:
    PlotPanel(const ReadoutBuffer& buffer, QWidget* parent = nullptr);

    ReadoutGraph* graph() const { return graph_; }

  private:
    void CB_Print();
    void CB_Remark();

    ReadoutGraph* graph_;
};

// Opens the plot of the buffer modally and returns when it is closed.
void OpenPlotPanel(QWidget* parent, const ReadoutBuffer& buffer);

}  // namespace dlv
