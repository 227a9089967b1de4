#include "client/core/TResultModel.h"

#include "protocol/ResultLine.h"
#include "protocol/RowCompare.h"

#include <QStringDecoder>

#include <sys/mman.h>

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <new>
#include <array>
#include <climits>
#include <cstring>
#include <limits>
#include <memory>
#include <string_view>
#include <vector>

namespace {

constexpr int ColumnCount = 8;
constexpr int SizeColumn = 6;
constexpr int MarkColumn = 2;

// A tab of a few rows should not hold megabytes, a tab of a million rows
// should not be split into thousands of small blocks. Storage only ever grows
// by new blocks: nothing is copied as a tab fills up.
constexpr size_t HugeBlockSize = 2 * 1024 * 1024;
constexpr quint32 FirstChunkSize = 4 * 1024;
constexpr quint32 LargestChunkSize = HugeBlockSize;
constexpr size_t FirstRowBlock = 64; // rows; doubling up to LargestRowBlock
constexpr size_t GrowingRowBlocks = 10;

// Removing rows scattered by a sort one run at a time costs a notification
// per run; past this many runs a reset is cheaper for every view.
constexpr qsizetype MaxRemovalRuns = 32;

enum TMark : quint8 { NoMark, MarkV, MarkX };

// One row: its seven fields lie back to back in one chunk of the arena.
struct TRow
{
    quint32 Chunk;
    quint32 Offset;
    quint32 End[ResultFieldCount]; // end of each field, from Offset
    quint8 Mark;
};

constexpr size_t LargestRowBlock = HugeBlockSize / sizeof(TRow);
constexpr size_t GrowingRows = FirstRowBlock * ((size_t(1) << GrowingRowBlocks) - 1);
static_assert((FirstRowBlock << (GrowingRowBlocks - 1)) <= LargestRowBlock);

struct TFree
{
    void operator()(void *p) const { std::free(p); }
};
using TBlock = std::unique_ptr<char, TFree>;

// Whole huge-page blocks are handed to the kernel as candidates for huge
// pages: a million-row tab then costs a few hundred page faults, not tens of
// thousands.
TBlock AllocateBlock(size_t size)
{
    void *p = nullptr;
    if (size >= HugeBlockSize) {
        if (posix_memalign(&p, HugeBlockSize, size) != 0)
            throw std::bad_alloc();
#ifdef MADV_HUGEPAGE
        madvise(p, size, MADV_HUGEPAGE); // advice only: a refusal changes nothing
#endif
    } else {
        p = std::malloc(size);
        if (!p)
            throw std::bad_alloc();
    }
    return TBlock(static_cast<char *>(p));
}

struct TChunk
{
    TBlock Data;
    quint32 Size = 0;
    quint32 Used = 0;
};

// Rows in blocks of 64, 128, ... rows, then of LargestRowBlock rows, each of
// those one huge-page block.
size_t RowBlockBytes(size_t block)
{
    return block < GrowingRowBlocks ? (FirstRowBlock << block) * sizeof(TRow) : HugeBlockSize;
}

std::pair<size_t, size_t> LocateRow(size_t row)
{
    if (row < GrowingRows) {
        const size_t block = size_t(std::bit_width(row / FirstRowBlock + 1)) - 1;
        return {block, row - FirstRowBlock * ((size_t(1) << block) - 1)};
    }
    const size_t rest = row - GrowingRows;
    return {GrowingRowBlocks + rest / LargestRowBlock, rest % LargestRowBlock};
}

// One row's key while sorting, with the start of the key inline so that most
// comparisons never leave the array being sorted.
struct TSortRecord
{
    quint64 Head; // text: folded bytes 0..7; size: the key right-aligned in '0's
    quint64 Head2; // text: folded bytes 8..15
    quint64 Offset; // of the whole key in the key bytes
    quint32 Length;
    qint32 Row; // physical row
};

// Sign of the size compare for two keys written out with folded bytes, the
// first not longer than the second.
int ShorterSizeKeyOrder(const char *a, size_t lengthA, const char *b, size_t lengthB)
{
    const size_t pad = std::min<size_t>(lengthB - lengthA, 3);
    for (size_t i = 0; i < pad; ++i)
        if (b[i] != '0')
            return '0' - static_cast<unsigned char>(b[i]);
    const int bytes = std::memcmp(a, b + pad, std::min(lengthA, lengthB - pad));
    if (bytes != 0)
        return bytes;
    return lengthA + pad < lengthB ? -1 : (lengthA + pad > lengthB ? 1 : 0);
}

inline int SizeRecordOrder(const TSortRecord &a, const TSortRecord &b, const char *keys)
{
    // Keys of at most eight bytes whose lengths differ by three or less are
    // padded to the same length, which is what right-aligning both in '0's does.
    const quint32 difference = a.Length > b.Length ? a.Length - b.Length : b.Length - a.Length;
    if (a.Length <= 8 && b.Length <= 8 && difference <= 3)
        return a.Head < b.Head ? -1 : (a.Head > b.Head ? 1 : 0);
    if (a.Length <= b.Length)
        return ShorterSizeKeyOrder(keys + a.Offset, a.Length, keys + b.Offset, b.Length);
    return -ShorterSizeKeyOrder(keys + b.Offset, b.Length, keys + a.Offset, a.Length);
}

inline int TextRecordOrder(const TSortRecord &a, const TSortRecord &b, const char *keys)
{
    if (a.Head != b.Head)
        return a.Head < b.Head ? -1 : 1;
    if (a.Head2 != b.Head2)
        return a.Head2 < b.Head2 ? -1 : 1;
    // Equal heads: the first sixteen bytes (or all of the shorter) agree.
    const quint32 common = std::min(a.Length, b.Length);
    if (common > 16) {
        const int bytes = std::memcmp(keys + a.Offset + 16, keys + b.Offset + 16, common - 16);
        if (bytes != 0)
            return bytes;
    }
    return a.Length < b.Length ? -1 : (a.Length > b.Length ? 1 : 0);
}

quint64 RightAlignedHead(const char *key, size_t length)
{
    quint64 head = 0;
    for (size_t i = length; i < 8; ++i)
        head = (head << 8) | '0';
    for (size_t i = 0; i < length; ++i)
        head = (head << 8) | static_cast<unsigned char>(key[i]);
    return head;
}

Qt::Alignment ColumnAlignment(int column)
{
    return column >= 5 ? (Qt::AlignRight | Qt::AlignVCenter) : (Qt::AlignLeft | Qt::AlignVCenter);
}

} // namespace

