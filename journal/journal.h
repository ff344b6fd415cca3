#pragma once

#include "journal/commandes.h"
#include "journal/filejournal.h"
#include "practice/reponse.h"
#include "settings/parametres.h"

#include <QDateTime>
#include <QObject>
#include <QString>

#include <chrono>
#include <span>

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
    static constexpr std::chrono::milliseconds PeriodeDeReleve = FileDuJournal::PeriodeDeReleve;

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
    void Prevenir(const QString &message);

    QString m_chemin;
    FileDuJournal m_ecriture; // last: its thread may report to the journal from the start
};
