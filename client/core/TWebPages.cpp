/*
 * Stores the two base addresses and builds each page address by appending bytes to them,
 * converting the result from code page 949 to a QString.
 */
#include "client/core/TWebPages.h"

#include "client/core/Cp949Text.h"

#include <utility>

TWebPages::TWebPages(QByteArray fileboxBase, QByteArray communityUrl)
    : FFileboxBase(std::move(fileboxBase))
    , FCommunityUrl(std::move(communityUrl))
{
}

QString TWebPages::FileBox(const QByteArray &memberId) const
{
    return FromCp949(FFileboxBase + "/filebox/" + memberId);
}

QString TWebPages::Update() const
{
    // No separator is added.
    return FromCp949(FCommunityUrl + "page5.msnw");
}

QString TWebPages::Help() const
{
    return FromCp949(FCommunityUrl + "page6.msnw");
}

QString TWebPages::Community() const
{
    return FromCp949(FCommunityUrl);
}
