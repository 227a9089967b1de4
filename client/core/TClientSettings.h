#pragma once

#include <QByteArray>
#include <QHostAddress>

#include <functional>

// Everything the client's logic needs to know about the build and the
// machine it talks to, as one value. The program fills it from the build's
// compiled-in settings (FromBuild); tests fill it with their own ports and
// short intervals.
struct TClientSettings
{
    QByteArray ConfigHost; // host[:port] of the configuration page
    QByteArray ProductId; // {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}
    QByteArray ClientVersion = "1.3.0.0";
    QByteArray FileboxBase; // scheme and host of member file boxes
    QByteArray CommunityUrl; // ends in "/"

    quint16 UdpPort = 6899;
    QHostAddress UdpBindAddress = QHostAddress::AnyIPv4; // senders are read as dotted IPv4 text

    int TickIntervalMs = 3000; // scheduler tick
    int SearchPauseMs = 2000; // pause after the server's acknowledgement
    int ReadTimeoutMs = 30000; // a search read that waits this long fails
    int FetchTimeoutMs = 30000; // bound on the whole configuration fetch

    // Asked before every configuration fetch; an answer of false sends no request.
    std::function<bool()> IsOnline;

    static TClientSettings FromBuild();
};
