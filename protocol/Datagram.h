#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <optional>

// Control datagrams: "%", command, ":", payload.
inline constexpr qsizetype MaxDatagramSize = 2048;

struct TControlDatagram
{
    QByteArray Command;
    QByteArray Payload;
};

// Bytes of value 32 or less removed at both ends.
QByteArrayView StripControl(QByteArrayView text);

// The command and payload of a received datagram, or nullopt when it is to
// be dropped (empty, longer than MaxDatagramSize, first byte not "%").
std::optional<TControlDatagram> ParseDatagram(QByteArrayView datagram);

// "%" + command + ":" + payload, nothing trimmed or added.
QByteArray BuildDatagram(QByteArrayView command, QByteArrayView payload);

// "host:port" as SAD payloads and configuration entries carry it: the host is
// the text before the first ":" (empty without one), the port text the rest
// (the whole text without one), cut to 100 bytes, read as integer text.
struct THostPort
{
    QByteArray Host;
    qint32 Port = 0;
};
std::optional<THostPort> ParseHostPort(QByteArrayView text);
