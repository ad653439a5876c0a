/*
 * Keeps the lines a list view shows and remembers which one is longest, so that the delegate can
 * size every row for it. Outside a hold each change is wrapped in the model's begin and end calls.
 * Hold opens one model reset and Release closes it; in between the lines change silently, and
 * rowCount offers no more rows than the view had.
 */
#include "ui/qt/ReportListModel.h"

#include <algorithm>

namespace sortiebook {

int ReportListModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid()) return 0;
    // With 10 rows at the hold, then a clear and 3 appends, this gives 3, so every row offered has
    // a line behind it.
    return held_ ? std::min(heldRows_, Count()) : Count();
}

QVariant ReportListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= Count() || role != Qt::DisplayRole) return {};
    return lines_[static_cast<std::size_t>(index.row())];
}

void ReportListModel::Append(QString line) {
    if (held_) {
        lines_.push_back(std::move(line));
        NoteAppended();
        return;
    }
    const int row = Count();
    beginInsertRows(QModelIndex(), row, row);
    lines_.push_back(std::move(line));
    NoteAppended();
    endInsertRows();
}

void ReportListModel::RemoveAt(int row) {
    if (row < 0 || row >= Count()) return;
    const auto at = lines_.begin() + row;
    if (longestKnown_) {
        // If row 5 is longest, removing row 2 moves it to 4; removing row 5 itself leaves the
        // search to LongestRow.
        if (row == longestRow_)
            longestKnown_ = false;
        else if (row < longestRow_)
            --longestRow_;
    }
    if (held_) {
        lines_.erase(at);
        return;
    }
    beginRemoveRows(QModelIndex(), row, row);
    lines_.erase(at);
    endRemoveRows();
}

void ReportListModel::Clear() {
    if (!held_) beginResetModel();
    lines_.clear();
    longestRow_ = -1;
    longestKnown_ = true;
    if (!held_) endResetModel();
}

void ReportListModel::NoteAppended() {
    const int row = Count() - 1;
    // Only a strictly longer line takes over, so the first of equals stays.
    if (longestKnown_ &&
        (longestRow_ < 0 || lines_[static_cast<std::size_t>(row)].size() >
                                lines_[static_cast<std::size_t>(longestRow_)].size())) {
        longestRow_ = row;
    }
}

int ReportListModel::LongestRow() const {
    if (!longestKnown_) {
        longestRow_ = -1;
        qsizetype longest = -1;
        for (std::size_t row = 0; row < lines_.size(); ++row) {
            if (lines_[row].size() > longest) {
                longest = lines_[row].size();
                longestRow_ = static_cast<int>(row);
            }
        }
        longestKnown_ = true;
    }
    return longestRow_;
}

QSize ReportLineDelegate::sizeHint(const QStyleOptionViewItem& option,
                                   const QModelIndex& index) const {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    const int longest = model_.LongestRow();
    if (longest >= 0 && longest != index.row()) {
        size = size.expandedTo(QStyledItemDelegate::sizeHint(option, index.siblingAtRow(longest)));
    }
    return size;
}

void ReportListModel::Hold() {
    if (held_) return;
    heldRows_ = Count();
    beginResetModel();
    held_ = true;
}

void ReportListModel::Release() {
    if (!held_) return;
    // Cleared before the reset ends, because the view then asks rowCount and must get the full
    // count.
    held_ = false;
    endResetModel();
}

}  // namespace sortiebook
