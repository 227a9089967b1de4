/*
 * Records the core's calls to the view and copies how a real list and tab widget move their
 * current row and tab. After Attach, the core's keyword model drives Selected, and selecting a row
 * reports the change to the core through kListSelectItem.
 */
#include "fakes/TFakeClientView.h"

#include "client/core/TClientCore.h"
#include "client/core/TKeywordModel.h"

#include <algorithm>

TFakeClientView::~TFakeClientView() = default;

void TFakeClientView::Attach(TClientCore &core)
{
    FCore = &core;
    TKeywordModel *model = core.Keywords();
    // FContext is the connections' context object, so they end when this view is destroyed. The
    // selected row moves down by the inserted count. For example, with Selected at 3, inserting
    // rows 1 to 2 makes it 5.
    QObject::connect(model, &TKeywordModel::rowsInserted, &FContext,
        [this](const QModelIndex &, int first, int last) {
            if (Selected >= first)
                Selected += last - first + 1;
        });
    // A selected row inside the removed range is lost (-1), and one below the range moves up. For
    // example, with Selected at 5, removing rows 1 to 2 makes it 3.
    QObject::connect(model, &TKeywordModel::rowsAboutToBeRemoved, &FContext,
        [this](const QModelIndex &, int first, int last) {
            if (Selected >= first && Selected <= last)
                Selected = -1;
            else if (Selected > last)
                Selected -= last - first + 1;
        });
}

QString TFakeClientView::StatusText(int panel) const
{
    // An empty string means the panel has never been written. The panel must be 0, 1 or 2.
    return StatusHistory[panel].isEmpty() ? QString() : StatusHistory[panel].last();
}

void TFakeClientView::SetStatusText(int panel, const QString &text)
{
    StatusHistory[panel].append(text);
}

void TFakeClientView::ShowMessage(const QString &text)
{
    Messages.append(text);
    // Stores panel 2 as it stood at this moment, so a test can check the status that was shown
    // beside each message.
    StatusAtMessage.append(StatusText(2));
}

void TFakeClientView::ShowError(const QString &text)
{
    Errors.append(text);
}

int TFakeClientView::SelectedKeywordRow() const
{
    return Selected;
}

void TFakeClientView::SelectKeywordRow(int row)
{
    // Choosing the row that is already selected does nothing and does not reach the core.
    if (row == Selected)
        return;
    const int previous = Selected;
    // Selected changes before the core is told, so a core that calls SelectedKeywordRow during
    // kListSelectItem sees the new row. The old row is deselected before the new one is selected.
    Selected = row;
    if (!FCore)
        return;
    if (previous >= 0)
        FCore->kListSelectItem(previous, false);
    if (row >= 0)
        FCore->kListSelectItem(row, true);
}

void TFakeClientView::AddResultTab(TSearchEntry *entry)
{
    Tabs.append(entry);
    // Only the first tab becomes current on its own; tabs added later leave Active as it is.
    if (Active < 0)
        Active = 0;
}

void TFakeClientView::RemoveResultTab(TSearchEntry *entry)
{
    const int index = int(Tabs.indexOf(entry));
    if (index < 0)
        return;
    // With 3 tabs and Active at 2, removing tab 0 moves Active to 1 (same page), and removing tab
    // 2 also gives 1 (the new last). With Active at 1, removing tab 1 keeps it at 1, which is now
    // the page that followed.
    Tabs.removeAt(index);
    // Like a tab widget: the page after the removed one (or the new last) becomes current.
    if (Tabs.isEmpty())
        Active = -1;
    else if (Active > index || Active >= Tabs.size())
        Active = std::max(0, Active - 1);
}

int TFakeClientView::ResultTabCount() const
{
    return int(Tabs.size());
}

TSearchEntry *TFakeClientView::ResultTabAt(int index) const
{
    return index >= 0 && index < Tabs.size() ? Tabs.at(index) : nullptr;
}

int TFakeClientView::ActiveResultTab() const
{
    return Active;
}

void TFakeClientView::SetActiveResultTab(int index)
{
    // An index out of range is ignored and Active stays as it was.
    if (index >= 0 && index < Tabs.size())
        Active = index;
}

void TFakeClientView::ResultTabChanged(TSearchEntry *entry)
{
    TabChanges.append(entry);
}

bool TFakeClientView::PreviewTicked() const
{
    return Preview;
}

void TFakeClientView::UntickPreview()
{
    Preview = false;
    // Counts the calls so a test can tell the core unticked the preview even when Preview was
    // already false.
    ++UntickCalls;
}
