#pragma once

#include "journal/journal.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QString>
#include <QVariantList>

#include <atomic>

// A connection of the test's own to a journal file, to look at what was written without the
// program's reader.
class BaseDeTest
{
public:
    explicit BaseDeTest(const QString &chemin, bool lectureSeule = false)
        : m_nom(QStringLiteral("test-%1").arg(++Compteur()))
    {
        m_base = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_nom);
        m_base.setDatabaseName(chemin);
        if (lectureSeule)
            m_base.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        m_base.open();
    }
    ~BaseDeTest()
    {
        m_base.close();
        m_base = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_nom);
    }
    BaseDeTest(const BaseDeTest &) = delete;
    BaseDeTest &operator=(const BaseDeTest &) = delete;

    QSqlDatabase &Base() { return m_base; }

    // Every row of the result, each as a list of its values; an empty list on failure, with the
    // error kept in `erreur`.
    QList<QVariantList> Lignes(const QString &texte)
    {
        QList<QVariantList> lignes;
        QSqlQuery q(m_base);
        if (!q.exec(texte)) {
            erreur = q.lastError().text();
            return lignes;
        }
        while (q.next()) {
            QVariantList valeurs;
            for (int i = 0; i < q.record().count(); ++i)
                valeurs << q.value(i);
            lignes << valeurs;
        }
        return lignes;
    }

    // The first value of the first row; an invalid value when there is none.
    QVariant Valeur(const QString &texte)
    {
        const auto lignes = Lignes(texte);
        return lignes.isEmpty() || lignes.first().isEmpty() ? QVariant() : lignes.first().first();
    }

    bool Executer(const QString &texte)
    {
        QSqlQuery q(m_base);
        if (q.exec(texte))
            return true;
        erreur = q.lastError().text();
        return false;
    }

    QString erreur;

private:
    static std::atomic<int> &Compteur()
    {
        static std::atomic<int> compteur = 0;
        return compteur;
    }

    QString m_nom;
    QSqlDatabase m_base;
};

// A row of a display, written short.
inline LigneJournal Ligne(int affichage,
                          int attendue,
                          IssueReponse issue,
                          std::optional<Reponse> reponse = std::nullopt,
                          int tempsMs = -1)
{
    LigneJournal l;
    l.affichage = affichage;
    l.attendue = attendue;
    l.issue = issue;
    l.reponse = reponse;
    l.tempsMs = tempsMs;
    return l;
}

// An answer by name (0 Do … 6 Si) or by exact pitch.
inline Reponse Nom(int indice, EntreeReponse entree = EntreeReponse::clavier)
{
    Reponse r;
    r.genre = Reponse::Genre::nom;
    r.valeur = qint16(indice);
    r.entree = entree;
    return r;
}

inline Reponse Hauteur(int note, EntreeReponse entree = EntreeReponse::midi)
{
    Reponse r;
    r.genre = Reponse::Genre::hauteur;
    r.valeur = qint16(note);
    r.entree = entree;
    return r;
}
