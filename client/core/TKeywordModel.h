#pragma once

#include <QAbstractTableModel>

#include <memory>
#include <vector>

struct TSearchEntry;

// The keyword list: one row per search entry, newest at the top (row 0).
// Columns "검색어" (the entry text) and "상태" (its status). Owns the entries.
class TKeywordModel final : public QAbstractTableModel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TKeywordModel)

public:
    explicit TKeywordModel(QObject *parent = nullptr);
    ~TKeywordModel() override;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    int Count() const { return int(FEntries.size()); }
    TSearchEntry *EntryAt(int row) const; // nullptr when out of range
    int RowOf(const TSearchEntry *entry) const; // -1 when absent
    // The first row whose text equals `text` with letter case ignored, or -1.
    int FindCaption(const QByteArray &text) const;

    TSearchEntry *InsertTop(std::unique_ptr<TSearchEntry> entry);
    void Remove(int row);
    void StatusChanged(const TSearchEntry *entry);

private:
    std::vector<std::unique_ptr<TSearchEntry>> FEntries;
};
