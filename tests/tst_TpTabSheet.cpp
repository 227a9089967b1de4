/*
 * Tests TpTabSheet, a widget that shows a TSearchEntry's result model in a QTreeView and reports
 * clicks on it. Each test gets a fresh entry holding three result lines and a shown tab from init,
 * and cleanup destroys the tab before the entry. The cases check the view's settings and grid
 * painting, sorting by header clicks and the sort indicator, the click and double-click signals
 * with the selected row followed through a sort, and the tab outliving its model. The helpers send
 * real mouse events to the centres of header sections and row cells, and Ids reads column 0 row by
 * row to show the current order.
 */
#include "client/TpTabSheet.h"
#include "client/core/TResultModel.h"
#include "client/core/TSearchEntry.h"

#include <QHeaderView>
#include <QSignalSpy>
#include <QTest>
#include <QTreeView>

using Bytes = QList<QByteArray>;

class tst_TpTabSheet final : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void ListSettings();
    void HeaderClickSorts();
    void ClicksAndSelection();
    void ModelGoneFirst();

private:
    void ClickHeader(int column);
    void ClickRow(int row, bool twice = false);
    Bytes Ids() const;

    std::unique_ptr<TSearchEntry> FEntry;
    std::unique_ptr<TpTabSheet> FTab;
};

void tst_TpTabSheet::init()
{
    FEntry = std::make_unique<TSearchEntry>();
    // Sizes 1.2M, 50K, 700K; titles y, z, x.
    FEntry->List->AddResultLines({"a,y,f,k,1.2M,d,http://h/a.jpg", "b,z,f,k,50K,d,/ico_19.gif",
                                  "c,x,f,k,700K,d,"});
    // The tab gets raw pointers to the entry and its model, both owned by the test.
    FTab = std::make_unique<TpTabSheet>(FEntry.get(), FEntry->List.get());
    FTab->resize(900, 300);
    FTab->show();
    // Waiting for exposure gives the view its real geometry, so the computed click positions and
    // the grab hit the right pixels.
    QVERIFY(QTest::qWaitForWindowExposed(FTab.get()));
}

void tst_TpTabSheet::cleanup()
{
    // The tab goes first, so it never outlives the entry it was given.
    FTab.reset();
    FEntry.reset();
}

