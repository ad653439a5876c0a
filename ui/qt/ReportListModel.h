// The report list's lines. A list view shows them through this model, which holds plain
// strings and tells the view of each change, or of the whole change at once while held.
#pragma once

#include <QAbstractListModel>
#include <QString>
#include <QStyledItemDelegate>
#include <deque>

namespace sortiebook {

class ReportListModel final : public QAbstractListModel {
  public:
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    int Count() const { return static_cast<int>(lines_.size()); }
    void Append(QString line);
    void RemoveAt(int row);
    void Clear();

    // While held, the view hears nothing until Release tells it of everything at once: a
    // report of many lines then costs the view one layout instead of one per line. Meanwhile
    // it is shown the rows it had, so it can paint while the lines are added.
    void Hold();
    void Release();

    // The row with the most characters, or -1 when there is none.
    int LongestRow() const;

  private:
    void NoteAppended();

    // Lines leave from the front when the list is emptied, so a deque.
    std::deque<QString> lines_;
    bool held_ = false;
    int heldRows_ = 0;  // the rows the view knows of while held
    // Kept while lines are added; found again when asked after its line has gone.
    mutable int longestRow_ = -1;
    mutable bool longestKnown_ = true;
};

// The view sizes every line alike from one sample line, so the sample is made as wide as the
// longest line: the horizontal scroll bar then reaches the end of every line.
class ReportLineDelegate final : public QStyledItemDelegate {
  public:
    ReportLineDelegate(const ReportListModel& model, QObject* parent)
        : QStyledItemDelegate(parent), model_(model) {}
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

  private:
    const ReportListModel& model_;
};

}  // namespace sortiebook
