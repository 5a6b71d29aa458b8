/*
 * Shows a read-out buffer as table rows without copying it. The rows are the statistic rows, four
 * when statistics were read, followed by one row per record. data() maps each row either to a
 * statistic text or to a record field. The model holds only a pointer, so the buffer must outlive
 * it, and setBuffer resets every attached view.
 */
#include "app/ui/panels/readout_list_model.h"

#include "app/ui/panels/panel_parts.h"

#include <QColor>

namespace dlv {

namespace {

QString qs(std::string_view text) {
    return qText(text);
}

}  // namespace

void ReadoutListModel::setBuffer(const ReadoutBuffer* buffer) {
    beginResetModel();
    // A buffer that is not allocated is treated like nullptr: zero rows.
    buffer_ = buffer != nullptr && buffer->allocated ? buffer : nullptr;
    endResetModel();
}

int ReadoutListModel::statisticRows() const {
    return buffer_ != nullptr && buffer_->withStatistics ? 4 : 0;
}

int ReadoutListModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid() || buffer_ == nullptr) return 0;
    return statisticRows() + static_cast<int>(buffer_->records.size());
}

int ReadoutListModel::columnCount(const QModelIndex& parent) const {
    if (parent.isValid()) return 0;
    // With no buffer the model still reports 4 columns, so the headers stay visible over an empty
    // list.
    return buffer_ != nullptr && buffer_->valuesOnly ? 2 : 4;
}

QVariant ReadoutListModel::data(const QModelIndex& index, int role) const {
    if (buffer_ == nullptr || !index.isValid()) return {};
    if (role == Qt::TextAlignmentRole) {
        // Statistic rows are left-aligned because their whole text sits in column 0. Record rows
        // are centred.
        return QVariant::fromValue(index.row() < statisticRows() ? Qt::AlignLeft | Qt::AlignVCenter
                                                                 : Qt::AlignCenter);
    }
    const int row = index.row();
    // A record that could not be read is marked as such, in grey.
    const std::size_t at = static_cast<std::size_t>(row - statisticRows());
    const bool unread =
        row >= statisticRows() && at < buffer_->records.size() && !buffer_->records[at].read;
    if (role == Qt::ForegroundRole && unread) return QVariant::fromValue(QColor(Qt::gray));
    if (role != Qt::DisplayRole) return {};
    if (row < statisticRows()) {
        // A statistic shows only in column 0. The other cells of its row stay empty.
        if (index.column() != 0) return {};
        static const char* const words[] = {"Minimum", "Maximum", "Average", "Deviation"};
        const BlockStatistics& s = buffer_->statistics;
        const FixedText<30>* texts[] = {&s.minimum, &s.maximum, &s.average, &s.deviation};
        return QStringLiteral("Statistic %1   %2").arg(words[row], qs(texts[row]->view()));
    }
    const std::size_t i = static_cast<std::size_t>(row - statisticRows());
    if (i >= buffer_->records.size()) return {};
    const ReadoutRecord& record = buffer_->records[i];
    switch (index.column()) {
        case 0:
            // The memory number counts from the buffer's first memory. With fromMemory 100 and
            // statistics, row 6 is record 2 and shows 102.
            return buffer_->fromMemory + static_cast<int>(i);
        case 1:
            return record.read ? qs(record.value.view()) : QString(TEXT_NOT_READ);
        case 2:
            return qs(record.date.view());
        case 3:
            return qs(record.time.view());
        default:
            return {};
    }
}

QVariant ReadoutListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    static const char* const titles[] = {"Memory no.", "Value", "Date", "Time"};
    // A section outside 0..3 gets no header text.
    return section >= 0 && section < 4 ? QString(titles[section]) : QVariant();
}

}  // namespace dlv