struct TResultModel::TImpl
{
    std::vector<TChunk> FChunks;
    std::vector<TBlock> FRowBlocks; // the rows in order of arrival
    size_t FRowCount = 0;
    // Shown row -> arrival row; empty until the first sort, meaning "the same".
    std::vector<qint32> FOrder;
    int FShown = 0; // rows announced to views
    int FSortColumn = 0;
    std::array<int, ColumnCount> FColumnTag {};
    TResultFields FSplit;
    QStringDecoder FDecoder {"CP949"};

    const TRow &Row(size_t physical) const
    {
        const auto [block, at] = LocateRow(physical);
        return reinterpret_cast<const TRow *>(FRowBlocks[block].get())[at];
    }

    void PushRow(const TRow &row)
    {
        const auto [block, at] = LocateRow(FRowCount);
        if (block == FRowBlocks.size())
            FRowBlocks.push_back(AllocateBlock(RowBlockBytes(block)));
        reinterpret_cast<TRow *>(FRowBlocks[block].get())[at] = row;
        ++FRowCount;
    }

    qint32 Physical(int row) const { return FOrder.empty() ? row : FOrder[static_cast<size_t>(row)]; }

    QByteArrayView Field(qint32 physical, int field) const
    {
        const TRow &r = Row(static_cast<size_t>(physical));
        const quint32 begin = field == 0 ? 0 : r.End[field - 1];
        const quint32 end = r.End[field];
        if (begin == end)
            return {};
        return QByteArrayView(FChunks[r.Chunk].Data.get() + r.Offset + begin, end - begin);
    }

    // The text the user sees in a column, as code page 949 bytes.
    QByteArrayView ColumnBytes(qint32 physical, int column) const
    {
        const quint8 mark = Row(static_cast<size_t>(physical)).Mark;
        switch (column) {
        case 0:
            return mark == MarkX ? QByteArrayView() : Field(physical, 6);
        case 1:
            return Field(physical, 0);
        case MarkColumn:
            return mark == NoMark ? QByteArrayView() : QByteArrayView(mark == MarkX ? "X" : "V", 1);
        default:
            return Field(physical, column - 2);
        }
    }

