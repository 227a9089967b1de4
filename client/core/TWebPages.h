#pragma once

#include <QByteArray>
#include <QString>

// Addresses of the web pages the client opens in the user's browser. Every
// address is plain concatenation: nothing is escaped or encoded here.
class TWebPages
{
public:
    TWebPages(QByteArray fileboxBase, QByteArray communityUrl);

    // File-box base, "/filebox/", then the member ID (code page 949 bytes).
    QString FileBox(const QByteArray &memberId) const;
    QString Update() const; // community address + "page5.msnw"
    QString Help() const; // community address + "page6.msnw"
    QString Community() const;

private:
    QByteArray FFileboxBase;
    QByteArray FCommunityUrl;
};
