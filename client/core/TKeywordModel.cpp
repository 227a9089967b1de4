#include "client/core/TKeywordModel.h"

#include "client/core/TSearchEntry.h"

TKeywordModel::TKeywordModel(QObject *parent)
    : QAbstractTableModel(parent)
{
}

TKeywordModel::~TKeywordModel() = default;

int TKeywordModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : Count();
}

int TKeywordModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 2;
}

QVariant TKeywordModel::data(const QModelIndex &, int) const
{
    return {};
}

QVariant TKeywordModel::headerData(int, Qt::Orientation, int) const
{
    return {};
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

int TKeywordModel::FindCaption(const QByteArray &) const
{
    return -1;
}

TSearchEntry *TKeywordModel::InsertTop(std::unique_ptr<TSearchEntry> entry)
{
    beginInsertRows({}, 0, 0);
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

void TKeywordModel::StatusChanged(const TSearchEntry *)
{
}
