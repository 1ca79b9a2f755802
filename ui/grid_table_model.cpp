/*
 * Adapts a jobs::Grid to a flat Qt table model. Grid row r is served as model row r - 1, and grid
 * row 0 feeds the horizontal header. The grid calls back through the observer methods, and each of
 * its resets, row changes and cell changes becomes the matching Qt begin/end pair or change
 * signal. The constructor registers the model with the grid and the destructor hands the grid null
 * in its place. In the pass column, "+" and "-" become drawn pictures, which
 * CentredPictureDelegate paints in the middle of the cell.
 */
#include "ui/grid_table_model.h"

#include <QApplication>
#include <QFont>
#include <QPainter>
#include <QPixmap>
#include <QStyle>

namespace ui {
namespace {

// Draws a 16 by 16 mark on a transparent pixmap with a 3-pixel round-capped pen: a green
// two-stroke tick for pass, and a red cross of two diagonals otherwise.
QIcon Mark(bool pass) {
    QPixmap picture(16, 16);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(pass ? QColor(0, 140, 0) : QColor(200, 0, 0), 3);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    if (pass) {
        painter.drawLine(3, 9, 7, 13);
        painter.drawLine(7, 13, 13, 3);
    } else {
        painter.drawLine(4, 4, 12, 12);
        painter.drawLine(12, 4, 4, 12);
    }
    return QIcon(picture);
}

}  // namespace

QIcon PassPicture() {
    // The function-local static builds the icon once, on the first call, so every call returns a
    // copy with the same cacheKey.
    static const QIcon icon = Mark(true);
    return icon;
}

QIcon FailPicture() {
    static const QIcon icon = Mark(false);
    return icon;
}

GridTableModel::GridTableModel(jobs::Grid& grid, QObject* parent) : QAbstractTableModel(parent), grid_(grid) {
    grid_.SetObserver(this);
}

GridTableModel::~GridTableModel() { grid_.SetObserver(nullptr); }

int GridTableModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid()) return 0;
    // Grid row 0 is the header, so a grid of 5 rows gives 4 model rows; max keeps a grid of 0 rows
    // at 0 rather than -1.
    return static_cast<int>(std::max(0L, grid_.Rows() - 1));
}

int GridTableModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : grid_.Cols(); }

QVariant GridTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    // Shifts back to the grid row, so model row 0 reads grid row 1.
    const long row = index.row() + 1;
    const int col = index.column();
    const std::string& text = grid_.TextMatrix(row, col);
    const bool passColumn = col == jobs::TaskColumnPass;
    switch (role) {
        case Qt::DisplayRole:
            // The marks give no text, so only their picture shows; any other pass-column text is
            // displayed as it is.
            if (passColumn && (text == "+" || text == "-")) return {};
            return QString::fromStdString(text);
        case Qt::DecorationRole:
            if (passColumn && text == "+") return PassPicture();
            if (passColumn && text == "-") return FailPicture();
            return {};
        // Non-empty text is repeated as a tooltip, except in the pass column.
        case Qt::ToolTipRole: return text.empty() || passColumn ? QVariant() : QVariant(QString::fromStdString(text));
        case Qt::TextAlignmentRole: {
            const jobs::CellFormat format = grid_.GetCellFormat(row, col);
            // The cell's own format or its column's setting centres it horizontally; vertical
            // centring applies either way.
            const bool centred = format.bCentred || grid_.IsColumnCentred(col);
            return QVariant::fromValue(Qt::Alignment((centred ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignVCenter));
        }
        case Qt::FontRole: {
            const jobs::CellFormat format = grid_.GetCellFormat(row, col);
            // With neither bold nor a size, no font is returned and the view keeps its own; a size
            // of 0 keeps the default size.
            if (!format.bBold && format.lPointSize == 0) return {};
            QFont font;
            font.setBold(format.bBold);
            if (format.lPointSize > 0) font.setPointSize(format.lPointSize);
            return font;
        }
        default: return {};
    }
}

QVariant GridTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // Vertical sections and sections outside the grid's columns get no header data.
    if (orientation != Qt::Horizontal || section < 0 || section >= grid_.Cols()) return {};
    if (role == Qt::DisplayRole) return QString::fromStdString(grid_.TextMatrix(0, section));
    if (role == Qt::FontRole) {
        const jobs::CellFormat format = grid_.GetCellFormat(0, section);
        QFont font;
        font.setBold(format.bBold);
        return font;
    }
    return {};
}

void GridTableModel::BeginReset() {
    // The counter rises before the begin call and falls after the end call, so ChangingRows is
    // true while views handle both signals.
    ++changingRows_;
    beginResetModel();
}
void GridTableModel::EndReset() {
    endResetModel();
    --changingRows_;
}

// Row 0 of the grid is the header, never a model row.
void GridTableModel::BeginInsertRows(long first, long last) {
    ++changingRows_;
    // Grid rows become model rows under the root: inserting grid row 3 announces model row 2.
    beginInsertRows({}, static_cast<int>(first - 1), static_cast<int>(last - 1));
}
void GridTableModel::EndInsertRows() {
    endInsertRows();
    --changingRows_;
}
void GridTableModel::BeginRemoveRows(long first, long last) {
    ++changingRows_;
    beginRemoveRows({}, static_cast<int>(first - 1), static_cast<int>(last - 1));
}
void GridTableModel::EndRemoveRows() {
    endRemoveRows();
    --changingRows_;
}

void GridTableModel::CellsChanged(long first, long last, int firstCol, int lastCol) {
    // A range starting at the header row emits headerDataChanged for its columns. If the range is
    // row 0 alone, that is all; otherwise it is clipped to start at grid row 1. For example, rows
    // 0 to 3 give the header signal plus model rows 0 to 2.
    if (first <= 0) {
        emit headerDataChanged(Qt::Horizontal, firstCol, lastCol);
        if (last <= 0) return;
        first = 1;
    }
    emit dataChanged(index(static_cast<int>(first - 1), firstCol), index(static_cast<int>(last - 1), lastCol));
}

void GridTableModel::CurrentCellChanged() { emit currentCellChanged(); }
void GridTableModel::ColumnsChanged() { emit columnsChanged(); }

void CentredPictureDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                   const QModelIndex& index) const {
    QStyleOptionViewItem cell(option);
    // initStyleOption fills the copy from the index, so the mark's picture lands in cell.icon.
    initStyleOption(&cell, index);
    // The style lays a picture out at the start of the cell, beside a text; this cell has no text.
    const QIcon picture = cell.icon;
    cell.icon = QIcon();
    // With the icon and decoration flag cleared, the style draws background, selection and focus
    // but leaves no space for a picture.
    cell.features &= ~QStyleOptionViewItem::HasDecoration;
    QStyle* style = cell.widget ? cell.widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &cell, painter, cell.widget);
    if (picture.isNull()) return;
    const QRect place = QStyle::alignedRect(cell.direction, Qt::AlignCenter, cell.decorationSize, cell.rect);
    // Disabled wins over selected; otherwise the picture is drawn in normal mode.
    const QIcon::Mode mode = !(cell.state & QStyle::State_Enabled)   ? QIcon::Disabled
                             : (cell.state & QStyle::State_Selected) ? QIcon::Selected
                                                                     : QIcon::Normal;
    picture.paint(painter, place, Qt::AlignCenter, mode, QIcon::Off);
}

}  // namespace ui
