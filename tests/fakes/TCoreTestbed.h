#pragma once

#include "fakes/TFakeClientView.h"

#include "client/core/TClientCore.h"
#include "client/core/TClientSettings.h"

#include <QByteArray>

#include <memory>

class TFakeSearchServer;
struct TqxServer;

// The client's logic with a recording view, on loopback with an ephemeral
// control port. Ticks are driven by hand (the timer's interval is an hour);
// the pause after the acknowledgement is 0 and time-outs are short. Never
// fetches a configuration unless a test points ConfigHost somewhere and
// says it is on line.
class TCoreTestbed
{
public:
    static TClientSettings TestSettings();

    explicit TCoreTestbed(const TClientSettings &settings = TestSettings());
    ~TCoreTestbed();

    TFakeClientView View;
    std::unique_ptr<TClientCore> Core;

    quint16 UdpPort() const;
    // Registers the server through a PING carrying its search port; returns its record.
    TqxServer *Register(TFakeSearchServer &server);
    // Waits for the next job end; false on time-out.
    bool WaitJobEnd(int timeoutMs = 10000);
};
