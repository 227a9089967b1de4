#pragma once

#include <QAbstractTableModel>
#include <QByteArray>
#include <QByteArrayView>
#include <QList>

// The rows of one result tab. Eight columns: the row caption (the preview
// image address, one pixel wide), "ID", "I", "제목", "파일", "종류", "크기",
// "유효일". Rows are kept compactly as their code page 949 bytes and turned
// into text only for display.
class TResultModel final : public QAbstractTableModel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TResultModel)

public:
    explicit TResultModel(QObject *parent = nullptr);
    ~TResultModel() override;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // Appends the row of one result line; false (and nothing added) when the
    // line does not split into exactly seven fields.
    bool AddResultLine(QByteArrayView line);
    // Appends the rows of many lines with one insert notification; returns
    // how many rows were added.
    int AddResultLines(const QList<QByteArray> &lines);

    // Row numbers are those shown: after a sort, row 0 is the first row in
    // the sort order.
    int RowCount() const;
    QByteArray Caption(int row) const; // preview image address, may be empty
    QByteArray SubItem(int row, int index) const; // index 0..6: ID, mark, title, file, kind, size, date

    // Every row carries the number of its arrival. RemoveRowsFrom(mark) takes
    // out every row that arrived at or after `mark` (an earlier ArrivalMark()),
    // wherever sorting has moved it. A mark stays meaningful until the next
    // RemoveRowsFrom.
    int ArrivalMark() const;
    void RemoveRowsFrom(int mark);

    // Header click on `column`: flips that column's direction (first click
    // ascending), remembers the column and sorts all rows by it.
    void sListColumnClick(int column);
    // <0, 0, >0 as row1 sorts before, with or after row2 by the current column and direction.
    int sListCompare(int row1, int row2) const;
    int SortColumn() const; // the list's Tag
    int ColumnDirection(int column) const; // the column's Tag: 0, 1 or -1

    // Memory held for the rows (all buffers at their allocated capacity), and
    // the bytes of the rows' own fields within it.
    qsizetype AllocatedBytes() const;
    qsizetype TextBytes() const;

private:
    struct TImpl;
    TImpl *FImpl;
};
