/*
 * Turns SIGINT and SIGTERM into the StopRequested signal. The handler only writes the signal's
 * number as one byte into a socket pair, and a QSocketNotifier on the other end reads it in the
 * event loop and emits. Only one watcher at a time can own the shared pair; the destructor
 * restores default handling before it closes the pair.
 */
#include "service/TSignalWatcher.h"

#include <QSocketNotifier>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The write end is used by the handler, so it has to be a plain global.
int SignalPipe[2] = {-1, -1};

// Runs in signal context, so it only makes one write() call. A socket pair carries data both ways,
// so a byte written on end 0 is read on end 1.
void SignalHandler(int signalNumber)
{
    const char byte = char(signalNumber);
    [[maybe_unused]] const ssize_t written = ::write(SignalPipe[0], &byte, 1);
}

} // namespace

TSignalWatcher::TSignalWatcher(QObject *parent)
    : QObject(parent)
{
    // If a pair is already open, another watcher owns the handlers and this one stays inactive,
    // and IsWatching() reports false.
    if (SignalPipe[0] >= 0 || ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, SignalPipe) != 0)
        return;
    FNotifier = std::make_unique<QSocketNotifier>(SignalPipe[1], QSocketNotifier::Read);
    connect(FNotifier.get(), &QSocketNotifier::activated, this, &TSignalWatcher::NotifierActivated);
    struct sigaction action = {};
    action.sa_handler = SignalHandler;
    sigemptyset(&action.sa_mask);
    // SA_RESTART lets system calls the signal interrupts restart instead of failing with EINTR.
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
}

TSignalWatcher::~TSignalWatcher()
{
    if (!FNotifier)
        return;
    // Default handling comes back before the pair closes, so a late signal cannot write into a
    // closed descriptor.
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
    FNotifier.reset();
    ::close(SignalPipe[0]);
    ::close(SignalPipe[1]);
    // Resetting to -1 lets a later watcher open a new pair.
    SignalPipe[0] = SignalPipe[1] = -1;
}

void TSignalWatcher::NotifierActivated()
{
    char byte = 0;
    // The byte goes through unsigned char so a signal number above 127 does not come out negative.
    if (::read(SignalPipe[1], &byte, 1) == 1)
        emit StopRequested(int(static_cast<unsigned char>(byte)));
}
