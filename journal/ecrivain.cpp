/*
 * Records exercises in an SQLite file through one connection and four prepared statements. Ouvrir
 * has to succeed first: it has the file examined, opens it, migrates the tables and prepares the
 * statements. Commencer then inserts an exercise and keeps its row id, under which Affichage adds
 * rows and counts, and Terminer sets the final totals before letting the id go. A failed write
 * goes through Echec, which closes the connection and destroys the statements, so no command may
 * follow it.
 */
#include "journal/ecrivain.h"

#include "journal/examen.h"
#include "journal/journal.h"
#include "journal/schema.h"
#include "settings/nomsnotes.h"

#include <array>
#include <atomic>

namespace {

// Every connection has a name of its own, for the thread that opened it.
QString NomDeConnexion()
{
    static std::atomic<int> compteur = 0;
    return QStringLiteral("journal-ecriture-%1").arg(++compteur);
}

// The start or end of an exercise as stored: local time with its offset from UTC, so that the
// day and the hour stay those the learner lived.
QString TexteDInstant(const QDateTime &instant)
{
    // An ISO text carries the offset only for a time in offset form: 18:30 at one hour ahead of
    // UTC ends in 18:30:00+01:00, where a plain local time would end in 18:30:00.
    return instant.toOffsetFromUtc(instant.offsetFromUtc()).toString(Qt::ISODate);
}

QVariant Nul()
{
    return QVariant(QMetaType::fromType<int>());
}

} // namespace

EcrivainJournal::EcrivainJournal(const QString &chemin, Rapports rapports)
    : m_chemin(chemin)
    , m_rapports(std::move(rapports))
    , m_nom(NomDeConnexion())
{}

EcrivainJournal::~EcrivainJournal()
{
    // Fermer must come first: removeDatabase expects no query or QSqlDatabase copy to be still
    // using the connection.
    Fermer();
    QSqlDatabase::removeDatabase(m_nom);
}

bool EcrivainJournal::Ouvrir()
{
    const ExamenDuJournal examen = ExaminerLeJournal(m_chemin);
    // A message may come with a usable file, as when an unreadable one was set aside, so it is
    // passed on before the test.
    if (!examen.message.isEmpty())
        m_rapports.avertir(examen.message);
    if (!examen.utilisable)
        return false;

    m_base = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_nom);
    m_base.setDatabaseName(m_chemin);
    m_base.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
    if (!m_base.open() || !Preparer()) {
        Fermer();
        m_rapports.avertir(MessageEcriture(m_chemin));
        return false;
    }
    return true;
}

