/*
 * Runs one thread that owns an EcrivainJournal and feeds it the queued commands. Remettre appends
 * under m_verrou and counts in m_remises; Travailler swaps the whole queue out, carries it out
 * unlocked, then adds the batch to m_traitees, which Attendre compares with the count it saw on
 * entry. Destruction raises m_arret, and the loop ends only once the queue is empty.
 */
#include "journal/filejournal.h"

#include "journal/ecrivain.h"

FileDuJournal::FileDuJournal(const QString &chemin,
                             std::function<void(const QString &)> avertir,
                             std::function<void()> historiqueEfface)
    : m_fil([this, chemin, avertir = std::move(avertir), efface = std::move(historiqueEfface)] {
        Travailler(chemin, avertir, efface);
    })
{}

FileDuJournal::~FileDuJournal()
{
    {
        // Set under the lock, or the thread could find m_arret false and go to sleep just after
        // the notification.
        std::lock_guard verrou(m_verrou);
        m_arret = true;
    }
    m_aTraiter.notify_one();
    m_fil.join();
}

void FileDuJournal::Remettre(CommandesJournal::Commande commande, bool reveiller)
{
    if (m_desactive)
        return;
    {
        std::lock_guard verrou(m_verrou);
        m_file.push_back(std::move(commande));
        ++m_remises;
    }
    if (reveiller)
        m_aTraiter.notify_one();
}

void FileDuJournal::Attendre()
{
    m_aTraiter.notify_one();
    std::unique_lock verrou(m_verrou);
    const quint64 cible = m_remises;
    m_traite.wait(verrou, [&] { return m_traitees >= cible; });
}

void FileDuJournal::Travailler(const QString &chemin,
                               const std::function<void(const QString &)> &avertir,
                               const std::function<void()> &historiqueEfface)
{
    EcrivainJournal ecrivain(chemin, {avertir, [this] { m_desactive = true; }, historiqueEfface});
    const bool ouvert = ecrivain.Ouvrir();
    if (!ouvert)
        m_desactive = true;
    {
        std::lock_guard verrou(m_verrou);
        ++m_traitees;
    }
    m_traite.notify_all();

    std::vector<CommandesJournal::Commande> lot;
    for (;;) {
        {
            std::unique_lock verrou(m_verrou);
            const auto aTraiter = [this] {
                return !m_file.empty() || m_arret;
            };
            if (ecrivain.ExerciceEnCours())
                m_aTraiter.wait_for(verrou, PeriodeDeReleve, aTraiter);
            else
                m_aTraiter.wait(verrou, aTraiter);
            if (m_file.empty() && !m_arret)
                continue;
            if (m_file.empty())
                return;
            lot.swap(m_file);
        }
        for (const CommandesJournal::Commande &commande : lot) {
            // Tested for each command, since a failed write can switch the journal off in
            // mid-batch. Skipped commands still count as handled below, so that Attendre reaches
            // its target.
            if (!m_desactive)
                std::visit([&ecrivain](const auto &c) { ecrivain.Traiter(c); }, commande);
        }
        {
            std::lock_guard verrou(m_verrou);
            m_traitees += lot.size();
        }
        lot.clear();
        m_traite.notify_all();
    }
}
