#pragma once

#include <QString>

struct TSearchEntry;

// What the client's logic may change or ask of the screen. The main window
// implements it with widgets; tests use a small recording fake.
//
// The keyword list's rows live in the logic's TKeywordModel (row 0 is the
// top); the view shows that model and owns only its selection. The result
// tabs are pages of the view, one per entry, each showing the entry's List.
class TClientView
{
public:
    virtual ~TClientView() = default;

    // Status bar: panel 1 (connection words or server count), panel 2 (latest message).
    virtual void SetStatusText(int panel, const QString &text) = 0;
    // Modal box titled with the application title, the text, one OK button, no icon.
    virtual void ShowMessage(const QString &text) = 0;
    // Modal box with the error icon (the application's error report).
    virtual void ShowError(const QString &text) = 0;

    // Keyword list selection. Selecting a row, like any selection change,
    // must reach TClientCore::kListSelectItem.
    virtual int SelectedKeywordRow() const = 0; // -1 when none
    virtual void SelectKeywordRow(int row) = 0;

    // Result pages, in page order.
    virtual void AddResultTab(TSearchEntry *entry) = 0; // becomes the last page
    virtual void RemoveResultTab(TSearchEntry *entry) = 0; // before the entry is freed
    virtual int ResultTabCount() const = 0;
    virtual TSearchEntry *ResultTabAt(int index) const = 0;
    virtual int ActiveResultTab() const = 0; // -1 when none
    virtual void SetActiveResultTab(int index) = 0;
    virtual void ResultTabChanged(TSearchEntry *entry) = 0; // caption or image index

    // The image preview switch.
    virtual bool PreviewTicked() const = 0;
    virtual void UntickPreview() = 0;
};