bool EcrivainJournal::Preparer()
{
    QSqlQuery q(m_base);
    // A process killed between two displays leaves every committed one whole: the log is
    // written before each commit returns, and a reader of the next start replays it.
    if (!q.exec(QStringLiteral("PRAGMA journal_mode = WAL")) || !q.next()
        || q.value(0).toString() != QLatin1String("wal"))
        return false;
    if (!q.exec(QStringLiteral("PRAGMA synchronous = NORMAL"))
        || !q.exec(QStringLiteral("PRAGMA foreign_keys = ON")))
        return false;
    q.finish();
    if (!SchemaJournal::Migrer(m_base))
        return false;

    // Used after Migrer because SQLite compiles a statement against the tables as they stand, and
    // a missing column would make prepare fail.
    const auto preparer = [this](std::optional<QSqlQuery> &requete, const char *texte) {
        requete.emplace(m_base);
        return requete->prepare(QString::fromLatin1(texte));
    };
    return preparer(m_insererExercice,
                    "INSERT INTO exercices (debut, jour, cle, note_basse, note_haute,"
                    " valeur_notes, notes_par_mesure, mesures_par_affichage, lecture_decalee,"
                    " intervalle, noms_affiches, silences, entree)"
                    " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
           && preparer(m_insererLigne,
                       "INSERT INTO reponses (exercice, affichage, attendue, issue, genre,"
                       " valeur, entree, temps_ms, cle, jour, alteration_attendue, alteration)"
                       " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
           && preparer(m_compter,
                       "UPDATE exercices SET justes = justes + ?, fausses = fausses + ?,"
                       " manquees = manquees + ?, extras = extras + ? WHERE id = ?")
           && preparer(m_terminer,
                       "UPDATE exercices SET fin = ?, justes = ?, fausses = ?, manquees = ?,"
                       " extras = ? WHERE id = ?");
}

void EcrivainJournal::Fermer()
{
    // The statements go before the connection they use; then m_base is emptied to drop its hold on
    // it.
    m_insererExercice.reset();
    m_insererLigne.reset();
    m_compter.reset();
    m_terminer.reset();
    if (m_base.isValid())
        m_base.close();
    m_base = QSqlDatabase();
}

void EcrivainJournal::Echec()
{
    // Fermer clears m_base, so the rollback has to come before it.
    if (m_base.isOpen())
        m_base.rollback();
    Fermer();
    m_exercice = -1;
    m_rapports.desactiver();
    m_rapports.avertir(MessageEcriture(m_chemin));
}

bool EcrivainJournal::Executer(QSqlQuery &requete)
{
    if (requete.exec())
        return true;
    // Echec destroys the prepared statements, `requete` among them: after false, the caller must
    // return without touching it.
    Echec();
    return false;
}

void EcrivainJournal::Traiter(const CommandesJournal::Commencer &c)
{
    const Parametres &p = c.parametres;
    const QDateTime local = c.debut.toOffsetFromUtc(c.debut.offsetFromUtc());
    // The clef and the day are kept for the rows to come: an exercise that runs past midnight
    // files them all under the day it began.
    m_cle = SchemaJournal::CodeDeCle(p.MonTypeDeCle);
    m_jour = local.date().toJulianDay();
    QSqlQuery &q = *m_insererExercice;
    q.bindValue(0, TexteDInstant(c.debut));
    q.bindValue(1, m_jour);
    q.bindValue(2, SchemaJournal::TexteDeCle(p.MonTypeDeCle));
    q.bindValue(3, int(p.NoteBasse));
    q.bindValue(4, int(p.NoteHaute));
    q.bindValue(5, TypeNoteToString(p.MonTypeDeNotes));
    q.bindValue(6, int(p.NbNotesParmesure));
    q.bindValue(7, int(p.NbMesuresParAff));
    q.bindValue(8, int(p.LectureDecallee));
    q.bindValue(9, int(p.Intervalle));
    q.bindValue(10, int(p.AffNomNotes));
    q.bindValue(11, int(p.AffSilences));
    q.bindValue(12, TexteDEntree(c.entree));
    if (!Executer(q))
        return;
    m_exercice = q.lastInsertId().toLongLong();
}

void EcrivainJournal::Traiter(const CommandesJournal::Affichage &a)
{
    if (m_exercice < 0 || a.lignes.empty())
        return;
    // One transaction per display: a display is in the journal whole, or not at all.
    if (!m_base.transaction()) {
        Echec();
        return;
    }
    std::array<int, 4> comptes{};
    QSqlQuery &q = *m_insererLigne;
    for (const LigneJournal &l : a.lignes) {
        // The issue's number is the index, and the loop below binds the counts in order to justes,
        // fausses, manquees and extras: the enum must keep that order and stay within 0 to 3.
        ++comptes[std::size_t(l.issue)];
        q.bindValue(0, m_exercice);
        q.bindValue(1, l.affichage);
        q.bindValue(2, l.attendue >= 0 ? QVariant(l.attendue) : Nul());
        q.bindValue(3, int(l.issue));
        q.bindValue(4, l.reponse ? QVariant(int(l.reponse->genre)) : Nul());
        q.bindValue(5, l.reponse ? QVariant(int(l.reponse->valeur)) : Nul());
        q.bindValue(6, l.reponse ? QVariant(int(l.reponse->entree)) : Nul());
        q.bindValue(7, l.tempsMs >= 0 ? QVariant(l.tempsMs) : Nul());
        q.bindValue(8, l.cle ? SchemaJournal::CodeDeCle(*l.cle) : m_cle);
        q.bindValue(9, m_jour);
        q.bindValue(10, l.attendue >= 0 ? l.alterationAttendue : 0);
        q.bindValue(11, l.reponse ? int(l.reponse->alteration) : 0);
        if (!Executer(q))
            return;
    }
    // Added to the stored counts: {2, 0, 1, 0} raises justes by 2 and manquees by 1, in the same
    // transaction as the rows.
    QSqlQuery &c = *m_compter;
    for (int i = 0; i < 4; ++i)
        c.bindValue(i, comptes[std::size_t(i)]);
    c.bindValue(4, m_exercice);
    if (!Executer(c))
        return;
    if (!m_base.commit())
        Echec();
}

void EcrivainJournal::Traiter(const CommandesJournal::Terminer &t)
{
    if (m_exercice < 0)
        return;
    QSqlQuery &q = *m_terminer;
    q.bindValue(0, TexteDInstant(t.fin));
    q.bindValue(1, t.comptes.justes);
    q.bindValue(2, t.comptes.fausses);
    q.bindValue(3, t.comptes.manquees);
    q.bindValue(4, t.comptes.extras);
    q.bindValue(5, m_exercice);
    if (Executer(q))
        m_exercice = -1;
}

void EcrivainJournal::Traiter(const CommandesJournal::Effacer &)
{
    QSqlQuery q(m_base);
    // Answers go before the exercises they belong to. With no exercise in progress the id is -1,
    // so the first condition spares no exercise and the update finds none.
    const bool reussi = m_base.transaction() && q.exec(QStringLiteral("DELETE FROM reponses"))
                        && q.prepare(QStringLiteral("DELETE FROM exercices WHERE id <> ?"))
                        && (q.addBindValue(m_exercice), q.exec())
                        && q.prepare(QStringLiteral("UPDATE exercices SET justes = 0, fausses = 0,"
                                                    " manquees = 0, extras = 0 WHERE id = ?"))
                        && (q.addBindValue(m_exercice), q.exec()) && m_base.commit();
    if (!reussi) {
        q.finish();
        Echec();
        return;
    }
    // What was cleared leaves the file too, not only the tables.
    q.exec(QStringLiteral("VACUUM"));
    // Last, since in WAL mode the rebuilt database goes through the log: this copies it into the
    // main file and cuts the log to zero length.
    q.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    q.finish();
    m_rapports.historiqueEfface();
}
