#pragma once
// PANEL_PLOT: the plot of the last read-out (PLOT_GRAPH) with a remark as its
// label and printing; the label also says how many values were read when the
// read-out read only part of its range (the plot shows those only). Modal; it
// keeps no data beyond the picture.

#include <QDialog>
#include <QString>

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
    QString note_;  // "80 of 1250 values read" when the read-out read only part
};

// Opens the plot of the buffer modally and returns when it is closed.
void OpenPlotPanel(QWidget* parent, const ReadoutBuffer& buffer);

}  // namespace dlv
