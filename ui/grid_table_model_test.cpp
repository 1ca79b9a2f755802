/*
 * Tests GridTableModel against real jobs::Grid objects on a headless host. The first test checks
 * the header, the one-row shift of the data rows, and the pictures shown for pass marks. The
 * second checks that log rows arrive as row inserts and not as resets.
 */
#include "ui/grid_table_model.h"

#include <QSignalSpy>
#include <QtTest>

#include "foundation/host.h"
#include "jobs/job_grid.h"

class GridTableModelTest : public QObject {
    Q_OBJECT

private:
    foundation::HeadlessHost host;
    bool ignore = false;

private slots:
    void headerIsRowZeroAndMarksArePictures() {
        jobs::Grid grid(jobs::GridKind::JobGrid, ignore, host);
        jobs::SetUpToDoGrid(grid);
        ui::GridTableModel model(grid);
        jobs::clsConversionOptions item;
        item.sActionToDo = "C";
        item.sOriginalFile = "/in/a.pdf";
        item.lOriginalFileType = 12;
        item.sTargetFile = "/out/a.jpg";
        item.lTargetFileType = 1;
        jobs::AddItemToGrid(item, grid);
        // Grid row 0 is the header, so the model has one row fewer.
        QCOMPARE(model.rowCount(), int(grid.Rows() - 1));
        QCOMPARE(model.columnCount(), jobs::kJobGridColumns);
        QCOMPARE(model.headerData(jobs::TaskColumnInput, Qt::Horizontal, Qt::DisplayRole).toString(),
                 QString::fromStdString(grid.TextMatrix(0, jobs::TaskColumnInput)));
        QCOMPARE(model.data(model.index(0, jobs::TaskColumnInput), Qt::DisplayRole).toString(), QString("/in/a.pdf"));

        // The spy starts after the item is added, so only the two mark writes count.
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        for (const char* mark : {"+", "-"}) {
            grid.SetTextMatrix(1, jobs::TaskColumnPass, mark);
            const QModelIndex pass = model.index(0, jobs::TaskColumnPass);
            QVERIFY(model.data(pass, Qt::DisplayRole).toString().isEmpty());
            const QIcon want = std::string(mark) == "+" ? ui::PassPicture() : ui::FailPicture();
            // Equal cacheKey values show that the cached icon itself is returned.
            QCOMPARE(model.data(pass, Qt::DecorationRole).value<QIcon>().cacheKey(), want.cacheKey());
        }
        QCOMPARE(changed.count(), 2);
        // Grid row 1 reaches the view as model row 0.
        QCOMPARE(changed.first().at(0).toModelIndex().row(), 0);
    }

    void logRowsArriveAsInsertsNotResets() {
        jobs::Grid log(jobs::GridKind::LogGrid, ignore, host);
        jobs::SetUpLogGrid(log);
        ui::GridTableModel model(log);
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        QSignalSpy inserts(&model, &QAbstractItemModel::rowsInserted);
        for (int i = 0; i < 3; ++i) log.AddItem("\t\t" + std::to_string(i + 1), log.Rows() - 1);
        QCOMPARE(resets.count(), 0);
        QCOMPARE(inserts.count(), 3);
        QCOMPARE(inserts.last().at(1).toInt(), 2);  // model row of grid row 3
        // The third row added is model row 2.
        QCOMPARE(model.data(model.index(2, jobs::TaskColumnNumber), Qt::DisplayRole).toString(), QString("3"));
        QCOMPARE(model.rowCount(), int(log.Rows() - 1));
    }
};

QTEST_MAIN(GridTableModelTest)
#include "grid_table_model_test.moc"
