/*
 * Tests TResultModel, which parses comma-separated result lines into rows and shows them in eight
 * columns. Column 0 is the caption, taken from the last field; columns 1 and 2 are the ID and a
 * mark; then come title, file name, kind, size and date. Clicking a column sorts by it and toggles
 * that column's stored direction. sListCompare compares two displayed rows in the current sort
 * with the direction applied. Rows keep their arrival numbers, and RemoveRowsFrom uses them to
 * drop every row from a given mark on, whatever the sort order.
 */
#include "client/core/TResultModel.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

using Bytes = QList<QByteArray>;

class tst_TResultModel final : public QObject
{
    Q_OBJECT

private slots:
    void AddResultRow_data();
    void AddResultRow();
    void BatchSkipsNonResults();
    void HeaderAndDisplay();
    void SortOrder_data();
    void SortOrder();
    void ClickDirections_data();
    void ClickDirections();
    void CompareValues();
    void SortAgreesWithCompare_data();
    void SortAgreesWithCompare();
    void SortIsStable();
    void RowsAfterSortGoAtTheEnd();
    void PersistentIndexFollowsItsRow();
    void RemoveRowsFrom_data();
    void RemoveRowsFrom();
    void ModelTesterThroughALife();
};

namespace {

// A result line with an ID, a title, a size and an image address; the
// other fields are fixed.
QByteArray Line(const QByteArray &id, const QByteArray &title = "t", const QByteArray &size = "1K",
                const QByteArray &image = "http://h/i.jpg")
{
    // Builds a seven-field line with the title in quotes; the other fields are fixed, so only the
    // ID, title, size and image address vary between rows.
    return id + ",\"" + title + "\",f.jpg,JPG," + size + ",2030-01-01," + image;
}

// Reads the ID of each row in current display order; SubItem index 0 is the ID field.
Bytes Ids(const TResultModel &model)
{
    Bytes ids;
    for (int row = 0; row < model.RowCount(); ++row)
        ids.append(model.SubItem(row, 0));
    return ids;
}

// QVERIFY2 reports the text of the line the model refused.
void Fill(TResultModel &model, const Bytes &lines)
{
    for (const QByteArray &line : lines)
        QVERIFY2(model.AddResultLine(line), line.constData());
}

} // namespace

// The rows show that quotes are removed from a field and a doubled quote inside them becomes one
// quote. An unquoted field with a blank is refused. The caption is the last field, except that an
// address ending in "ico_19.gif" gives no caption and the mark "X". An empty last field gives an
// empty mark, while any other last field gives "V". Fewer than seven fields, an empty line or
// blanks alone are refused.
void tst_TResultModel::AddResultRow_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<bool>("added");
    QTest::addColumn<QByteArray>("caption");
    QTest::addColumn<Bytes>("subItems");

    QTest::newRow("plain") << QByteArray("a,b,c,d,e,f,g") << true << QByteArray("g")
                           << Bytes{"a", "V", "b", "c", "d", "e", "f"};
    QTest::newRow("quoted title") << QByteArray("id,\"my title\",f,k,1K,d,u") << true << QByteArray("u")
                                  << Bytes{"id", "V", "my title", "f", "k", "1K", "d"};
    QTest::newRow("unquoted blank is eight fields") << QByteArray("id,my title,f,k,1K,d,u") << false
                                                    << QByteArray() << Bytes{};
    QTest::newRow("icon address") << QByteArray("a,b,c,d,e,f,http://h/img/ico_19.gif?x") << true
                                  << QByteArray() << Bytes{"a", "X", "b", "c", "d", "e", "f"};
    // The icon test is byte for byte, letter case mattering.
    QTest::newRow("icon other case") << QByteArray("a,b,c,d,e,f,/ICO_19.gif") << true
                                     << QByteArray("/ICO_19.gif") << Bytes{"a", "V", "b", "c", "d", "e", "f"};
    QTest::newRow("final comma") << QByteArray("a,b,c,d,e,f,") << true << QByteArray()
                                 << Bytes{"a", "", "b", "c", "d", "e", "f"};
    QTest::newRow("final comma then blank") << QByteArray("a,b,c,d,e,f, ") << false << QByteArray()
                                            << Bytes{};
    QTest::newRow("empty middle field") << QByteArray("a,,c,d,e,f,g") << true << QByteArray("g")
                                        << Bytes{"a", "V", "", "c", "d", "e", "f"};
    QTest::newRow("empty line") << QByteArray() << false << QByteArray() << Bytes{};
    QTest::newRow("blanks only") << QByteArray("   \t") << false << QByteArray() << Bytes{};
    QTest::newRow("six fields") << QByteArray("a,b,c,d,e,f") << false << QByteArray() << Bytes{};
    QTest::newRow("doubled quote") << QByteArray("a,\"x\"\"y\",c,d,e,f,g") << true << QByteArray("g")
                                   << Bytes{"a", "V", "x\"y", "c", "d", "e", "f"};
}

