#include "client/TpTabSheet.h"

#include "client/core/TResultModel.h"

#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

// QTreeView draws no grid; each cell draws its own right and bottom edge, so
// the lines line up across rows and follow column resizing.
class TGridLineDelegate final : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
        const QModelIndex &index) const override
    {
        QStyledItemDelegate::paint(painter, option, index);
        painter->save();
        painter->setPen(option.palette.color(QPalette::Midlight));
        const QRect r = option.rect;
        painter->drawLine(r.topRight(), r.bottomRight());
        painter->drawLine(r.bottomLeft(), r.bottomRight());
        painter->restore();
    }
};

} // namespace

TpTabSheet::TpTabSheet(TSearchEntry *item, TResultModel *model, QWidget *parent)
    : QWidget(parent)
    , FList(new QTreeView(this))
    , FItem(item)
    , FModel(model)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(FList);

    FList->setObjectName(QStringLiteral("List"));
    FList->setUniformRowHeights(true);
    FList->setRootIsDecorated(false);
    FList->setItemsExpandable(false);
    FList->setIndentation(0);
    FList->setSelectionBehavior(QAbstractItemView::SelectRows);
    FList->setSelectionMode(QAbstractItemView::SingleSelection);
    FList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FList->setAllColumnsShowFocus(true);
    FList->setSortingEnabled(false);
    FList->setContextMenuPolicy(Qt::ActionsContextMenu);
    FList->setItemDelegate(new TGridLineDelegate(FList));

    // The tooltip background of the system; the selection keeps its colour
    // when the list loses the focus, so the chosen row stays plain to see.
    QPalette palette = FList->palette();
    palette.setColor(QPalette::Base, palette.color(QPalette::ToolTipBase));
    palette.setColor(QPalette::Text, palette.color(QPalette::ToolTipText));
    for (const QPalette::ColorRole role : {QPalette::Highlight, QPalette::HighlightedText})
        palette.setColor(QPalette::Inactive, role, palette.color(QPalette::Active, role));
    FList->setPalette(palette);

    if (model)
        FList->setModel(model);

    QHeaderView *header = FList->header();
    header->setMinimumSectionSize(1);
    header->setStretchLastSection(false);
    header->setSectionsMovable(false);
    header->setSectionsClickable(true);
    header->setSortIndicatorShown(false);
    header->setSectionResizeMode(QHeaderView::Interactive);
    for (int column = 0; column < int(std::size(ColumnWidths)); ++column)
        header->resizeSection(column, ColumnWidths[column]);

    connect(header, &QHeaderView::sectionClicked, this, &TpTabSheet::ListColumnClick);
    if (model)
        connect(model, &QAbstractItemModel::layoutChanged, this, &TpTabSheet::ModelLayoutChanged);
    FList->viewport()->installEventFilter(this);
}

TpTabSheet::~TpTabSheet() = default;

QTreeView *TpTabSheet::List() const
{
    return FList;
}

TSearchEntry *TpTabSheet::Item() const
{
    return FItem;
}

void TpTabSheet::SetItem(TSearchEntry *item)
{
    FItem = item;
}

TResultModel *TpTabSheet::Model() const
{
    return FModel;
}

int TpTabSheet::SelectedRow() const
{
    if (!FModel || !FList->selectionModel())
        return -1;
    const QModelIndexList selected = FList->selectionModel()->selectedIndexes();
    return selected.isEmpty() ? -1 : selected.first().row();
}

bool TpTabSheet::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == FList->viewport()) {
        // The list selects on the press, so by the release the selection
        // already shows the clicked row.
        const auto type = event->type();
        if (type == QEvent::MouseButtonPress)
            FSecondClick = false;
        if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick) {
            // Like a report-style list, a press below the rows leaves no row
            // selected, so a double click there opens nothing.
            const auto *press = static_cast<QMouseEvent *>(event);
            if (press->button() == Qt::LeftButton
                && !FList->indexAt(press->position().toPoint()).isValid())
                FList->clearSelection();
        }
        if ((type == QEvent::MouseButtonRelease || type == QEvent::MouseButtonDblClick)
            && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
            if (type == QEvent::MouseButtonDblClick) {
                FSecondClick = true;
                emit ListDblClick(this);
            } else if (FSecondClick) {
                FSecondClick = false;
            } else {
                emit ListClick(this);
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TpTabSheet::ListColumnClick(int column)
{
    if (FModel)
        FModel->sListColumnClick(column);
    ModelLayoutChanged();
}

// The header flips its own indicator on a click; the model's direction for
// the column is the one that counts, so the indicator is set from it after
// every sort, whoever started the sort.
void TpTabSheet::ModelLayoutChanged()
{
    QHeaderView *header = FList->header();
    const int column = FModel ? FModel->SortColumn() : 0;
    const int direction = FModel ? FModel->ColumnDirection(column) : 0;
    if (direction == 0) {
        header->setSortIndicatorShown(false);
        return;
    }
    header->setSortIndicatorShown(true);
    header->setSortIndicator(column, direction > 0 ? Qt::AscendingOrder : Qt::DescendingOrder);
}
