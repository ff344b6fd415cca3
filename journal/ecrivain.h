#pragma once

#include "journal/commandes.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>

#include <functional>
#include <optional>

// The journal's SQL writer: its connection, its prepared statements, and what each command
// does to the tables. Made, used and destroyed on the writer's thread alone, as a Qt SQL
// connection must be. A write that fails rolls its transaction back and closes the connection:
// the journal is then off, and nothing more may be handed to the writer.
class EcrivainJournal
{
public:
    // What the writer tells, from its thread.
    struct Rapports
    {
        std::function<void(const QString &)> avertir; // a French message for the user
        std::function<void()> desactiver;             // a write failed: before its message
        std::function<void()> historiqueEfface;       // the history is cleared and written
    };

    EcrivainJournal(const QString &chemin, Rapports rapports);
    ~EcrivainJournal();

    // Examines the file (ExaminerLeJournal), opens it and brings its tables up to date. False,
    // once the user has been told why, when the journal cannot be written.
    bool Ouvrir();
    bool ExerciceEnCours() const { return m_exercice >= 0; }

    void Traiter(const CommandesJournal::Commencer &c);
    void Traiter(const CommandesJournal::Affichage &a);
    void Traiter(const CommandesJournal::Terminer &t);
    // Keeps the exercise in progress, with its counts set back to zero.
    void Traiter(const CommandesJournal::Effacer &);

private:
    bool Preparer();
    void Fermer();
    // Switches the journal off after a failed write, with one message.
    void Echec();
    bool Executer(QSqlQuery &requete);

    QString m_chemin;
    Rapports m_rapports;
    QString m_nom;
    QSqlDatabase m_base;
    std::optional<QSqlQuery> m_insererExercice;
    std::optional<QSqlQuery> m_insererLigne;
    std::optional<QSqlQuery> m_compter;
    std::optional<QSqlQuery> m_terminer;
    qint64 m_exercice = -1; // the exercise in progress
    int m_cle = 0;
    qint64 m_jour = 0;
};