// Each accepted line inserts one row with one rowsInserted signal; a refused line emits none.
void tst_TResultModel::AddResultRow()
{
    QFETCH(QByteArray, line);
    QFETCH(bool, added);
    QFETCH(QByteArray, caption);
    QFETCH(Bytes, subItems);

    TResultModel model;
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QCOMPARE(model.AddResultLine(line), added);
    QCOMPARE(model.RowCount(), added ? 1 : 0);
    QCOMPARE(inserted.count(), added ? 1 : 0);
    if (!added)
        return;
    QCOMPARE(model.Caption(0), caption);
    Bytes actual;
    for (int i = 0; i < 7; ++i)
        actual.append(model.SubItem(0, i));
    QCOMPARE(actual, subItems);
}

// A batch returns how many lines it accepted and inserts them with a single rowsInserted signal,
// here covering rows 1 to 3 after the one existing row; a batch with none accepted emits nothing.
void tst_TResultModel::BatchSkipsNonResults()
{
    TResultModel model;
    Fill(model, {Line("first")});
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QCOMPARE(model.AddResultLines({Line("a"), "not a result", Line("b"), "", Line("c")}), 3);
    QCOMPARE(inserted.count(), 1);
    QCOMPARE(inserted.at(0).at(1).toInt(), 1);
    QCOMPARE(inserted.at(0).at(2).toInt(), 3);
    QCOMPARE(Ids(model), (Bytes{"first", "a", "b", "c"}));
    QCOMPARE(model.AddResultLines({"x", "y"}), 0);
    QCOMPARE(inserted.count(), 1);
}

// The code page 949 bytes are decoded for display. Columns 5 to 7 are right-aligned in both the
// cells and the header, and the rest are left-aligned. No cell is editable.
void tst_TResultModel::HeaderAndDisplay()
{
    TResultModel model;
    const QStringList captions{"", "ID", "I", "제목", "파일", "종류", "크기", "유효일"};
    QCOMPARE(model.columnCount(), captions.size());
    // Hangul "한글" in code page 949 in the title and the file name.
    Fill(model, {"id,\"\xC7\xD1\xB1\xDB \xC7\xD1\",\xC7\xD1\xB1\xDB.jpg,JPG,1.2M,2030-01-01,http://h/a.gif"});
    const QStringList shown{"http://h/a.gif", "id", "V", "한글 한", "한글.jpg", "JPG", "1.2M", "2030-01-01"};
    for (int column = 0; column < captions.size(); ++column) {
        QCOMPARE(model.headerData(column, Qt::Horizontal, Qt::DisplayRole).toString(), captions.at(column));
        QCOMPARE(model.data(model.index(0, column), Qt::DisplayRole).toString(), shown.at(column));
        const auto alignment = Qt::Alignment(model.data(model.index(0, column), Qt::TextAlignmentRole).toInt());
        const auto headerAlignment =
            Qt::Alignment(model.headerData(column, Qt::Horizontal, Qt::TextAlignmentRole).toInt());
        const Qt::Alignment horizontal = column >= 5 ? Qt::AlignRight : Qt::AlignLeft;
        QCOMPARE(alignment & Qt::AlignHorizontal_Mask, horizontal);
        QCOMPARE(headerAlignment & Qt::AlignHorizontal_Mask, horizontal);
    }
    QVERIFY(!(model.flags(model.index(0, 3)) & Qt::ItemIsEditable));
}

// Sizes order by unit and then by value: 50K, 90K, 700K, 1.2M, 12345K. Titles ignore case, and '['
// sorts after letters, as it does when letters are compared in upper case. Marks go from empty to
// "V" to "X". Captions start with the empty one. IDs also ignore case.
void tst_TResultModel::SortOrder_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<Bytes>("lines");
    QTest::addColumn<Bytes>("ascending"); // IDs in ascending order

    QTest::newRow("size") << 6
                          << Bytes{Line("a", "t", "12345K"), Line("b", "t", "1.2M"), Line("c", "t", "700K"),
                                   Line("d", "t", "50K"), Line("e", "t", "90K")}
                          << Bytes{"d", "e", "c", "b", "a"};
    QTest::newRow("title folded") << 3
                                  << Bytes{Line("a", "beta"), Line("b", "Alpha"), Line("c", "alphabet"),
                                           Line("d", "[x")}
                                  << Bytes{"b", "c", "a", "d"};
    QTest::newRow("mark") << 2
                          << Bytes{Line("a", "t", "1K", "/ico_19.gif"), Line("b", "t", "1K", "http://h/i.jpg"),
                                   Line("c", "t", "1K", "")}
                          << Bytes{"c", "b", "a"};
    QTest::newRow("caption") << 0
                             << Bytes{Line("a", "t", "1K", "http://b"), Line("b", "t", "1K", "/ico_19.gif"),
                                      Line("c", "t", "1K", "http://a")}
                             << Bytes{"b", "c", "a"};
    QTest::newRow("id") << 1 << Bytes{Line("b2"), Line("B1"), Line("a9")} << Bytes{"a9", "B1", "b2"};
}

