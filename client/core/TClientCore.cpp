#include "client/core/TClientCore.h"

#include "client/core/TClientView.h"
#include "client/core/TKeywordModel.h"
#include "client/core/TSearchEntry.h"
#include "client/core/TqxServer.h"

#include <QUdpSocket>

TClientCore::TClientCore(TClientSettings settings, TClientView &view, QObject *parent)
    : QObject(parent)
    , FSettings(std::move(settings))
    , FView(view)
    , FKeywords(new TKeywordModel(this))
{
}

TClientCore::~TClientCore() = default;

void TClientCore::BindUdp() {}
void TClientCore::FormCreate() {}
void TClientCore::FormShow() {}
void TClientCore::FormDestroy() { FShuttingDown = true; }
void TClientCore::SetConnState(int code) { FConnState = code; }
TqxServer *TClientCore::FindServer(const QByteArray &, int) const { return nullptr; }
TqxServer *TClientCore::AddServer(const QByteArray &, int) { return nullptr; }
void TClientCore::RemoveServer(TqxServer *) {}
void TClientCore::UDPDataReceived(const QByteArray &, const QByteArray &, int) {}
void TClientCore::HandleCommand(const QByteArray &, int, const QByteArray &, const QByteArray &) {}
void TClientCore::SendCommand(const QByteArray &, int, const QByteArray &, const QByteArray &) {}
void TClientCore::Broadcast(const QByteArray &, const QByteArray &) {}
void TClientCore::InitConnection() {}
void TClientCore::AddKeyword(const QByteArray &) {}
void TClientCore::SrchTimerTimer() {}
void TClientCore::StartSearch(TSearchEntry *) {}
void TClientCore::ToolButton6Click() {}
void TClientCore::N3Click() {}
void TClientCore::ToolButton9Click() {}
void TClientCore::kListSelectItem(int, bool) {}
void TClientCore::AddResultRow(TSearchEntry *, QByteArrayView) {}
