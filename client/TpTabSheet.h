#pragma once

#include <QPointer>
#include <QWidget>

class QTreeView;
class TResultModel;
struct TSearchEntry;

// One result tab: the page of the result tab widget `Page` that shows the rows
// of one search entry in its list `List`.
//
// How the main window uses it:
// - Create it with the entry and the entry's model, add it to `Page` with
//   addTab/setTabIcon; the caption and image of the tab belong to `Page`.
// - List() is the QTreeView of the rows. It shows the actions added to it as
//   its context menu on a right click (Qt::ActionsContextMenu), so adding the
//   items of ListMenu with List()->addAction(...) gives the menu; with
//   Qt::WidgetWithChildrenShortcut on them, their shortcuts act only while the
//   keyboard focus is in this list.
// - SelectedRow() is the selected row or -1. Rows are numbered as shown, the
//   numbering of TResultModel::Caption and SubItem.
// - ListClick(tab) follows a left-button click anywhere in the list (on a row
//   or on empty space) once the selection has followed the click; moving the
//   selection with the keyboard does not emit it. ListDblClick(tab) follows a
//   left-button double click anywhere in the list; a double click gives one
//   ListClick (its first click) and then one ListDblClick.
// - A click on a column header sorts the rows (TResultModel::sListColumnClick);
//   there is nothing to connect for it.
class TpTabSheet final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TpTabSheet)

public:
    // Widths in pixels of the eight columns; the first, the preview image
    // address, is one pixel wide and so hidden in effect.
    static constexpr int ColumnWidths[] = {1, 80, 20, 230, 230, 50, 50, 60};

    // Neither the entry nor the model is owned: both belong to the search
    // queue. A model destroyed before the tab leaves the list empty and
    // Model() null.
    TpTabSheet(TSearchEntry *item, TResultModel *model, QWidget *parent = nullptr);
    ~TpTabSheet() override;

    QTreeView *List() const;
    TSearchEntry *Item() const;
    void SetItem(TSearchEntry *item);
    TResultModel *Model() const;

    int SelectedRow() const;

signals:
    void ListClick(TpTabSheet *tab);
    void ListDblClick(TpTabSheet *tab);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void ListColumnClick(int column);
    void ModelLayoutChanged();

    QTreeView *FList = nullptr;
    TSearchEntry *FItem = nullptr;
    QPointer<TResultModel> FModel;
    bool FSecondClick = false; // the release that ends a double click
};
