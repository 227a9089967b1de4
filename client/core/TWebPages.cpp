#include "client/core/TWebPages.h"

#include <QStringDecoder>

#include <utility>

namespace {

QString FromCp949(const QByteArray &bytes)
{
    QStringDecoder decoder("CP949");
    return decoder(bytes);
}

} // namespace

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
