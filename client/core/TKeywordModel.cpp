/*
 * Exposes the owned search entries as a two-column table, newest first: column 0 decodes the entry
 * text and column 1 shows its status text. Rows are added only at the top and removed one at a
 * time, each with the matching model signals. StatusChanged lets code that changed an entry's
 * status refresh just that row's status cell.
 */
#include "client/core/TKeywordModel.h"

#include "client/core/Cp949Text.h"
#include "client/core/TSearchEntry.h"

TKeywordModel::TKeywordModel(QObject *parent)
    : QAbstractTableModel(parent)
{ }

TKeywordModel::~TKeywordModel() = default;

int TKeywordModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : Count();
}

int TKeywordModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 2;
}

QVariant TKeywordModel::data(const QModelIndex &index, int role) const
{
    const TSearchEntry *entry = EntryAt(index.row());
    // A row out of range yields no entry, so a bad index returns an empty value instead of reading
    // past the vector.
    if (!entry || index.column() < 0 || index.column() > 1 || index.parent().isValid())
        return {};
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole)
        return {};
    return index.column() == 0 ? FromCp949(entry->Text) : TSearchEntry::StatusText(entry->Status);
}

QVariant TKeywordModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case 0:
        return QStringLiteral("검색어");
    case 1:
        return QStringLiteral("상태");
    default:
        return {};
    }
}

TSearchEntry *TKeywordModel::EntryAt(int row) const
{
    return row >= 0 && row < Count() ? FEntries[size_t(row)].get() : nullptr;
}

int TKeywordModel::RowOf(const TSearchEntry *entry) const
{
    for (int i = 0; i < Count(); ++i)
        if (FEntries[size_t(i)].get() == entry)
            return i;
    return -1;
}

int TKeywordModel::FindCaption(const QByteArray &text) const
{
    const QString wanted = FromCp949(text);
    for (int row = 0; row < Count(); ++row)
        if (FromCp949(FEntries[size_t(row)]->Text).compare(wanted, Qt::CaseInsensitive) == 0)
            return row;
    return -1;
}

TSearchEntry *TKeywordModel::InsertTop(std::unique_ptr<TSearchEntry> entry)
{
    beginInsertRows({}, 0, 0);
    // Inserting at the front shifts every other entry down one row; entries are held by pointer,
    // so pointers held elsewhere keep pointing at the same entry.
    FEntries.insert(FEntries.begin(), std::move(entry));
    endInsertRows();
    return FEntries.front().get();
}

void TKeywordModel::Remove(int row)
{
    if (row < 0 || row >= Count())
        return;
    beginRemoveRows({}, row, row);
    FEntries.erase(FEntries.begin() + row);
    endRemoveRows();
}

void TKeywordModel::StatusChanged(const TSearchEntry *entry)
{
    const int row = RowOf(entry);
    if (row >= 0)
        Q_EMIT dataChanged(index(row, 1), index(row, 1));
}
