#pragma once
// The lines of UPLOAD_LIST over the read-out buffer: first the four
// statistic lines when the read-out included statistics ("Statistic Minimum
// 1.2345 Ohm" as one text), then one line per record with the memory number,
// the value text and, unless values only were read, the date and the time.
// A record that could not be read shows TEXT_NOT_READ as its value, in grey.
// The model reads the buffer where it is, so 20000 lines cost nothing until
// they are painted.

#include <QAbstractTableModel>

#include "config/readout_buffer.h"

namespace dlv {

inline constexpr const char* TEXT_NOT_READ = "(not read)";

class ReadoutListModel final : public QAbstractTableModel {
  public:
    explicit ReadoutListModel(QObject* parent = nullptr) : QAbstractTableModel(parent) {}

    // The buffer to list (nullptr: an empty list). Call again after the
    // buffer changed.
    void setBuffer(const ReadoutBuffer* buffer);

    int statisticRows() const;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

  private:
    const ReadoutBuffer* buffer_ = nullptr;
};

}  // namespace dlv
