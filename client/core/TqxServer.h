#pragma once

#include <QByteArray>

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
};
