#include "journal/journal.h"

#include "settings/dossiers.h"

QString CheminDuJournal()
{
    return DossierDesDonnees() + QStringLiteral("/journal.sqlite");
}

QString TexteDIssue(IssueReponse issue)
{
    switch (issue) {
    case IssueReponse::juste:
        return QStringLiteral("juste");
    case IssueReponse::fausse:
        return QStringLiteral("fausse");
    case IssueReponse::manquee:
        return QStringLiteral("manquée");
    case IssueReponse::extra:
        return QStringLiteral("extra");
    }
    return {};
}

Journal::Journal(const QString &chemin, QObject *parent)
    : QObject(parent)
    , m_chemin(chemin)
    , m_ecriture(
              chemin,
              [this](const QString &message) { Prevenir(message); },
              [this] {
                  QMetaObject::invokeMethod(
                          this, [this] { emit HistoriqueEfface(); }, Qt::QueuedConnection);
              })
{}

// The writer's thread stops with m_ecriture, before the journal it reports to is gone.
Journal::~Journal() = default;

bool Journal::Desactive() const
{
    return m_ecriture.Desactive();
}

void Journal::Prevenir(const QString &message)
{
    // Emitted from the journal's own thread: whoever shows it never meets the worker.
    QMetaObject::invokeMethod(
            this, [this, message] { emit Avertissement(message); }, Qt::QueuedConnection);
}

void Journal::CommencerExercice(const Parametres &parametres,
                                EntreeReponse entree,
                                const QDateTime &debut)
{
    m_ecriture.Remettre(CommandesJournal::Commencer{parametres, entree, debut});
}

void Journal::EnregistrerAffichage(std::span<const LigneJournal> lignes)
{
    if (m_ecriture.Desactive() || lignes.empty())
        return;
    // The writer is not woken: it looks at the queue every PeriodeDeReleve while an exercise
    // runs. Waking it would cost the tick a system call, and on a busy machine the writer,
    // woken, may take the processor from the tick until its transaction is done.
    m_ecriture.Remettre(
            CommandesJournal::Affichage{std::vector<LigneJournal>(lignes.begin(), lignes.end())},
            false);
}

void Journal::TerminerExercice(const ComptesExercice &comptes, const QDateTime &fin)
{
    m_ecriture.Remettre(CommandesJournal::Terminer{comptes, fin});
}

void Journal::EffacerHistorique()
{
    m_ecriture.Remettre(CommandesJournal::Effacer{});
}

void Journal::Attendre()
{
    m_ecriture.Attendre();
}
