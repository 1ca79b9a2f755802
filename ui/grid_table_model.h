#pragma once
// A jobs::Grid shown in a Qt item view: a QAbstractTableModel that listens to the grid as its
// GridObserver. Grid row 0 is the header (the view's horizontal header); grid row r is model row
// r - 1. The pass column (10) shows a picture for "+" and "-" in place of the text. Column widths
// are the grid's, in twips (15 twips to a pixel at 96 dots per inch).
//
// The grid's changes arrive as one reset per job-file load, row inserts for the log and cell
// updates for the pass marks, so a long job costs the same per row wherever the row lies.
// Main thread only.
#include <QAbstractTableModel>
#include <QIcon>
#include <QStyledItemDelegate>

#include "jobs/job_grid.h"

namespace ui {

// Twips and pixels at the screen's 96 dots per inch.
inline int TwipsToPixels(long twips) { return static_cast<int>(twips / 15); }
inline long PixelsToTwips(int pixels) { return static_cast<long>(pixels) * 15; }

// The pass and fail pictures (imagePass, imageFail), drawn here.
QIcon PassPicture();
QIcon FailPicture();

class GridTableModel : public QAbstractTableModel, public jobs::GridObserver {
    Q_OBJECT

public:
    // Becomes grid's observer until it goes; grid must outlive it.
    explicit GridTableModel(jobs::Grid& grid, QObject* parent = nullptr);
    ~GridTableModel() override;

    jobs::Grid& grid() const { return grid_; }
    // True while the grid inserts, removes or replaces rows: a view's current index moves with
    // the rows then, which is no choice of the user's.
    bool ChangingRows() const { return changingRows_ > 0; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // GridObserver.
    void BeginReset() override;
    void EndReset() override;
    void BeginInsertRows(long first, long last) override;
    void EndInsertRows() override;
    void BeginRemoveRows(long first, long last) override;
    void EndRemoveRows() override;
    void CellsChanged(long first, long last, int firstCol, int lastCol) override;
    void CurrentCellChanged() override;
    void ColumnsChanged() override;

signals:
    // The grid's current cell or selection moved (the view follows it).
    void currentCellChanged();
    // The grid's column widths changed (the view applies them).
    void columnsChanged();

private:
    jobs::Grid& grid_;
    int changingRows_ = 0;
};

// Draws a cell's picture in the middle of the cell (the pass column's marks); the cell's
// background, selection and focus are drawn as for any other cell.
class CentredPictureDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

}  // namespace ui