// The second click on the same column reverses the order.
void tst_TResultModel::SortOrder()
{
    QFETCH(int, column);
    QFETCH(Bytes, lines);
    QFETCH(Bytes, ascending);

    TResultModel model;
    Fill(model, lines);
    model.sListColumnClick(column);
    QCOMPARE(model.SortColumn(), column);
    QCOMPARE(Ids(model), ascending);
    for (int row = 1; row < model.RowCount(); ++row)
        QVERIFY(model.sListCompare(row - 1, row) < 0);

    model.sListColumnClick(column);
    Bytes descending = ascending;
    std::reverse(descending.begin(), descending.end());
    QCOMPARE(Ids(model), descending);
    // The compare carries the direction: in sorted order it is always negative.
    for (int row = 1; row < model.RowCount(); ++row)
        QVERIFY(model.sListCompare(row - 1, row) < 0);
}

// A column's direction is 1 for ascending, -1 for descending and 0 if never clicked. Each column
// keeps its own direction, so {6, 3, 6} gives size 1, then title 1, then size -1. Clicks on 8 and
// -1 fall outside the columns and change nothing.
void tst_TResultModel::ClickDirections_data()
{
    QTest::addColumn<QList<int>>("clicks");
    QTest::addColumn<int>("sizeDirection");
    QTest::addColumn<int>("titleDirection");
    QTest::addColumn<Bytes>("ids");

    // Sizes: a 1.2M, b 50K, c 700K; titles: a "y", b "z", c "x".
    QTest::newRow("none") << QList<int>{} << 0 << 0 << Bytes{"a", "b", "c"};
    QTest::newRow("size once") << QList<int>{6} << 1 << 0 << Bytes{"b", "c", "a"};
    QTest::newRow("size twice") << QList<int>{6, 6} << -1 << 0 << Bytes{"a", "c", "b"};
    QTest::newRow("size thrice") << QList<int>{6, 6, 6} << 1 << 0 << Bytes{"b", "c", "a"};
    QTest::newRow("title in between") << QList<int>{6, 3, 6} << -1 << 1 << Bytes{"a", "c", "b"};
    QTest::newRow("title last") << QList<int>{6, 6, 3} << -1 << 1 << Bytes{"c", "a", "b"};
    QTest::newRow("out of range ignored") << QList<int>{6, 8, -1} << 1 << 0 << Bytes{"b", "c", "a"};
}

void tst_TResultModel::ClickDirections()
{
    QFETCH(QList<int>, clicks);
    QFETCH(int, sizeDirection);
    QFETCH(int, titleDirection);
    QFETCH(Bytes, ids);

    TResultModel model;
    Fill(model, {Line("a", "y", "1.2M"), Line("b", "z", "50K"), Line("c", "x", "700K")});
    for (const int column : clicks)
        model.sListColumnClick(column);
    QCOMPARE(model.ColumnDirection(6), sizeDirection);
    QCOMPARE(model.ColumnDirection(3), titleDirection);
    QCOMPARE(Ids(model), ids);
}

// Before any click the compare uses the caption and returns the difference of the first unequal
// bytes, here 'b' - 'a' = 1. Sizes are compared as zero-padded keys, so the first difference is at
// the second byte, '1' against '0'. A row out of range compares as 0.
void tst_TResultModel::CompareValues()
{
    TResultModel model;
    Fill(model, {Line("a", "t", "12345K", "http://b"), Line("b", "t", "1.2M", "http://a")});
    // Before any click the list sorts by the caption, ascending.
    QCOMPARE(model.sListCompare(0, 1), 'b' - 'a');
    model.sListColumnClick(6);
    QCOMPARE(Ids(model), (Bytes{"b", "a"}));
    // 012345K against 0011.2M.
    QCOMPARE(model.sListCompare(1, 0), '1' - '0');
    model.sListColumnClick(6);
    QCOMPARE(Ids(model), (Bytes{"a", "b"}));
    QCOMPARE(model.sListCompare(0, 1), -('1' - '0'));
    QCOMPARE(model.sListCompare(0, 5), 0);
}

