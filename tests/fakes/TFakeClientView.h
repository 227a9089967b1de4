#pragma once

#include "client/core/TClientView.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

class TClientCore;

// A client view that records what the logic shows and behaves like the
// window's lists where the logic relies on it: selecting a row reaches
// kListSelectItem, and the selected row follows rows inserted above it or
// is lost with a removed row, as in a real list view. Call Attach once the
// core exists.
class TFakeClientView final : public TClientView
{
public:
    TFakeClientView() = default;
    ~TFakeClientView() override;

    void Attach(TClientCore &core);

    // Every text written to each status panel, in order.
    QStringList StatusHistory[3];
    QString StatusText(int panel) const;
    QStringList Messages;
    QStringList StatusAtMessage; // panel 2 as it stood when each message was shown
    QStringList Errors;
    QList<TSearchEntry *> Tabs;
    int Active = -1;
    int Selected = -1;
    bool Preview = false;
    int UntickCalls = 0;
    QList<TSearchEntry *> TabChanges; // every ResultTabChanged, in order

    void SetStatusText(int panel, const QString &text) override;
    void ShowMessage(const QString &text) override;
    void ShowError(const QString &text) override;
    int SelectedKeywordRow() const override;
    void SelectKeywordRow(int row) override;
    void AddResultTab(TSearchEntry *entry) override;
    void RemoveResultTab(TSearchEntry *entry) override;
    int ResultTabCount() const override;
    TSearchEntry *ResultTabAt(int index) const override;
    int ActiveResultTab() const override;
    void SetActiveResultTab(int index) override;
    void ResultTabChanged(TSearchEntry *entry) override;
    bool PreviewTicked() const override;
    void UntickPreview() override;

private:
    TClientCore *FCore = nullptr;
    QObject FContext;
};
