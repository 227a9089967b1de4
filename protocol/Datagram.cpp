/*
 * Splits received control datagrams into command and payload, builds outgoing ones, and reads the
 * host:port text their payloads carry. Parsing returns owned copies, so results outlive the buffer
 * the datagram arrived in.
 */
#include "protocol/Datagram.h"

#include "protocol/IntegerText.h"

namespace {

// Never reached by a datagram of MaxDatagramSize, but the rule bounds the
// payload on its own, independent of how the bytes arrived.
constexpr qsizetype MaxPayloadSize = 100000;
constexpr qsizetype MaxPortTextSize = 100;

bool IsControl(char c)
{
    // The unsigned cast keeps CP949 bytes of 128 and above from counting as control; as signed
    // chars they would be negative and pass the test.
    return static_cast<unsigned char>(c) <= 32;
}

} // namespace

QByteArrayView StripControl(QByteArrayView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    // A text made only of such bytes leaves begin equal to end and gives an empty view.
    while (begin < end && IsControl(text[begin]))
        ++begin;
    while (end > begin && IsControl(text[end - 1]))
        --end;
    return text.sliced(begin, end - begin);
}

std::optional<TControlDatagram> ParseDatagram(QByteArrayView datagram)
{
    if (datagram.isEmpty() || datagram.size() > MaxDatagramSize || datagram[0] != '%')
        return std::nullopt;

    TControlDatagram result;
    const qsizetype colon = datagram.indexOf(':');
    // Without a colon the command stays empty and the payload is the whole datagram, its leading
    // "%" included, since "%" is above 32 and is not stripped.
    if (colon < 0) {
        result.Payload
            = StripControl(datagram.first(qMin(datagram.size(), MaxPayloadSize))).toByteArray();
        return result;
    }
    result.Command = StripControl(datagram.sliced(1, colon - 1)).toByteArray();
    const QByteArrayView payload = datagram.sliced(colon + 1);
    result.Payload
        = StripControl(payload.first(qMin(payload.size(), MaxPayloadSize))).toByteArray();
    return result;
}

QByteArray BuildDatagram(QByteArrayView command, QByteArrayView payload)
{
    QByteArray datagram;
    datagram.reserve(command.size() + payload.size() + 2);
    datagram.append('%').append(command).append(':').append(payload);
    return datagram;
}

std::optional<THostPort> ParseHostPort(QByteArrayView text)
{
    const qsizetype colon = text.indexOf(':');
    // Only the first colon splits, so "a:b:80" leaves port text "b:80", which ParseIntegerText
    // refuses.
    const QByteArrayView host = colon < 0 ? QByteArrayView() : text.first(colon);
    QByteArrayView portText = colon < 0 ? text : text.sliced(colon + 1);
    portText = portText.first(qMin(portText.size(), MaxPortTextSize));

    const std::optional<qint32> port = ParseIntegerText(portText);
    if (!port)
        return std::nullopt;
    return THostPort {host.toByteArray(), *port};
}