void tst_TResultModel::SortAgreesWithCompare_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<Bytes>("lines");

    // Generated rows whose keys take every path of the sort's own fast
    // compare: short keys, keys past the inline part, shared long prefixes,
    // letter case. Size lengths stay within three of each other, where the
    // size order is a total order.
    quint32 seed = 99;
    // A fixed-seed linear congruential generator makes the 400 rows of each case the same on every
    // run.
    auto next = [&seed](quint32 below) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % below;
    };
    auto digits = [&next](int count) {
        QByteArray text;
        for (int i = 0; i < count; ++i)
            text.append(char('0' + next(10)));
        return text;
    };
    Bytes shortSizes, longSizes, titles;
    for (int i = 0; i < 400; ++i) {
        const QByteArray id = QByteArray::number(i);
        shortSizes.append(Line(id, "t", digits(1 + next(3)) + (next(2) ? "K" : "M")));
        longSizes.append(Line(id, "t", " " + digits(6 + next(4)) + (next(2) ? "k" : "M") + " "));
        QByteArray title = "Holiday Photo Album Number " + digits(1 + next(3));
        if (next(2))
            title = title.toUpper();
        titles.append(Line(id, next(5) ? title : title.left(10 + int(next(20)))));
    }
    QTest::newRow("short sizes") << 6 << shortSizes;
    QTest::newRow("long sizes") << 6 << longSizes;
    QTest::newRow("titles") << 3 << titles;
}

// After each click, adjacent rows never compare above 0, and tied rows keep the smaller arrival ID
// first, so the sort is stable in both directions.
void tst_TResultModel::SortAgreesWithCompare()
{
    QFETCH(int, column);
    QFETCH(Bytes, lines);

    TResultModel model;
    QCOMPARE(model.AddResultLines(lines), lines.size());
    for (int click = 0; click < 2; ++click) {
        model.sListColumnClick(column);
        for (int row = 1; row < model.RowCount(); ++row) {
            const int order = model.sListCompare(row - 1, row);
            QVERIFY2(order <= 0, qPrintable(QString::number(row)));
            // Equal rows keep the order they had: arrival order on the
            // first click, and still on the second.
            if (order == 0)
                QVERIFY(model.SubItem(row - 1, 0).toInt() < model.SubItem(row, 0).toInt());
        }
    }
}

// Case folding makes "longtitle-a" and "LONGTITLE-A" equal, so ascending gives 4, 6, 2, then the
// three "same" rows in arrival order. Descending reverses the groups but not the order within a
// tie. Column 5 holds "JPG" in every row, so sorting by it keeps the order.
void tst_TResultModel::SortIsStable()
{
    TResultModel model;
    // Same title in different letter case; long titles share the first eight bytes.
    Fill(model, {Line("1", "same"), Line("2", "longtitle-b"), Line("3", "SAME"), Line("4", "longtitle-a"),
                 Line("5", "Same"), Line("6", "LONGTITLE-A")});
    model.sListColumnClick(3);
    QCOMPARE(Ids(model), (Bytes{"4", "6", "2", "1", "3", "5"}));
    QCOMPARE(model.sListCompare(0, 1), 0);
    // Descending keeps equal rows in the order they had, not reversed.
    model.sListColumnClick(3);
    QCOMPARE(Ids(model), (Bytes{"1", "3", "5", "2", "4", "6"}));
    // Sorting by a column where all rows are equal changes nothing.
    model.sListColumnClick(5);
    QCOMPARE(Ids(model), (Bytes{"1", "3", "5", "2", "4", "6"}));
}

// Rows added after a sort are appended unsorted, here after the descending c, b, a. The next click
// on the column sorts them in, ascending.
void tst_TResultModel::RowsAfterSortGoAtTheEnd()
{
    TResultModel model;
    Fill(model, {Line("b"), Line("c"), Line("a")});
    model.sListColumnClick(1);
    model.sListColumnClick(1);
    QCOMPARE(Ids(model), (Bytes{"c", "b", "a"}));
    Fill(model, {Line("d")});
    QCOMPARE(model.AddResultLines({Line("0"), Line("e")}), 2);
    QCOMPARE(Ids(model), (Bytes{"c", "b", "a", "d", "0", "e"}));
    model.sListColumnClick(1);
    QCOMPARE(Ids(model), (Bytes{"0", "a", "b", "c", "d", "e"}));
}