    char *Allocate(quint32 size, quint32 &chunk, quint32 &offset)
    {
        if (FChunks.empty() || FChunks.back().Size - FChunks.back().Used < size) {
            const quint32 next = FChunks.empty() ? FirstChunkSize
                                                 : std::min(FChunks.back().Size * 2, LargestChunkSize);
            TChunk fresh;
            fresh.Size = std::max(next, size);
            fresh.Data = AllocateBlock(fresh.Size);
            FChunks.push_back(std::move(fresh));
        }
        TChunk &last = FChunks.back();
        chunk = static_cast<quint32>(FChunks.size() - 1);
        offset = last.Used;
        last.Used += size;
        return last.Data.get() + offset;
    }

    // Stores the row of a split line; false when it is not a result.
    bool Append(QByteArrayView line)
    {
        if (SplitResultLine(line, FSplit) != ResultFieldCount)
            return false;
        qsizetype total = 0;
        for (const QByteArrayView field : FSplit.Fields)
            total += field.size();
        if (total > std::numeric_limits<qint32>::max() || FRowCount >= size_t(INT_MAX))
            return false;

        TRow row;
        char *out = Allocate(static_cast<quint32>(total), row.Chunk, row.Offset);
        quint32 end = 0;
        for (int i = 0; i < ResultFieldCount; ++i) {
            const QByteArrayView field = FSplit.Fields[static_cast<size_t>(i)];
            if (!field.isEmpty())
                std::memcpy(out + end, field.data(), static_cast<size_t>(field.size()));
            end += static_cast<quint32>(field.size());
            row.End[i] = end;
        }
        const QByteArrayView image = FSplit.Fields[6];
        if (image.isEmpty())
            row.Mark = NoMark;
        else if (std::string_view(image.data(), static_cast<size_t>(image.size())).find("/ico_19.gif")
                 != std::string_view::npos)
            row.Mark = MarkX;
        else
            row.Mark = MarkV;
        if (!FOrder.empty())
            FOrder.push_back(static_cast<qint32>(FRowCount));
        PushRow(row);
        return true;
    }

    // Drops the rows from `physical` on, with their bytes.
    void Truncate(qint32 physical)
    {
        const TRow &first = Row(static_cast<size_t>(physical));
        FChunks.resize(first.Chunk + 1);
        FChunks.back().Used = first.Offset;
        FRowCount = static_cast<size_t>(physical);
        // Keep the block the next row goes into, free the ones after it.
        FRowBlocks.resize(std::min(FRowBlocks.size(), LocateRow(FRowCount).first + 1));
    }

    int Compare(qint32 physical1, qint32 physical2) const
    {
        const QByteArrayView a = ColumnBytes(physical1, FSortColumn);
        const QByteArrayView b = ColumnBytes(physical2, FSortColumn);
        const int result = FSortColumn == SizeColumn ? CompareSizeTexts(a, b) : CompareRowText(a, b);
        return FColumnTag[static_cast<size_t>(FSortColumn)] < 0 ? -result : result;
    }

    // The shown rows in their new order.
    std::vector<qint32> SortedOrder() const
    {
        const bool size = FSortColumn == SizeColumn;
        const size_t count = static_cast<size_t>(FShown);
        size_t keyBytes = 0;
        for (int row = 0; row < FShown; ++row)
            keyBytes += static_cast<size_t>(ColumnBytes(Physical(row), FSortColumn).size()) + (size ? 1 : 0);
        // Both arrays are written in full before they are read.
        const TBlock keyBlock = AllocateBlock(std::max<size_t>(keyBytes, 1));
        const TBlock recordBlock = AllocateBlock(std::max<size_t>(count, 1) * sizeof(TSortRecord));
        char *const keys = keyBlock.get();
        TSortRecord *const records = reinterpret_cast<TSortRecord *>(recordBlock.get());

        quint64 at = 0;
        for (size_t row = 0; row < count; ++row) {
            const qint32 physical = Physical(static_cast<int>(row));
            const QByteArrayView text = ColumnBytes(physical, FSortColumn);
            TSortRecord &record = records[row];
            char *key = keys + at;
            record.Row = physical;
            record.Offset = at;
            if (size) {
                const TSizeKey sizeKey = MakeSizeKey(text);
                key[0] = sizeKey.Lead;
                FoldRowText(sizeKey.Body, key + 1);
                record.Length = static_cast<quint32>(sizeKey.Body.size() + 1);
                record.Head = record.Length <= 8 ? RightAlignedHead(key, record.Length) : 0;
                record.Head2 = 0;
            } else {
                FoldRowText(text, key);
                record.Length = static_cast<quint32>(text.size());
                record.Head = FoldedHead(text);
                record.Head2 = text.size() > 8 ? FoldedHead(text.sliced(8)) : 0;
            }
            at += record.Length;
        }

        const bool descending = FColumnTag[static_cast<size_t>(FSortColumn)] < 0;
        auto sortBy = [&](auto order) {
            if (descending)
                std::stable_sort(records, records + count,
                                 [&](const TSortRecord &a, const TSortRecord &b) { return order(a, b, keys) > 0; });
            else
                std::stable_sort(records, records + count,
                                 [&](const TSortRecord &a, const TSortRecord &b) { return order(a, b, keys) < 0; });
        };
        if (size)
            sortBy([](const TSortRecord &a, const TSortRecord &b, const char *k) { return SizeRecordOrder(a, b, k); });
        else
            sortBy([](const TSortRecord &a, const TSortRecord &b, const char *k) { return TextRecordOrder(a, b, k); });

        std::vector<qint32> order(count);
        for (size_t i = 0; i < count; ++i)
            order[i] = records[i].Row;
        return order;
    }

