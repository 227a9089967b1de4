/*
 * Keeps the friends list as a list model over raw code page 949 IDs, decoding them only for
 * display and for case-insensitive matching. Load replaces the whole list from the file in
 * collated order. AddFriend and Delete each change one row with the matching model signals, then
 * Save rewrites the whole file. File errors reach the view's error box and leave the in-memory
 * list as changed.
 */
#include "client/core/TFriendsList.h"

#include "client/core/Cp949Text.h"
#include "client/core/TClientView.h"
#include "protocol/FriendsFile.h"

#include <QCollator>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <numeric>
#include <utility>
#include <vector>

TFriendsList::TFriendsList(TClientView &view, QString fileName, QObject *parent)
    : QAbstractListModel(parent)
    , FView(view)
    , FFileName(std::move(fileName))
{
}

TFriendsList::~TFriendsList() = default;

QString TFriendsList::DefaultFileName()
{
    return QStringLiteral("라폰친구.ini");
}

int TFriendsList::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : Count();
}

QVariant TFriendsList::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    // Both roles show the decoded ID; the stored bytes are never altered.
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole)
        return FromCp949(FEntries[index.row()]);
    return {};
}

void TFriendsList::Load()
{
    const QFileInfo info(FFileName);
    // A missing file, or a directory of that name, leaves the entries as they were and shows no
    // error.
    if (!info.exists() || info.isDir())
        return;
    QFile file(FFileName);
    if (!file.open(QIODevice::ReadOnly)) {
        FView.ShowError(QStringLiteral("Cannot open file %1.").arg(FFileName));
        return;
    }
    QList<QByteArray> lines = SplitFriendsLines(file.readAll());

    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    QList<QString> texts;
    texts.reserve(lines.size());
    for (const QByteArray &line : lines)
        texts.append(FromCp949(line));
    // Sorts indices rather than the lines, so each line is decoded once and its bytes can then be
    // moved into place.
    std::vector<qsizetype> order(size_t(lines.size()));
    std::iota(order.begin(), order.end(), 0);
    // Stable, so lines that compare equal keep the order of the file. (Sort
    // keys would be quicker, but they ignore the case setting in the C locale.)
    std::stable_sort(order.begin(), order.end(), [&collator, &texts](qsizetype a, qsizetype b) {
        return collator.compare(texts[a], texts[b]) < 0;
    });

    QList<QByteArray> sorted;
    sorted.reserve(lines.size());
    for (qsizetype i : order)
        sorted.append(std::move(lines[i]));

    // A reset rather than row moves, since any row may have changed.
    beginResetModel();
    FEntries = std::move(sorted);
    endResetModel();
}

bool TFriendsList::AddFriend(const QByteArray &id)
{
    // Duplicates are found by decoded text, so two IDs differing only in letter case count as the
    // same ID.
    if (id.isEmpty() || Find(id) >= 0)
        return false;
    beginInsertRows({}, 0, 0);
    FEntries.prepend(id);
    endInsertRows();
    Save();
    return true;
}

void TFriendsList::Delete(int row)
{
    if (row < 0 || row >= Count())
        return;
    beginRemoveRows({}, row, row);
    FEntries.removeAt(row);
    endRemoveRows();
    // The row is already gone from the model when Save runs, so a failed write still leaves it
    // deleted.
    Save();
}

QByteArray TFriendsList::At(int row) const
{
    return row >= 0 && row < Count() ? FEntries[row] : QByteArray();
}

int TFriendsList::Find(const QByteArray &id) const
{
    const QString text = FromCp949(id);
    for (int i = 0; i < Count(); ++i)
        if (FromCp949(FEntries[i]).compare(text, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

void TFriendsList::Save()
{
    // A write-protected file is left alone rather than replaced by the rename.
    const QFileInfo info(FFileName);
    QSaveFile file(FFileName);
    // An existing path that is a directory or other non-regular file is refused the same way.
    if ((info.exists() && (!info.isFile() || !info.isWritable()))
        || !file.open(QIODevice::WriteOnly)) {
        FView.ShowError(QStringLiteral("Cannot create file %1.").arg(FFileName));
        return;
    }
    // QSaveFile replaces the file only on a complete write, so a failure
    // part-way leaves the previous content whole.
    const QByteArray content = JoinFriendsLines(FEntries);
    if (file.write(content) != content.size() || !file.commit())
        FView.ShowError(QStringLiteral("Stream write error."));
}
