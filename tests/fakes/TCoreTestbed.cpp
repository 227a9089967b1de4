/*
 * Builds a client core with a recording view on loopback for tests, and offers helpers that
 * register a fake search server and wait for a search job to end.
 */
#include "fakes/TCoreTestbed.h"

#include "fakes/TFakeSearchServer.h"

#include "client/core/TSearchEntry.h"
#include "client/core/TqxServer.h"

#include <QSignalSpy>
#include <QTest>

TClientSettings TCoreTestbed::TestSettings()
{
    TClientSettings settings;
    // Port 9 on loopback, with IsOnline always false, keeps the core from fetching a
    // configuration.
    settings.ConfigHost = "127.0.0.1:9";
    settings.ProductId = "{5A3C9E71-2B4D-4F86-9D1E-7C0B3A6F2E58}";
    settings.UdpBindAddress = QHostAddress::LocalHost;
    settings.UdpPort = 0;
    settings.TickIntervalMs = 3600 * 1000;
    settings.SearchPauseMs = 0;
    settings.ReadTimeoutMs = 5000;
    settings.FetchTimeoutMs = 5000;
    settings.IsOnline = [] { return false; };
    return settings;
}

TCoreTestbed::TCoreTestbed(const TClientSettings &settings)
    : Core(std::make_unique<TClientCore>(settings, View))
{
    // Lets QSignalSpy record signal arguments of type TSearchEntry pointer.
    qRegisterMetaType<TSearchEntry *>();
    // The view is attached before BindUdp and FormCreate, so selection tracking and
    // kListSelectItem calls already work during start-up.
    View.Attach(*Core);
    Core->BindUdp();
    Core->FormCreate();
}

TCoreTestbed::~TCoreTestbed()
{
    // The core is released explicitly before the view it was given is destroyed.
    Core.reset();
}

quint16 TCoreTestbed::UdpPort() const
{
    return Core->BoundUdpPort();
}

TqxServer *TCoreTestbed::Register(TFakeSearchServer &server)
{
    server.SendDatagram("%PING:" + QByteArray::number(server.SearchPort()), UdpPort());
    TqxServer *record = nullptr;
    const auto registered = [&] {
        record = Core->FindServer("127.0.0.1", server.UdpPort());
        return record && record->HasSearchPort;
    };
    // Waits up to 5 seconds for the core to hold a record for the server's UDP port with its
    // search port set, and returns null if it does not.
    if (!QTest::qWaitFor(registered, 5000))
        return nullptr;
    return record;
}

bool TCoreTestbed::WaitJobEnd(int timeoutMs)
{
    // The spy exists only from this call on, so a job that ended earlier is not counted.
    QSignalSpy ended(Core.get(), &TClientCore::SearchJobEnded);
    return ended.wait(timeoutMs);
}
