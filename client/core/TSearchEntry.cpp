/*
 * Gives each entry its own empty result model and turns a status into the word the keyword list
 * shows.
 */
#include "client/core/TSearchEntry.h"

#include "client/core/TResultModel.h"

TSearchEntry::TSearchEntry()
    : List(std::make_unique<TResultModel>())
{ }

TSearchEntry::~TSearchEntry() = default;

QString TSearchEntry::StatusText(TEntryStatus status)
{
    switch (status) {
    case TEntryStatus::Reserved:
        return QStringLiteral("예약");
    case TEntryStatus::Running:
        return QStringLiteral("대기");
    case TEntryStatus::Done:
        return QStringLiteral("완료");
    }
    // Empty for out-of-range values.
    return {};
}
