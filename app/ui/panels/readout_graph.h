#pragma once
// PLOT_GRAPH: the plot values of a read-out against their index 0..n-1 as a
// thin green line (a record not read leaves a gap), with the statistic
// lines when the read-out included statistics (minimum and maximum red,
// average magenta, each with its word at index 0), and a label above. It
// paints itself, so 20000 points show at once and print as drawn.

#include <QString>
#include <QWidget>
#include <vector>

#include "config/readout_buffer.h"

namespace dlv {

class ReadoutGraph final : public QWidget {
  public:
    struct Line {
        double ohms;
        QColor colour;
        QString text;
    };

    explicit ReadoutGraph(QWidget* parent = nullptr);

    void setValues(const ReadoutBuffer& buffer);
    void setLabel(const QString& label);
    QString label() const { return label_; }
    int pointCount() const { return static_cast<int>(values_.size()); }
    const std::vector<Line>& lines() const { return lines_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    std::vector<float> values_;
    std::vector<Line> lines_;
    QString label_;
};

}  // namespace dlv
