#pragma once

#include "journal/commandes.h"

#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// The writer's thread and the queue that feeds it. Commands are handed over from the timer's
// thread, which never waits for the disk; the thread opens one EcrivainJournal and carries the
// commands out in batches, in the order handed over. Once the journal is off (its file refused,
// or a write failed) commands are dropped as they come.
class FileDuJournal
{
public:
    // How often the thread looks for commands while an exercise runs, without being woken.
    static constexpr std::chrono::milliseconds PeriodeDeReleve{25};

    // Starts the thread, which opens the journal at `chemin`. `avertir` and `historiqueEfface`
    // are called on the thread, as the writer's reports.
    FileDuJournal(const QString &chemin,
                  std::function<void(const QString &)> avertir,
                  std::function<void()> historiqueEfface);
    // Carries out what was handed over, then stops the thread.
    ~FileDuJournal();

    bool Desactive() const { return m_desactive; }

    // Hands a command over. Without `reveiller` the thread finds it at its next look, within
    // PeriodeDeReleve while an exercise runs.
    void Remettre(CommandesJournal::Commande commande, bool reveiller = true);
    // Blocks until everything handed over so far is carried out, the opening included.
    void Attendre();

private:
    void Travailler(const QString &chemin,
                    const std::function<void(const QString &)> &avertir,
                    const std::function<void()> &historiqueEfface);

    std::mutex m_verrou;
    std::condition_variable m_aTraiter;
    std::condition_variable m_traite;
    std::vector<CommandesJournal::Commande> m_file;
    quint64 m_remises = 1; // the opening
    quint64 m_traitees = 0;
    bool m_arret = false;
    std::atomic<bool> m_desactive = false;
    std::thread m_fil; // last: it starts once everything above is ready
};