// A sort emits one layoutAboutToBeChanged and one layoutChanged, and moves persistent indexes with
// their rows: "c" goes from row 1 to row 2 and keeps its column.
void tst_TResultModel::PersistentIndexFollowsItsRow()
{
    TResultModel model;
    Fill(model, {Line("b"), Line("c"), Line("a")});
    const QPersistentModelIndex c(model.index(1, 4));
    QSignalSpy about(&model, &QAbstractItemModel::layoutAboutToBeChanged);
    QSignalSpy changed(&model, &QAbstractItemModel::layoutChanged);
    model.sListColumnClick(1);
    QCOMPARE(about.count(), 1);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(c.row(), 2);
    QCOMPARE(c.column(), 4);
    QCOMPARE(model.SubItem(c.row(), 0), QByteArray("c"));
}

// The mark is an arrival number: rows that arrived before it stay. A mark at the row count removes
// nothing, and a negative mark removes everything, as 0 does.
void tst_TResultModel::RemoveRowsFrom_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("mark");
    QTest::addColumn<bool>("sortFirst");

    QTest::newRow("unsorted") << 10 << 6 << false;
    QTest::newRow("unsorted all") << 10 << 0 << false;
    QTest::newRow("sorted scattered") << 10 << 6 << true;
    // More scattered runs than are worth removing one by one.
    QTest::newRow("sorted many runs") << 400 << 200 << true;
    QTest::newRow("mark at end") << 10 << 10 << true;
    QTest::newRow("negative mark") << 10 << -3 << true;
}

// With 10 rows the size key is (i % 5) * 2 + i / 5, giving 0, 2, 4, 6, 8 to the first five
// arrivals and 1, 3, 5, 7, 9 to the rest, so a size sort interleaves the two halves. The arrival
// mark starts at 0 and, after removal, equals the number of rows left.
void tst_TResultModel::RemoveRowsFrom()
{
    QFETCH(int, rows);
    QFETCH(int, mark);
    QFETCH(bool, sortFirst);

    TResultModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    // IDs are the arrival numbers; the size column interleaves the two halves
    // so a sort scatters the later arrivals among the earlier ones.
    Bytes lines;
    for (int i = 0; i < rows; ++i)
        lines.append(Line(QByteArray::number(i), "t", QByteArray::number((i % (rows / 2)) * 2 + i / (rows / 2)) + "K"));
    const int firstMark = model.ArrivalMark();
    QCOMPARE(firstMark, 0);
    QCOMPARE(model.AddResultLines(lines), rows);
    if (sortFirst)
        model.sListColumnClick(6);
    const Bytes before = Ids(model);

    model.RemoveRowsFrom(mark);
    Bytes expected;
    for (const QByteArray &id : before)
        if (id.toInt() < std::max(mark, 0))
            expected.append(id);
    QCOMPARE(Ids(model), expected);
    QCOMPARE(model.RowCount(), expected.size());
    QCOMPARE(model.ArrivalMark(), int(expected.size()));

    // The storage is reused: new rows read back correctly and go at the end.
    Fill(model, {Line("new", "after removal", "9K")});
    QCOMPARE(model.SubItem(model.RowCount() - 1, 0), QByteArray("new"));
    QCOMPARE(model.SubItem(model.RowCount() - 1, 2), QByteArray("after removal"));
    if (!expected.isEmpty())
        QCOMPARE(model.SubItem(0, 0), expected.first());
}

// The model tester checks every signal and index through a mixed life. The mark taken after the
// first 150 lines lets the later removal leave exactly 150 rows, whatever the sorts in between.
void tst_TResultModel::ModelTesterThroughALife()
{
    TResultModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    Bytes lines;
    for (int i = 0; i < 300; ++i)
        lines.append(Line(QByteArray::number(i % 7), QByteArray::number(i * 37 % 101),
                          QByteArray::number(i % 13) + (i % 2 ? "M" : "K"), i % 3 ? "http://h/x" : ""));
    model.AddResultLines(lines.mid(0, 150));
    model.sListColumnClick(6);
    const int mark = model.ArrivalMark();
    model.AddResultLines(lines.mid(150));
    model.sListColumnClick(3);
    model.sListColumnClick(2);
    model.RemoveRowsFrom(mark);
    QCOMPARE(model.RowCount(), 150);
    model.sListColumnClick(0);
    model.RemoveRowsFrom(0);
    QCOMPARE(model.RowCount(), 0);
    model.sListColumnClick(6);
}

QTEST_GUILESS_MAIN(tst_TResultModel)
#include "tst_TResultModel.moc"
