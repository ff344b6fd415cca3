#pragma once

#include "practice/reponse.h"
#include "settings/parametres.h"

#include <QDateTime>

#include <QObject>
#include <QString>
#include <chrono>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <thread>
#include <variant>
#include <vector>

// One row of the journal: an expected note with what became of it, or an answer that found no
// expected note (an extra).
struct LigneJournal
{
    int affichage = 0; // the display within the exercise, from 1
    int attendue = -1; // the expected note number; -1 for an extra
    IssueReponse issue = IssueReponse::manquee;
    std::optional<Reponse> reponse; // none for a missed note
    int tempsMs = -1;               // the response time; -1 when there is none
};

// The counts of one exercise.
struct ComptesExercice
{
    int justes = 0;
    int fausses = 0;
    int manquees = 0;
    int extras = 0;

    bool operator==(const ComptesExercice &) const = default;
};

// The journal's file: "journal.sqlite" in the user's data folder.
QString CheminDuJournal();

// The stored texts of the outcomes ("juste", "fausse", "manquée", "extra"); those of the inputs
// are TexteDEntree's.
QString TexteDIssue(IssueReponse issue);

// The practice journal: every exercise, every expected note and every answer, kept in an SQLite
// database. The calls come from the timer's thread and only hand their rows over: one worker
// thread owns the database connection and writes each display in one transaction, so a tick
// never waits for the disk. A journal that cannot be written switches itself off, says so once
// through `Avertissement`, and every call then returns at once.
class Journal : public QObject
{
    Q_OBJECT

public:
    // How often the writer looks for displays while an exercise runs: a display is on disk
    // this long after it closed, plus its transaction.
    static constexpr std::chrono::milliseconds PeriodeDeReleve{25};

    explicit Journal(const QString &chemin = CheminDuJournal(), QObject *parent = nullptr);
    // Writes what was handed over, then closes the database.
    ~Journal() override;

    const QString &Chemin() const { return m_chemin; }
    bool Desactive() const;

    void
    CommencerExercice(const Parametres &parametres, EntreeReponse entree, const QDateTime &debut);
    // The rows of one display, once it is closed: its expected notes and the answers it got.
    void EnregistrerAffichage(std::span<const LigneJournal> lignes);
    // The counts are those the learner saw at the end; give the last display before them.
    void TerminerExercice(const ComptesExercice &comptes, const QDateTime &fin);
    // Removes every past exercise; an exercise in progress goes on from an empty record.
    void EffacerHistorique();

    // Blocks until everything handed over so far is written: for the progress window before it
    // reads, and for tests. Never called on the timer's path.
    void Attendre();

signals:
    // A French message for the user: the journal was set aside or switched off. Emitted once
    // per event, in the thread that created the journal (never in the writer's).
    void Avertissement(const QString &message);
    // The history is cleared and written.
    void HistoriqueEfface();

private:
    struct Commencer
    {
        Parametres parametres;
        EntreeReponse entree = EntreeReponse::clavier;
        QDateTime debut;
    };
    struct Affichage
    {
        std::vector<LigneJournal> lignes;
    };
    struct Terminer
    {
        ComptesExercice comptes;
        QDateTime fin;
    };
    struct Effacer
    {
    };
    using Commande = std::variant<Commencer, Affichage, Terminer, Effacer>;

    class Ecrivain;

    void Remettre(Commande commande, bool reveiller = true);
    void Travailler();
    void Prevenir(const QString &message);

    QString m_chemin;
    std::mutex m_verrou;
    std::condition_variable m_aTraiter;
    std::condition_variable m_traite;
    std::vector<Commande> m_file;
    quint64 m_remises = 0;
    quint64 m_traitees = 0;
    bool m_arret = false;
    std::atomic<bool> m_desactive = false;
    std::thread m_fil;
};