    QString Display(QByteArrayView bytes) const
    {
        if (bytes.isEmpty())
            return {};
        const bool ascii = std::all_of(bytes.begin(), bytes.end(),
                                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
        if (ascii)
            return QString::fromLatin1(bytes);
        auto &decoder = const_cast<QStringDecoder &>(FDecoder);
        decoder.resetState();
        return decoder.decode(bytes);
    }
};

TResultModel::TResultModel(QObject *parent)
    : QAbstractTableModel(parent)
    , FImpl(new TImpl)
{
}

TResultModel::~TResultModel()
{
    delete FImpl;
}

int TResultModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : FImpl->FShown;
}

int TResultModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

Qt::ItemFlags TResultModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
}

QVariant TResultModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return FImpl->Display(FImpl->ColumnBytes(FImpl->Physical(index.row()), index.column()));
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(ColumnAlignment(index.column()));
    default:
        return {};
    }
}

QVariant TResultModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= ColumnCount)
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (role) {
    case Qt::DisplayRole: {
        static const char16_t *const captions[ColumnCount] = {
            u"", u"ID", u"I", u"제목", u"파일", u"종류", u"크기", u"유효일"};
        return QString::fromUtf16(captions[section]);
    }
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(ColumnAlignment(section));
    default:
        return {};
    }
}

bool TResultModel::AddResultLine(QByteArrayView line)
{
    if (!FImpl->Append(line))
        return false;
    beginInsertRows({}, FImpl->FShown, FImpl->FShown);
    ++FImpl->FShown;
    endInsertRows();
    return true;
}

int TResultModel::AddResultLines(const QList<QByteArray> &lines)
{
    // The new rows are stored first and announced together; views never ask
    // for rows beyond FShown, so the stored but unannounced ones stay unseen.
    const size_t before = FImpl->FRowCount;
    for (const QByteArray &line : lines)
        FImpl->Append(line);
    const int added = static_cast<int>(FImpl->FRowCount - before);
    if (added > 0) {
        beginInsertRows({}, FImpl->FShown, FImpl->FShown + added - 1);
        FImpl->FShown += added;
        endInsertRows();
    }
    return added;
}

int TResultModel::RowCount() const
{
    return FImpl->FShown;
}

QByteArray TResultModel::Caption(int row) const
{
    if (row < 0 || row >= FImpl->FShown)
        return {};
    return FImpl->ColumnBytes(FImpl->Physical(row), 0).toByteArray();
}

QByteArray TResultModel::SubItem(int row, int index) const
{
    if (row < 0 || row >= FImpl->FShown || index < 0 || index >= ResultFieldCount)
        return {};
    return FImpl->ColumnBytes(FImpl->Physical(row), index + 1).toByteArray();
}

int TResultModel::ArrivalMark() const
{
    return static_cast<int>(FImpl->FRowCount);
}