void tst_TpTabSheet::ClickHeader(int column)
{
    QHeaderView *header = FTab->List()->header();
    // sectionViewportPosition is in header viewport coordinates, matching the widget the click is
    // sent to.
    const QPoint at(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                    header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
}

void tst_TpTabSheet::ClickRow(int row, bool twice)
{
    QTreeView *list = FTab->List();
    // Column 3's cell centre is a point surely inside the row.
    const QPoint at = list->visualRect(list->model()->index(row, 3)).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    // The single click before the double click matches a real double click; the tests count the
    // first as a click and the second only as a double click.
    if (twice)
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
}

Bytes tst_TpTabSheet::Ids() const
{
    Bytes ids;
    for (int row = 0; row < FEntry->List->RowCount(); ++row)
        ids.append(FEntry->List->SubItem(row, 0));
    return ids;
}

void tst_TpTabSheet::ListSettings()
{
    QTreeView *list = FTab->List();
    QCOMPARE(FTab->Item(), FEntry.get());
    QCOMPARE(FTab->Model(), FEntry->List.get());
    QCOMPARE(list->model(), FEntry->List.get());
    QCOMPARE(list->parentWidget(), FTab.get());
    QCOMPARE(list->geometry(), FTab->rect());

    QHeaderView *header = list->header();
    // Eight columns, each with its width from ColumnWidths; no sort indicator shows until a sort
    // happens.
    QCOMPARE(header->count(), 8);
    for (int column = 0; column < 8; ++column)
        QCOMPARE(header->sectionSize(column), TpTabSheet::ColumnWidths[column]);
    QVERIFY(!header->isSortIndicatorShown());

    QVERIFY(list->uniformRowHeights());
    QVERIFY(!list->rootIsDecorated());
    QCOMPARE(list->selectionBehavior(), QAbstractItemView::SelectRows);
    QCOMPARE(list->selectionMode(), QAbstractItemView::SingleSelection);
    QCOMPARE(list->editTriggers(), QAbstractItemView::NoEditTriggers);
    // The view's own sorting stays off; sorting is driven by header clicks through the model, as
    // HeaderClickSorts shows.
    QVERIFY(!list->isSortingEnabled());
    QCOMPARE(list->contextMenuPolicy(), Qt::ActionsContextMenu);
    // The list uses the tooltip background, and the selection looks the same whether or not the
    // list has focus.
    QCOMPARE(list->palette().color(QPalette::Base), list->palette().color(QPalette::ToolTipBase));
    QCOMPARE(list->palette().color(QPalette::Inactive, QPalette::Highlight),
             list->palette().color(QPalette::Active, QPalette::Highlight));

    // Grid lines: the bottom edge of a row and the right edge of a cell.
    const QImage shot = list->viewport()->grab().toImage();
    const QRect cell = list->visualRect(list->model()->index(1, 3));
    const QRgb grid = list->palette().color(QPalette::Midlight).rgb();
    // The grid is drawn in Midlight on a cell's bottom row and right column of pixels, while a
    // pixel just inside its top edge is plain Base.
    QCOMPARE(shot.pixel(cell.center().x(), cell.bottom()), grid);
    QCOMPARE(shot.pixel(cell.right(), cell.center().y()), grid);
    QCOMPARE(shot.pixel(cell.center().x(), cell.top() + 1), list->palette().color(QPalette::Base).rgb());
}

void tst_TpTabSheet::HeaderClickSorts()
{
    QHeaderView *header = FTab->List()->header();
    // Ascending by size gives 50K, 700K, 1.2M, that is b, c, a; compared as text it would be a, b,
    // c, so sizes are compared by value.
    ClickHeader(6);
    QCOMPARE(Ids(), (Bytes{"b", "c", "a"}));
    QVERIFY(header->isSortIndicatorShown());
    QCOMPARE(header->sortIndicatorSection(), 6);
    QCOMPARE(header->sortIndicatorOrder(), Qt::AscendingOrder);

    ClickHeader(6);
    QCOMPARE(Ids(), (Bytes{"a", "c", "b"}));
    QCOMPARE(header->sortIndicatorOrder(), Qt::DescendingOrder);

    // Another column in between; the size column keeps its own direction, so
    // coming back to it flips to ascending whatever the header thought.
    ClickHeader(3);
    // Ascending by title gives x, y, z, that is c, a, b.
    QCOMPARE(Ids(), (Bytes{"c", "a", "b"}));
    QCOMPARE(header->sortIndicatorSection(), 3);
    QCOMPARE(header->sortIndicatorOrder(), Qt::AscendingOrder);
    ClickHeader(6);
    QCOMPARE(Ids(), (Bytes{"b", "c", "a"}));
    QCOMPARE(header->sortIndicatorSection(), 6);
    QCOMPARE(header->sortIndicatorOrder(), Qt::AscendingOrder);

    // A sort started elsewhere moves the indicator too.
    FEntry->List->sListColumnClick(2);
    QCOMPARE(header->sortIndicatorSection(), 2);
    QCOMPARE(header->sortIndicatorOrder(), Qt::AscendingOrder);
}

void tst_TpTabSheet::ClicksAndSelection()
{
    QSignalSpy clicks(FTab.get(), &TpTabSheet::ListClick);
    QSignalSpy doubleClicks(FTab.get(), &TpTabSheet::ListDblClick);
    // -1 means no row is selected.
    QCOMPARE(FTab->SelectedRow(), -1);

    ClickRow(2);
    QCOMPARE(clicks.count(), 1);
    // The signal's first argument is the tab itself.
    QCOMPARE(clicks.at(0).at(0).value<TpTabSheet *>(), FTab.get());
    QCOMPARE(FTab->SelectedRow(), 2);
    QCOMPARE(FEntry->List->SubItem(FTab->SelectedRow(), 0), QByteArray("c"));

    // The selection follows its row through a sort.
    ClickHeader(1);
    ClickHeader(1);
    QCOMPARE(Ids(), (Bytes{"c", "b", "a"}));
    // Row c was at index 2; after the sort gives c, b, a it is at 0.
    QCOMPARE(FTab->SelectedRow(), 0);

    ClickRow(1, true);
    QCOMPARE(clicks.count(), 2);
    QCOMPARE(doubleClicks.count(), 1);
    QCOMPARE(FTab->SelectedRow(), 1);

    // A click on empty space below the rows is still a click of the list,
    // and leaves no row selected; so does a double click there.
    QTreeView *list = FTab->List();
    // 5 pixels above the viewport's bottom, well below the three rows in a 300-pixel-tall tab.
    const QPoint below(10, list->viewport()->height() - 5);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, below);
    QCOMPARE(clicks.count(), 3);
    QCOMPARE(FTab->SelectedRow(), -1);
    ClickRow(0);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, below);
    QCOMPARE(doubleClicks.count(), 2);
    QCOMPARE(FTab->SelectedRow(), -1);
    QCOMPARE(clicks.count(), 4);

    // Other buttons are not clicks.
    QTest::mouseClick(list->viewport(), Qt::RightButton, {}, list->visualRect(list->model()->index(0, 3)).center());
    QCOMPARE(clicks.count(), 4);
}

void tst_TpTabSheet::ModelGoneFirst()
{
    // The model is destroyed while the tab lives: Model() then reports null, no row is selected,
    // and a header click must still be handled.
    FEntry->List.reset();
    QVERIFY(!FTab->Model());
    QCOMPARE(FTab->SelectedRow(), -1);
    ClickHeader(3);
    FTab.reset();
}

// QTEST_MAIN creates the QApplication that widgets and mouse events need.
QTEST_MAIN(tst_TpTabSheet)
#include "tst_TpTabSheet.moc"
