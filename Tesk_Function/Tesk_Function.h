#pragma once

#include <QByteArray>

#include <atomic>

// True while any network interface, loopback included, is up and running,
// so it never answers false while a configuration host can be reached.
bool IsOnline();

// One HTTP/1.1 GET of `address` (http://host[:port]/path?query, sent exactly
// as given, braces unescaped). The body of a 2xx answer, or empty on any
// failure: no connection, a broken answer, a status outside 200..299 (a
// redirect is not followed), or the whole fetch taking longer than timeoutMs.
// Setting *cancel from another thread ends a fetch early (empty result).
QByteArray GetHtml(const QByteArray &address, int timeoutMs = 30000,
                   const std::atomic<bool> *cancel = nullptr);