void TResultModel::RemoveRowsFrom(int mark)
{
    TImpl &d = *FImpl;
    mark = std::max(mark, 0);
    if (static_cast<size_t>(mark) >= d.FRowCount)
        return;

    if (d.FOrder.empty()) {
        beginRemoveRows({}, mark, d.FShown - 1);
        d.Truncate(mark);
        d.FShown = mark;
        endRemoveRows();
        return;
    }

    // Runs of shown rows to take out, top to bottom.
    std::vector<std::pair<int, int>> runs;
    for (int row = 0; row < d.FShown; ++row) {
        if (d.FOrder[static_cast<size_t>(row)] < mark)
            continue;
        if (!runs.empty() && runs.back().second == row - 1)
            runs.back().second = row;
        else
            runs.emplace_back(row, row);
    }
    if (static_cast<qsizetype>(runs.size()) > MaxRemovalRuns) {
        beginResetModel();
        std::erase_if(d.FOrder, [mark](qint32 physical) { return physical >= mark; });
        d.Truncate(mark);
        d.FShown = static_cast<int>(d.FOrder.size());
        endResetModel();
        return;
    }
    // Bottom up, so the runs still to come keep their row numbers; the bytes
    // of all of them stay readable until the arena is cut at the end.
    for (auto run = runs.rbegin(); run != runs.rend(); ++run) {
        beginRemoveRows({}, run->first, run->second);
        d.FOrder.erase(d.FOrder.begin() + run->first, d.FOrder.begin() + run->second + 1);
        d.FShown -= run->second - run->first + 1;
        endRemoveRows();
    }
    d.Truncate(mark);
}

void TResultModel::sListColumnClick(int column)
{
    if (column < 0 || column >= ColumnCount)
        return;
    int &tag = FImpl->FColumnTag[static_cast<size_t>(column)];
    tag = tag <= 0 ? 1 : -1;
    FImpl->FSortColumn = column;

    const QList<QPersistentModelIndex> parents;
    emit layoutAboutToBeChanged(parents, QAbstractItemModel::VerticalSortHint);
    std::vector<qint32> order = FImpl->SortedOrder();

    const QModelIndexList persistent = persistentIndexList();
    if (!persistent.isEmpty()) {
        std::vector<int> shownAt(FImpl->FRowCount);
        for (size_t row = 0; row < order.size(); ++row)
            shownAt[static_cast<size_t>(order[row])] = static_cast<int>(row);
        QModelIndexList moved;
        moved.reserve(persistent.size());
        for (const QModelIndex &index : persistent)
            moved.append(index.isValid() ? createIndex(shownAt[static_cast<size_t>(FImpl->Physical(index.row()))],
                                                       index.column())
                                         : QModelIndex());
        changePersistentIndexList(persistent, moved);
    }
    FImpl->FOrder = std::move(order);
    emit layoutChanged(parents, QAbstractItemModel::VerticalSortHint);
}

int TResultModel::sListCompare(int row1, int row2) const
{
    if (row1 < 0 || row2 < 0 || row1 >= FImpl->FShown || row2 >= FImpl->FShown)
        return 0;
    return FImpl->Compare(FImpl->Physical(row1), FImpl->Physical(row2));
}

int TResultModel::SortColumn() const
{
    return FImpl->FSortColumn;
}

int TResultModel::ColumnDirection(int column) const
{
    if (column < 0 || column >= ColumnCount)
        return 0;
    return FImpl->FColumnTag[static_cast<size_t>(column)];
}

qsizetype TResultModel::AllocatedBytes() const
{
    const TImpl &d = *FImpl;
    qsizetype bytes = sizeof(TResultModel) + sizeof(TImpl);
    for (const TChunk &chunk : d.FChunks)
        bytes += chunk.Size;
    bytes += static_cast<qsizetype>(d.FChunks.capacity() * sizeof(TChunk));
    for (size_t block = 0; block < d.FRowBlocks.size(); ++block)
        bytes += static_cast<qsizetype>(RowBlockBytes(block));
    bytes += static_cast<qsizetype>(d.FRowBlocks.capacity() * sizeof(TBlock));
    bytes += static_cast<qsizetype>(d.FOrder.capacity() * sizeof(qint32));
    bytes += static_cast<qsizetype>(d.FSplit.Fields.capacity() * sizeof(QByteArrayView));
    bytes += static_cast<qsizetype>(d.FSplit.Unescaped.capacity());
    return bytes;
}

qsizetype TResultModel::TextBytes() const
{
    qsizetype bytes = 0;
    for (size_t row = 0; row < FImpl->FRowCount; ++row)
        bytes += FImpl->Row(row).End[ResultFieldCount - 1];
    return bytes;
}
