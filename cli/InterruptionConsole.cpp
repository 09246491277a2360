/*
 * Turns SIGINT and SIGTERM into the interrompu() signal through a pipe. The handler writes one
 * byte, a QSocketNotifier on the read end wakes the event loop, and surSignal emits the signal.
 * The pipe is a file-scope pair shared by all instances, so while one instance holds it, later
 * ones install nothing. The destructor puts back the earlier actions and releases the pipe for the
 * next instance.
 */
#include "InterruptionConsole.h"

#include <QSocketNotifier>

#include <fcntl.h>
#include <unistd.h>

namespace {

// Le gestionnaire de signal ne peut qu'écrire un octet : la boucle d'événements fait le reste.
int tube[2] = {-1, -1};

} // namespace

void InterruptionConsole::gestionnaire(int signal) {
    // Le prochain signal arrêtera le programme comme d'habitude.
    struct sigaction parDefaut {};
    parDefaut.sa_handler = SIG_DFL;
    sigemptyset(&parDefaut.sa_mask);
    ::sigaction(signal, &parDefaut, nullptr);
    const char octet = 1;
    [[maybe_unused]] const ssize_t ecrit = ::write(tube[1], &octet, 1);
}

InterruptionConsole::InterruptionConsole(QObject *parent)
    : QObject(parent) {
    // If the pipe is already in use or pipe2 fails, nothing is installed and m_installe stays
    // false, so the destructor does nothing. O_NONBLOCK stops the handler's write and the drain
    // loop in surSignal from blocking.
    if (tube[0] >= 0 || ::pipe2(tube, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    m_notificateur = new QSocketNotifier(tube[0], QSocketNotifier::Read, this);
    connect(m_notificateur, &QSocketNotifier::activated, this, &InterruptionConsole::surSignal);
    struct sigaction action {};
    action.sa_handler = &InterruptionConsole::gestionnaire;
    sigemptyset(&action.sa_mask);
    // SA_RESTART makes system calls cut off by the signal resume instead of failing with EINTR.
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGINT, &action, &m_ancienInt);
    ::sigaction(SIGTERM, &action, &m_ancienTerm);
    m_installe = true;
}

InterruptionConsole::~InterruptionConsole() {
    if (!m_installe)
        return;
    ::sigaction(SIGINT, &m_ancienInt, nullptr);
    ::sigaction(SIGTERM, &m_ancienTerm, nullptr);
    delete m_notificateur;
    ::close(tube[0]);
    ::close(tube[1]);
    tube[0] = tube[1] = -1;
}

void InterruptionConsole::surSignal() {
    char octets[16];
    // Reads until the pipe is empty so the notifier does not fire again for bytes already seen.
    while (::read(tube[0], octets, sizeof octets) > 0) {
    }
    // A SIGINT followed by a SIGTERM leaves two bytes, but interrompu() is emitted only once per
    // instance.
    if (m_recu)
        return;
    m_recu = true;
    emit interrompu();
}
