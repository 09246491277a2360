#pragma once

#include <QObject>

#include <csignal>

class QSocketNotifier;

// Ctrl+C (SIGINT) et SIGTERM, le temps d'une commande longue : le premier signal devient le signal
// interrompu(), reçu dans la boucle d'événements, pour que la commande s'arrête proprement ; le
// signal suivant retrouve l'effet habituel et arrête le programme tout de suite.
class InterruptionConsole : public QObject {
    Q_OBJECT

public:
    explicit InterruptionConsole(QObject *parent = nullptr);
    ~InterruptionConsole() override;
    InterruptionConsole(const InterruptionConsole &) = delete;
    InterruptionConsole &operator=(const InterruptionConsole &) = delete;

signals:
    void interrompu();

private:
    static void gestionnaire(int signal);
    void surSignal();

    QSocketNotifier *m_notificateur = nullptr;
    struct sigaction m_ancienInt {};
    struct sigaction m_ancienTerm {};
    bool m_installe = false;
    bool m_recu = false;
};
