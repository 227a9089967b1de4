#pragma once

#include <QByteArray>
#include <QtGlobal>

struct TSearchEntry;

// One search server of the registry, identified by (Host, Port).
struct TqxServer
{
    QByteArray Host; // as registered, byte for byte
    int Port = 0; // UDP control port
    int SearchPort = 0; // meaningful only while HasSearchPort
    bool Usable = true;
    bool HasSearchPort = false;
    int MissedPings = 0;
    TSearchEntry *Searching = nullptr; // the entry a job runs for right now
    // Order of registration, never reused: tells a record registered during a
    // broadcast from one that was there when it began.
    quint64 Serial = 0;
};
