#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

class TResultModel;

enum class TEntryStatus { Reserved, Running, Done };

// One row of the keyword list together with its result tab's content.
struct TSearchEntry
{
    TSearchEntry();
    ~TSearchEntry();

    QByteArray Text; // prefix "+" or "*" and the keyword, code page 949
    TEntryStatus Status = TEntryStatus::Reserved;
    QByteArray TabCaption; // code page 949; Text, later Text + "(N)"
    int ImageIndex = 1; // 1 while reserved or running, 0 when done
    std::unique_ptr<TResultModel> List; // the tab's rows

    // "예약", "대기", "완료"
    static QString StatusText(TEntryStatus status);
};
