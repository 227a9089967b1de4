#pragma once

#include "service/TCatalogueRow.h"

#include <QString>
#include <QtGlobal>

// The generated demo catalogue: members and their files with Korean and
// Latin titles. Row `index` depends only on the index and the catalogue's
// size, never on the order of generation, so every build of the same size
// gives the same catalogue.
class TDemoCatalogue
{
public:
    // Path of the preview address that the client shows as "no picture".
    static constexpr const char *NoPicturePath = "/img/ico_19.gif";

    explicit TDemoCatalogue(int size);

    int Size() const { return FSize; }
    int MemberCount() const { return FMemberCount; }
    QString MemberId(int member) const;

    // Row `index` (0-based) is stored with the id index + 1.
    TCatalogueRow Row(int index) const;

private:
    int FSize;
    int FMemberCount;
};
