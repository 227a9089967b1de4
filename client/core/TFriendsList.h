#pragma once

#include <QAbstractListModel>
#include <QByteArray>
#include <QList>
#include <QString>

class TClientView;

// The friends list: member IDs as code page 949 bytes, shown top to bottom,
// kept in the friends file in the working directory and rewritten whole after
// every change. Errors of the file go to the view's error box and never undo
// the change in the list.
class TFriendsList final : public QAbstractListModel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TFriendsList)

public:
    // `fileName` is resolved against the working directory at every load and save.
    explicit TFriendsList(TClientView &view, QString fileName = DefaultFileName(),
                          QObject *parent = nullptr);
    ~TFriendsList() override;

    static QString DefaultFileName(); // "라폰친구.ini"

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

    // Replaces the entries with the lines of the file, each at its sorted
    // place (ascending, letter case ignored). No file: nothing changes and
    // nothing is created.
    void Load();
    // Inserts `id` at the top and saves, unless it is empty or equals an
    // entry with letter case ignored. True when it was added.
    bool AddFriend(const QByteArray &id);
    // Deletes the entry at `row` and saves; an invalid row does nothing.
    void Delete(int row);

    int Count() const { return int(FEntries.size()); }
    QByteArray At(int row) const; // empty when out of range
    const QList<QByteArray> &Entries() const { return FEntries; }
    int Find(const QByteArray &id) const; // letter case ignored; -1 when absent
    const QString &FileName() const { return FFileName; }

private:
    void Save();

    TClientView &FView;
    QString FFileName;
    QList<QByteArray> FEntries;
};
