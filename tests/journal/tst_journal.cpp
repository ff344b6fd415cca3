/*
 * Runs a journal against real SQLite files in a fresh temporary folder and checks what ends up on
 * disk, what the reader returns and what the user is told. A test usually feeds rows through
 * Ecrire, which goes from the start of an exercise through its displays to its end. It then lets
 * the journal go out of scope or calls Attendre, because the rows must be in the file before
 * anything reads them. The results are read back through a plain SQL connection, through
 * LectureJournal or as CSV. Being killed while writing and lacking write permission are tried in a
 * child process, which reports on its standard output.
 */
#include "journal/journal.h"
#include "journal/lecture.h"
#include "journal/outils.h"
#include "journal/schema.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

namespace {

// 17 May 2024, 14:03:22 at two hours ahead of UTC: the day and hour stay those of the learner.
QDateTime Moment(int minutes = 0)
{
    // Minutes are added to the full date and time, so large values move to later days: Moment(24 *
    // 60) is 18 May at 14:03:22, still at +02:00. The tests use this to place exercises on
    // separate days.
    return QDateTime(QDate(2024, 5, 17), QTime(14, 3, 22), Qt::OffsetFromUTC, 7200)
            .addSecs(60 * minutes);
}

// The settings end up in the exercises table, and allerRetour compares them there one by one. A
// value changed here must be changed in that list too; the interval of 2500 is also expected by
// the migration test, and the treble clef by the tests that leave the clef out.
Parametres ParametresDeTest(TypeDeCle cle = TypeDeCle::sol)
{
    Parametres p;
    p.MonTypeDeCle = cle;
    p.NoteBasse = 30; // Mi4
    p.NoteHaute = 38; // Fa5
    p.NbNotesParmesure = 2;
    p.NbMesuresParAff = 2;
    p.MonTypeDeNotes = TypeDeNote::croche;
    p.LectureDecallee = true;
    p.Intervalle = 2500;
    p.AffNomNotes = false;
    p.AffSilences = true;
    return p;
}

// The scripted run of the round trip: two displays, every outcome and every kind of answer.
std::vector<std::vector<LigneJournal>> RunScripte()
{
    // A note's name is its number modulo 7, so 30 is Mi (2) and Nom(2) is right, while 32 is Sol
    // (4) and Nom(5), La, is wrong. Note 38 gets MIDI 61, a Do sharp, which is stored as a sound.
    // The totals are 2 right, 2 wrong, 1 missed and 1 extra; several tests count on them and on
    // the six rows.
    return {
            {Ligne(1, 30, IssueReponse::juste, Nom(2), 812),
             Ligne(1, 32, IssueReponse::fausse, Nom(5, EntreeReponse::boutons), 1204),
             Ligne(1, 34, IssueReponse::manquee)},
            {Ligne(2, 36, IssueReponse::juste, Hauteur(36), 640),
             Ligne(2,
                   38,
                   IssueReponse::fausse,
                   LueDansLaCle(ReponseDeMidi(61, EntreeReponse::midi, {}), TypeDeCle::sol),
                   977),
             Ligne(2, -1, IssueReponse::extra, Nom(0), 150)},
    };
}

// Plays one whole exercise into the journal, one call per display, and ends it 30 seconds after
// its start however many displays there are. It does not wait for the writing: the caller calls
// Attendre or destroys the journal before looking at the file.
void Ecrire(Journal &journal,
            const std::vector<std::vector<LigneJournal>> &affichages,
            const Parametres &p = ParametresDeTest(),
            QDateTime debut = Moment())
{
    journal.CommencerExercice(p, EntreeReponse::clavier, debut);
    ComptesExercice c;
    for (const auto &lignes : affichages) {
        for (const LigneJournal &l : lignes) {
            // The outcome written on the row is taken as it is; the answer is not compared with
            // the expected note. A test can therefore mark Nom(4) as wrong for note 32, although 4
            // is its name, when only the history of outcomes matters.
            switch (l.issue) {
            case IssueReponse::juste:
                ++c.justes;
                break;
            case IssueReponse::fausse:
                ++c.fausses;
                break;
            case IssueReponse::manquee:
                ++c.manquees;
                break;
            case IssueReponse::extra:
                ++c.extras;
                break;
            }
        }
        journal.EnregistrerAffichage(lignes);
    }
    journal.TerminerExercice(c, debut.addSecs(30));
}

// Rows as texts, each value separated by a space, NULL written "-".
QStringList Texte(const QList<QVariantList> &lignes)
{
    // NULL is tested before the conversion to text, which would give an empty string and leave a
    // gap that is hard to see in a failed comparison. A missed note thus reads "1 34 2 - - - - 0".
    QStringList t;
    for (const auto &l : lignes) {
        QStringList champs;
        for (const QVariant &v : l)
            champs << (v.isNull() ? QStringLiteral("-") : v.toString());
        t << champs.join(QLatin1Char(' '));
    }
    return t;
}

// The path of the child program is fixed at compile time: the build must define JOURNAL_ENFANT as
// a string literal, since QStringLiteral accepts nothing else.
QString Enfant()
{
    return QStringLiteral(JOURNAL_ENFANT);
}

// Reads the main database file alone, not the -wal file beside it, so the connections that wrote
// it should be closed first. A file that cannot be opened gives an empty array.
QByteArray Contenu(const QString &chemin)
{
    QFile f(chemin);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

// Replaces the file whole. QVERIFY returns from this helper alone: a failed opening is recorded
// against the running test, but the caller carries on.
void EcrireFichier(const QString &chemin, const QByteArray &contenu)
{
    QFile f(chemin);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(contenu);
}

// The names of the folder's files, the probe files aside.
QStringList Fichiers(const QString &dossier)
{
    // Without QDir::Hidden in the filter, names that start with a dot are left out on Unix, and so
    // are subfolders.
    return QDir(dossier).entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace

// Qt Test finds the tests among the private slots and runs init before each of them, and again
// before each row of a _data table. The folder and the path are the members they share and both
// are renewed there, so no test depends on files left by another.
class TestJournal : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void cheminDansLeDossierDesDonnees();
    void allerRetour();
    void statistiquesDesDernieresReponses();
    void chaqueCleASonHistoire();
    void grandePorteeNoteChaqueCle();
    void grandePorteeLueCommeElleSonne_data();
    void grandePorteeLueCommeElleSonne();
    void medianeParJour();
    void exportCsv();
    void orthographeEnregistree();
    void effacerLHistorique();
    void migrationDepuisLaVersion1();
    void fichierALaPlace_data();
    void fichierALaPlace();
    void dossierNonInscriptible_data();
    void dossierNonInscriptible();
    void tueEntreDeuxAffichages();

private:
    // Owns the folder of the current test. Putting a new one in its place destroys the old object,
    // which deletes its folder with the files in it.
    std::unique_ptr<QTemporaryDir> m_dossier;
    QString m_chemin;
};

void TestJournal::init()
{
    m_dossier = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dossier->isValid());
    // The "donnees" folder is not created here, so a journal opened on this path has to make it.
    // Tests that put a file there beforehand must call mkpath first, because SQLite creates a
    // missing file but not a missing folder.
    m_chemin = m_dossier->filePath(QStringLiteral("donnees/journal.sqlite"));
}

void TestJournal::cheminDansLeDossierDesDonnees()
{
    // The program names both its organisation and itself "Portelecteur": the journal is still
    // in ~/.local/share/Portelecteur, not one folder deeper.
    QCoreApplication::setOrganizationName(QStringLiteral("Portelecteur"));
    QCoreApplication::setApplicationName(QStringLiteral("Portelecteur"));
    // Moves the data folder into the temporary one, so that the expected path does not depend on
    // the home of whoever runs the tests. The variable is removed afterwards so that later tests
    // do not inherit it.
    qputenv("XDG_DATA_HOME", m_dossier->path().toUtf8());
    QCOMPARE(CheminDuJournal(), m_dossier->filePath(QStringLiteral("Portelecteur/journal.sqlite")));
    qunsetenv("XDG_DATA_HOME");
}

// Follows one run from the writer to the tables, then to the reader, and last adds a second run to
// the same file. The raw rows are checked before the reader's figures, so a failure shows which
// side is wrong.
void TestJournal::allerRetour()
{
    {
        Journal journal(m_chemin);
        QSignalSpy avertissements(&journal, &Journal::Avertissement);
        Ecrire(journal, RunScripte());
        journal.Attendre();
        QVERIFY(!journal.Desactive());
        // A warning still queued for this thread would be delivered here. Without this, a count of
        // zero could just mean that the message had not arrived yet.
        QCoreApplication::processEvents();
        QCOMPARE(avertissements.count(), 0); // a new folder and a new journal: nothing to say
    }

    BaseDeTest base(m_chemin);
    QCOMPARE(base.Valeur(QStringLiteral("PRAGMA journal_mode")).toString(), QStringLiteral("wal"));
    QCOMPARE(base.Valeur(QStringLiteral("PRAGMA user_version")).toInt(), SchemaJournal::Version);
    QCOMPARE(base.Valeur(QStringLiteral("PRAGMA application_id")).toInt(),
             SchemaJournal::IdentifiantApplication);

    const auto exercices = base.Lignes(QStringLiteral(
            "SELECT debut, fin, jour, cle, note_basse, note_haute, valeur_notes,"
            " notes_par_mesure, mesures_par_affichage, lecture_decalee, intervalle,"
            " noms_affiches, silences, entree, justes, fausses, manquees, extras FROM exercices"));
    QCOMPARE(exercices.size(), 1);
    // Listed in the order of the SELECT above. The end is the start plus Ecrire's 30 seconds, the
    // day is a Julian day number taken from the learner's own date, booleans are stored as 0 or 1,
    // and the last four values are the right, wrong, missed and extra counts.
    const QVariantList attendu = {QStringLiteral("2024-05-17T14:03:22+02:00"),
                                  QStringLiteral("2024-05-17T14:03:52+02:00"),
                                  QDate(2024, 5, 17).toJulianDay(),
                                  QStringLiteral("sol"),
                                  30,
                                  38,
                                  QStringLiteral("croche"),
                                  2,
                                  2,
                                  1,
                                  2500,
                                  0,
                                  1,
                                  QStringLiteral("clavier"),
                                  2,
                                  2,
                                  1,
                                  1};
    // Compared as text because the two sides hold different integer types: SQLite's integers come
    // back as 64-bit values, while most of the literals above are plain ints.
    for (int i = 0; i < attendu.size(); ++i)
        QCOMPARE(exercices[0][i].toString(), attendu[i].toString());

    // One row per expected note and per answer, in the order given, absent values as NULL.
    const auto lignes = base.Lignes(
            QStringLiteral("SELECT affichage, attendue, issue, genre, valeur, entree, temps_ms, cle"
                           " FROM reponses ORDER BY id"));
    // These numbers are the codes kept in the file, so changing one changes how existing journals
    // are read. Outcomes are 0 right, 1 wrong, 2 missed, 3 extra; kinds are 0 name, 1 written
    // pitch, 2 sound; inputs are 0 keyboard, 1 buttons, 2 MIDI; clef 0 is treble.
    QCOMPARE(Texte(lignes),
             QStringList({QStringLiteral("1 30 0 0 2 0 812 0"),
                          QStringLiteral("1 32 1 0 5 1 1204 0"),
                          QStringLiteral("1 34 2 - - - - 0"),
                          QStringLiteral("2 36 0 1 36 2 640 0"),
                          QStringLiteral("2 38 1 2 61 2 977 0"),
                          QStringLiteral("2 - 3 0 0 0 150 0")}));

    // The reader sees the same run.
    LectureJournal lecture(m_chemin);
    QVERIFY(lecture.Erreur().isEmpty());
    const auto etendue = lecture.EtendueDeCle(TypeDeCle::sol);
    QVERIFY(etendue);
    QCOMPARE(int(etendue->bas), 30);
    QCOMPARE(int(etendue->haut), 38);
    QVERIFY(!lecture.EtendueDeCle(TypeDeCle::fa));
    // The result has one entry per note of the range, asked or not, so the index is the note less
    // 30: entry 2 is Sol4 and entry 4 is Si4. A note without any reading time has a median of -1.
    const auto stats = lecture.Statistiques(TypeDeCle::sol, 30, 34);
    QCOMPARE(stats.size(), std::size_t(5));
    QCOMPARE(stats[0].justes, 1); // Mi4
    QCOMPARE(stats[0].tempsMedianMs, 812);
    QCOMPARE(stats[1].Reponses(), 0); // Fa4 was never asked
    QCOMPARE(stats[2].fausses, 1);    // Sol4
    QCOMPARE(stats[4].manquees, 1);   // Si4
    QCOMPARE(stats[4].tempsMedianMs, -1);
    const auto jours = lecture.Jours(TypeDeCle::sol);
    QCOMPARE(jours.size(), std::size_t(1));
    QCOMPARE(jours[0].jour, QDate(2024, 5, 17));
    QCOMPARE(jours[0].justes, 2);
    // The day's total takes in the missed note and the extra answer as well as the four notes
    // answered: 2 right out of 6.
    QCOMPARE(jours[0].total, 6);
    // Wrong answers count as reading times too. In order the times are 640, 812, 977 and 1204, so
    // the median is the mean of the middle two, cut to 894 by the integer division.
    QCOMPARE(jours[0].tempsMedianMs, (812 + 977) / 2); // the extra's time is no reading time
    QVERIFY(lecture.Jours(TypeDeCle::fa).empty());

    // A second start adds to the same journal.
    {
        // The SQL connection and the reader opened above stay open while this second journal
        // writes, so the checks after it also show that both see rows added later by another
        // connection.
        Journal journal(m_chemin);
        Ecrire(journal, RunScripte(), ParametresDeTest(TypeDeCle::fa), Moment(24 * 60));
    }
    // Clef 1 is the bass clef. The scripted rows carry no clef of their own and take the
    // exercise's, so the six of them are counted here.
    QCOMPARE(base.Valeur(QStringLiteral("SELECT count(*) FROM reponses WHERE cle = 1")).toInt(), 6);
    QCOMPARE(lecture.Jours(TypeDeCle::fa).at(0).jour, QDate(2024, 5, 18));
    QCOMPARE(base.Valeur(QStringLiteral("PRAGMA integrity_check")).toString(),
             QStringLiteral("ok"));
}

void TestJournal::statistiquesDesDernieresReponses()
{
    // Sol4 read wrong ten times long ago, then right thirty times: it is read right now.
    // La4 right, then missed twice lately.
    {
        Journal journal(m_chemin);
        std::vector<std::vector<LigneJournal>> affichages;
        // Displays 1 to 10 hold the old wrong answers at 3000 ms and displays 11 to 40 the right
        // ones at 511 to 540 ms. The order of writing is what makes an answer old or recent, since
        // the whole run belongs to one exercise.
        for (int a = 1; a <= 40; ++a)
            affichages.push_back({Ligne(a,
                                        32,
                                        a <= 10 ? IssueReponse::fausse : IssueReponse::juste,
                                        Nom(4),
                                        a <= 10 ? 3000 : 500 + a)});
        for (int a = 41; a <= 45; ++a)
            affichages.push_back({Ligne(a, 33, IssueReponse::juste, Nom(5), 700)});
        for (int a = 46; a <= 47; ++a)
            affichages.push_back({Ligne(a, 33, IssueReponse::manquee)});
        Ecrire(journal, affichages);
    }
    LectureJournal lecture(m_chemin);
    // Bounds given in the wrong order still give the notes from low to high, hence 32 in the first
    // entry and 33 in the second.
    const auto stats = lecture.Statistiques(TypeDeCle::sol, 33, 32); // given upside down
    QCOMPARE(stats.size(), std::size_t(2));
    QCOMPARE(int(stats[0].note), 32);
    QCOMPARE(stats[0].Reponses(), DernieresReponses);
    QCOMPARE(stats[0].justes, 30);
    // Thirty values from 511 to 540 have 525 and 526 as their middle pair, which gives 525 in
    // whole milliseconds. One of the 3000 ms answers let into the window would move the median.
    QCOMPARE(stats[0].tempsMedianMs, (525 + 526) / 2); // answers 11 to 40 took 511 to 540 ms
    QCOMPARE(stats[1].justes, 5);
    QCOMPARE(stats[1].manquees, 2);
    // The two missed notes have no time and do not weigh on the median: it stays at the 700 ms of
    // the five right answers.
    QCOMPARE(stats[1].tempsMedianMs, 700);
    // The other clef has its own history.
    QCOMPARE(lecture.Statistiques(TypeDeCle::fa, 32, 32).at(0).Reponses(), 0);
}

void TestJournal::chaqueCleASonHistoire()
{
    // The same note number read in each clef: each keeps its own answers, by text and by code.
    const std::array cles{
            TypeDeCle::sol, TypeDeCle::fa, TypeDeCle::ut3, TypeDeCle::ut4, TypeDeCle::sol8};
    {
        Journal journal(m_chemin);
        for (std::size_t i = 0; i < cles.size(); ++i) {
            std::vector<std::vector<LigneJournal>> affichages;
            // The clef at index i gets i + 1 right answers on a day of its own, so the expected
            // counts run from 1 to 5. As they all differ, answers filed under the wrong clef would
            // show up as a wrong count.
            for (std::size_t a = 0; a <= i; ++a)
                affichages.push_back({Ligne(int(a) + 1, 32, IssueReponse::juste, Nom(4), 600)});
            Ecrire(journal, affichages, ParametresDeTest(cles[i]), Moment(int(i) * 24 * 60));
        }
    }
    LectureJournal lecture(m_chemin);
    for (std::size_t i = 0; i < cles.size(); ++i) {
        QCOMPARE(lecture.Statistiques(cles[i], 32, 32).at(0).justes, int(i) + 1);
        QCOMPARE(lecture.Jours(cles[i]).size(), std::size_t(1));
        // The clef is stored as text for an exercise and as a number for an answer. This checks
        // that turning a clef into text and back returns the same clef.
        QCOMPARE(SchemaJournal::CleDuTexte(SchemaJournal::TexteDeCle(cles[i])), cles[i]);
    }
}

void TestJournal::grandePorteeNoteChaqueCle()
{
    // One exercise on the grand staff: each answer is kept under its own staff's clef, and a
    // line without one under the exercise's.
    {
        Journal journal(m_chemin);
        // Two answers to the same number 32, right in the bass clef and wrong in the treble, so
        // that a reader mixing the staves would find one of each in both. The exercise itself is
        // in the treble clef, which is what the extra answer without a clef must receive.
        LigneJournal basse = Ligne(1, 32, IssueReponse::juste, Nom(4), 600);
        basse.cle = TypeDeCle::fa;
        LigneJournal haute = Ligne(1, 32, IssueReponse::fausse, Nom(2), 700);
        haute.cle = TypeDeCle::sol;
        LigneJournal manquee = Ligne(1, 35, IssueReponse::manquee);
        manquee.cle = TypeDeCle::fa;
        const LigneJournal extra = Ligne(1, -1, IssueReponse::extra, Nom(0), 150);
        Ecrire(journal, {{basse, haute, manquee, extra}});
    }
    LectureJournal lecture(m_chemin);
    const auto fa = lecture.Statistiques(TypeDeCle::fa, 32, 35);
    QCOMPARE(fa.at(0).justes, 1);
    QCOMPARE(fa.at(0).fausses, 0);
    // Entry 3 is note 35, counted from the lower bound 32.
    QCOMPARE(fa.at(3).manquees, 1);
    const auto sol = lecture.Statistiques(TypeDeCle::sol, 32, 32);
    QCOMPARE(sol.at(0).justes, 0);
    QCOMPARE(sol.at(0).fausses, 1);
    BaseDeTest base(m_chemin);
    QCOMPARE(Texte(base.Lignes(QStringLiteral("SELECT attendue, cle FROM reponses ORDER BY id"))),
             QStringList({"32 1", "32 0", "35 1", "- 0"}));
}

// The bass clef's numbers lie 14 steps, two octaves, above the treble number of the same sound:
// bass 32 becomes 18 and bass 46 becomes 32. The expected lists give the treble staff's range
// first, then the bass staff's range with its notes renumbered.
void TestJournal::grandePorteeLueCommeElleSonne_data()
{
    QTest::addColumn<EtenduePortee>("sol");
    QTest::addColumn<EtenduePortee>("fa");
    QTest::addColumn<QStringList>("lues"); // "note justes fausses", the treble staff's first

    // Fa 32 is written on the bass staff's bottom space: it sounds as Sol 18.
    QTest::newRow("same written note on each staff")
            << EtenduePortee{32, 33} << EtenduePortee{32, 32}
            << QStringList({"32 1 0", "33 0 0", "18 0 1"});
    // The treble range stops at 30, so the right answer to treble 32 is outside it. The "32 1 0"
    // expected here comes from bass 46, which sounds the same as treble 32.
    QTest::newRow("bass staff reaching the treble's notes")
            << EtenduePortee{30, 30} << EtenduePortee{45, 46}
            << QStringList({"30 0 0", "31 0 0", "32 1 0"});
}

void TestJournal::grandePorteeLueCommeElleSonne()
{
    QFETCH(EtenduePortee, sol);
    QFETCH(EtenduePortee, fa);
    QFETCH(QStringList, lues);
    {
        // The same three rows serve both ranges: treble 32 right, bass 32 wrong and bass 46 right.
        // Which of them show up depends only on the ranges asked for.
        Journal journal(m_chemin);
        LigneJournal haute = Ligne(1, 32, IssueReponse::juste, Nom(4), 600);
        haute.cle = TypeDeCle::sol;
        LigneJournal basse = Ligne(1, 32, IssueReponse::fausse, Nom(2), 700);
        basse.cle = TypeDeCle::fa;
        LigneJournal aigue = Ligne(1, 46, IssueReponse::juste, Nom(4), 650);
        aigue.cle = TypeDeCle::fa;
        Ecrire(journal, {{haute, basse, aigue}});
    }
    LectureJournal lecture(m_chemin);
    QStringList obtenues;
    // The function is given a way to fetch one clef's statistics instead of a reader. The lambda
    // holds the reader by reference, so the reader must live until the call returns.
    for (const StatistiqueNote &s : StatistiquesDeLaGrandePortee(
                 sol, fa, [&lecture](TypeDeCle cle, NumeroNote bas, NumeroNote haut) {
                     return lecture.Statistiques(cle, bas, haut);
                 }))
        obtenues << QStringLiteral("%1 %2 %3").arg(s.note).arg(s.justes).arg(s.fausses);
    QCOMPARE(obtenues, lues);
}

void TestJournal::medianeParJour()
{
    // Three days; the middle one without practice is left out. Odd and even counts.
    {
        // The first two exercises fall on the same day and must be merged before the median is
        // taken. The times 900, 100, 500 and 300 give 400, while the first exercise alone would
        // give 500.
        Journal journal(m_chemin);
        Ecrire(journal,
               {{Ligne(1, 30, IssueReponse::juste, Nom(2), 900),
                 Ligne(1, 31, IssueReponse::juste, Nom(3), 100),
                 Ligne(1, 32, IssueReponse::fausse, Nom(3), 500)}},
               ParametresDeTest(),
               Moment());
        // Twenty minutes before midnight, two hours ahead of UTC: still the 17th.
        Ecrire(journal,
               {{Ligne(1, 30, IssueReponse::juste, Nom(2), 300)}},
               ParametresDeTest(),
               QDateTime(QDate(2024, 5, 17), QTime(23, 40), Qt::OffsetFromUTC, 7200));
        // Two days later, with an even number of times: 1000 and 2000 give 1500. The missed note
        // counts in the total, hence a precision of 2 out of 3, but has no time to add to the
        // median.
        Ecrire(journal,
               {{Ligne(1, 30, IssueReponse::juste, Nom(2), 1000),
                 Ligne(1, 31, IssueReponse::manquee),
                 Ligne(1, 32, IssueReponse::juste, Nom(4), 2000)}},
               ParametresDeTest(),
               Moment(2 * 24 * 60));
        // An exercise stopped before any display closed: no practice that day.
        journal.CommencerExercice(ParametresDeTest(), EntreeReponse::clavier, Moment(3 * 24 * 60));
        // Ended with zero counts and without a recorded display. The exercise may have a row, but
        // the list of days must not show 20 May, so two days are expected below.
        journal.TerminerExercice({}, Moment(3 * 24 * 60 + 1));
    }
    LectureJournal lecture(m_chemin);
    const auto jours = lecture.Jours(TypeDeCle::sol);
    QCOMPARE(jours.size(), std::size_t(2));
    QCOMPARE(jours[0].jour, QDate(2024, 5, 17));
    QCOMPARE(jours[0].justes, 3);
    QCOMPARE(jours[0].total, 4);
    QCOMPARE(jours[0].tempsMedianMs, 400); // 100 300 | 500 900
    QCOMPARE(jours[1].jour, QDate(2024, 5, 19));
    QCOMPARE(jours[1].Precision(), 2.0 / 3);
    QCOMPARE(jours[1].tempsMedianMs, 1500);
}

void TestJournal::orthographeEnregistree()
{
    // Fa♯4 named Fa, Si♭4 named Si♭, Sol♭4 missed, and Fa♯5 played for Sol♭5 (right, read as
    // the note written).
    std::vector<LigneJournal> lignes = {Ligne(1, 31, IssueReponse::fausse, Nom(3), 500),
                                        Ligne(1, 34, IssueReponse::juste, Nom(6), 600),
                                        Ligne(1, 32, IssueReponse::manquee),
                                        Ligne(1, 39, IssueReponse::juste, Hauteur(39), 700)};
    // The helpers leave the accidentals at their defaults, so they are set afterwards: 1 for a
    // sharp, -1 for a flat. The missed note at index 2 has no answer, and only its expected
    // accidental may be set; reaching through its empty optional would be undefined.
    lignes[0].alterationAttendue = 1;
    lignes[1].alterationAttendue = -1;
    lignes[1].reponse->alteration = -1;
    lignes[2].alterationAttendue = -1;
    lignes[3].alterationAttendue = -1;
    lignes[3].reponse->alteration = -1;
    {
        Journal journal(m_chemin);
        Ecrire(journal, {lignes});
    }
    BaseDeTest base(m_chemin);
    // The missed note has NULL for its answer's value but 0 for its accidental: that column holds
    // a natural when there is no answer.
    QCOMPARE(Texte(base.Lignes(QStringLiteral(
                     "SELECT attendue, alteration_attendue, valeur, alteration FROM reponses"
                     " ORDER BY id"))),
             QStringList({QStringLiteral("31 1 3 0"),
                          QStringLiteral("34 -1 6 -1"),
                          QStringLiteral("32 -1 - 0"),
                          QStringLiteral("39 -1 39 -1")}));
    LectureJournal lecture(m_chemin);
    QBuffer tampon;
    tampon.open(QIODevice::WriteOnly);
    QVERIFY(lecture.ExporterCsv(tampon));
    const QStringList csv = QString::fromUtf8(tampon.data()).split(QLatin1Char('\n'));
    QCOMPARE(csv.value(1).section(QLatin1Char(';'), 5, 6), QStringLiteral("Fa♯4;Fa"));
    QCOMPARE(csv.value(2).section(QLatin1Char(';'), 5, 6), QStringLiteral("Si♭4;Si♭"));
    QCOMPARE(csv.value(3).section(QLatin1Char(';'), 5, 6), QStringLiteral("Sol♭4;"));
    QCOMPARE(csv.value(4).section(QLatin1Char(';'), 5, 6), QStringLiteral("Sol♭5;Sol♭5"));
}

void TestJournal::exportCsv()
{
    {
        Journal journal(m_chemin);
        Ecrire(journal, RunScripte());
    }
    LectureJournal lecture(m_chemin);
    QBuffer tampon;
    tampon.open(QIODevice::WriteOnly);
    QVERIFY(lecture.ExporterCsv(tampon));
    // For a French spreadsheet: a byte-order mark, semicolons, the learner's clock and its
    // offset, decimal commas.
    const QString debut = QStringLiteral("2024-05-17 14:03:22;+02:00");
    // The start text holds a semicolon itself, so one %1 fills two columns, the local time and its
    // offset. The arg call applies to the rows alone, as it binds tighter than the plus sign that
    // joins them to the header.
    const QString attendu
            = QStringLiteral("exercice;debut;decalage_utc;cle;affichage;note_attendue;"
                             "reponse;entree;issue;temps_s\n")
              + QStringLiteral("1;%1;sol;1;Mi4;Mi;clavier;juste;0,812\n"
                               "1;%1;sol;1;Sol4;La;boutons;fausse;1,204\n"
                               "1;%1;sol;1;Si4;;;manquée;\n"
                               "1;%1;sol;2;Ré5;Ré5;midi;juste;0,640\n"
                               "1;%1;sol;2;Fa5;Do♯4;midi;fausse;0,977\n"
                               "1;%1;sol;2;;Do;clavier;extra;0,150\n")
                        .arg(debut);
    QCOMPARE(tampon.data(), "\xEF\xBB\xBF" + attendu.toUtf8());

    // No journal yet: the header alone.
    LectureJournal vide(m_dossier->filePath(QStringLiteral("aucun.sqlite")));
    // A journal file that does not exist is not an error for the export: it succeeds and writes
    // the byte-order mark and the column names.
    QBuffer seul;
    seul.open(QIODevice::WriteOnly);
    QVERIFY(vide.ExporterCsv(seul));
    QCOMPARE(seul.data(), "\xEF\xBB\xBF" + EnTeteCsv().toUtf8() + '\n');
}

void TestJournal::effacerLHistorique()
{
    // Unlike most tests, this one keeps the journal open to the end, because clearing must work in
    // the middle of an exercise. The display recorded before the clearing must vanish and the one
    // after it must stay.
    Journal journal(m_chemin);
    QSignalSpy efface(&journal, &Journal::HistoriqueEfface);
    Ecrire(journal, RunScripte());
    // An exercise in progress when the history is cleared goes on, from nothing.
    journal.CommencerExercice(ParametresDeTest(), EntreeReponse::midi, Moment(60));
    journal.EnregistrerAffichage(RunScripte()[0]);
    journal.EffacerHistorique();
    journal.EnregistrerAffichage(RunScripte()[1]);
    journal.Attendre();
    // The notice of the clearing arrives through the event loop, which QTRY_COMPARE keeps running
    // until the count is right or its time runs out.
    QTRY_COMPARE(efface.count(), 1);

    BaseDeTest base(m_chemin);
    // The row left belongs to the exercise in progress, recognised by its "midi" input; the
    // finished one used the keyboard. Its counts are those of the second scripted display alone, 1
    // right, 1 wrong and 1 extra. They are up to date although TerminerExercice was not called, so
    // they are written with the displays.
    QCOMPARE(base.Valeur(QStringLiteral("SELECT count(*) FROM exercices")).toInt(), 1);
    QCOMPARE(base.Lignes(QStringLiteral("SELECT affichage FROM reponses")).size(), 3);
    QCOMPARE(base.Lignes(QStringLiteral("SELECT entree, justes, fausses, extras FROM exercices"))
                     .first(),
             QVariantList({QStringLiteral("midi"), 1, 1, 1}));
}

// Builds an old file by hand, lets the journal open it and add an exercise, then compares rows and
// structure. Among the old answers, pitch 60 is 32 steps above Do4 (28), so four octaves and four
// steps up: Sol8, MIDI 115. Pitch 35 in the bass-clef exercise becomes 35 + 14 = 49.
void TestJournal::migrationDepuisLaVersion1()
{
    // A journal as the first version wrote it: two exercises, one per clef, on two days.
    QDir().mkpath(QFileInfo(m_chemin).absolutePath());
    {
        // The connection is closed at the end of this block, before the journal opens the same
        // file and changes its tables.
        BaseDeTest v1(m_chemin);
        QVERIFY(v1.Executer(QStringLiteral("PRAGMA journal_mode = WAL")));
        // The statements run one at a time because the SQLite driver refuses several in one call,
        // and in order, since rows need their tables. These tables lack the day, interval, answer
        // clef and accidental columns that the checks below look for. They are a record of an old
        // format and must not follow changes to the current schema.
        for (const char *instruction : {
                     "PRAGMA application_id = 1347570772",
                     "CREATE TABLE exercices (id INTEGER PRIMARY KEY, debut TEXT NOT NULL,"
                     " fin TEXT, cle TEXT NOT NULL, note_basse INTEGER NOT NULL,"
                     " note_haute INTEGER NOT NULL, valeur_notes TEXT NOT NULL,"
                     " notes_par_mesure INTEGER NOT NULL, mesures_par_affichage INTEGER NOT NULL,"
                     " lecture_decalee INTEGER NOT NULL, entree TEXT NOT NULL,"
                     " justes INTEGER NOT NULL DEFAULT 0, fausses INTEGER NOT NULL DEFAULT 0,"
                     " manquees INTEGER NOT NULL DEFAULT 0, extras INTEGER NOT NULL DEFAULT 0)",
                     "CREATE TABLE reponses (id INTEGER PRIMARY KEY,"
                     " exercice INTEGER NOT NULL REFERENCES exercices(id) ON DELETE CASCADE,"
                     " affichage INTEGER NOT NULL, attendue INTEGER, issue INTEGER NOT NULL,"
                     " genre INTEGER, valeur INTEGER, entree INTEGER, temps_ms INTEGER)",
                     "CREATE INDEX reponses_exercice ON reponses(exercice)",
                     "INSERT INTO exercices VALUES (1, '2023-12-31T23:30:00+01:00',"
                     " '2023-12-31T23:45:00+01:00', 'sol', 28, 46, 'noire', 1, 1, 0, 'clavier',"
                     " 2, 1, 0, 0)",
                     "INSERT INTO exercices VALUES (2, '2024-01-02T08:00:00+01:00', NULL, 'fa',"
                     " 30, 42, 'toutes', 1, 2, 1, 'midi', 1, 0, 1, 0)",
                     "INSERT INTO reponses VALUES (1, 1, 1, 30, 0, 0, 2, 0, 700)",
                     "INSERT INTO reponses VALUES (2, 1, 2, 30, 1, 0, 3, 0, 1500)",
                     "INSERT INTO reponses VALUES (3, 1, 3, 31, 0, 0, 3, 0, 900)",
                     "INSERT INTO reponses VALUES (4, 2, 1, 35, 0, 1, 35, 2, 1100)",
                     "INSERT INTO reponses VALUES (5, 2, 1, 36, 2, NULL, NULL, NULL, NULL)",
                     // Pitches played: Sol8 as the treble clef writes a sound, in a bass-clef
                     // exercise (Ré10 written there: beyond the numbering), and La5, an extra,
                     // in a treble-clef one.
                     "INSERT INTO reponses VALUES (6, 2, 2, 37, 1, 1, 60, 2, 800)",
                     "INSERT INTO reponses VALUES (7, 1, 3, NULL, 3, 1, 40, 2, NULL)",
                     "PRAGMA user_version = 1",
             })
            QVERIFY2(v1.Executer(QString::fromLatin1(instruction)), qPrintable(v1.erreur));
    }

    {
        Journal journal(m_chemin);
        QSignalSpy avertissements(&journal, &Journal::Avertissement);
        // Becomes exercise 3, after the two old ones, which is why the queries on old answers keep
        // to exercises below 3.
        Ecrire(journal, RunScripte(), ParametresDeTest(TypeDeCle::fa), Moment());
        journal.Attendre();
        QCoreApplication::processEvents();
        QCOMPARE(avertissements.count(), 0);
    }

    BaseDeTest base(m_chemin);
    QCOMPARE(base.Valeur(QStringLiteral("PRAGMA user_version")).toInt(), SchemaJournal::Version);
    QCOMPARE(base.Valeur(QStringLiteral("PRAGMA integrity_check")).toString(),
             QStringLiteral("ok"));
    // The old rows, whole, with the day and clef the new version reads.
    const QString j1 = QString::number(QDate(2023, 12, 31).toJulianDay());
    const QString j2 = QString::number(QDate(2024, 1, 2).toJulianDay());
    const QString j3 = QString::number(QDate(2024, 5, 17).toJulianDay());
    // The day comes from the local date in the start text: 31 December at 23:30 stays 31 December.
    // The old format did not keep the interval, so it stays NULL for the old exercises, while the
    // new one has 2500.
    QCOMPARE(Texte(base.Lignes(
                     QStringLiteral("SELECT id, jour, intervalle FROM exercices ORDER BY id"))),
             QStringList({QStringLiteral("1 ") + j1 + QStringLiteral(" -"),
                          QStringLiteral("2 ") + j2 + QStringLiteral(" -"),
                          QStringLiteral("3 ") + j3 + QStringLiteral(" 2500")}));
    // A pitch played in a bass-clef exercise is now written as that clef writes it (La2, which
    // the treble clef numbers 35, is the bass clef's 49), or kept as a sound when the numbering
    // cannot write it (MIDI 115); a treble-clef one stays. What the learner was told stays.
    QCOMPARE(Texte(base.Lignes(QStringLiteral("SELECT id, cle, jour, issue, genre, valeur, temps_ms"
                                              " FROM reponses WHERE exercice < 3 ORDER BY id"))),
             QStringList({QStringLiteral("1 0 %1 0 0 2 700").arg(j1),
                          QStringLiteral("2 0 %1 1 0 3 1500").arg(j1),
                          QStringLiteral("3 0 %1 0 0 3 900").arg(j1),
                          QStringLiteral("4 1 %1 0 1 49 1100").arg(j2),
                          QStringLiteral("5 1 %1 2 - - -").arg(j2),
                          QStringLiteral("6 1 %1 1 2 115 800").arg(j2),
                          QStringLiteral("7 0 %1 3 1 40 -").arg(j1)}));
    // Written before notes were spelled: every old row reads as naturals.
    QCOMPARE(Texte(base.Lignes(QStringLiteral("SELECT DISTINCT alteration_attendue, alteration"
                                              " FROM reponses WHERE exercice < 3"))),
             QStringList({QStringLiteral("0 0")}));
    // A migrated journal has the columns and indexes of a new one.
    const QString colonnes = QStringLiteral(
            "SELECT m.name, p.name, p.type, p.\"notnull\", p.dflt_value FROM sqlite_schema m"
            " JOIN pragma_table_info(m.name) p WHERE m.type = 'table' ORDER BY m.name, p.cid");
    // Gives one line per indexed column, in its order within the index. The table query above
    // likewise keeps the column order, so a migration that adds the right columns in another order
    // would fail the comparison.
    const QString index = QStringLiteral(
            "SELECT m.name, m.tbl_name, i.name FROM sqlite_schema m"
            " JOIN pragma_index_info(m.name) i WHERE m.type = 'index' ORDER BY m.name, i.seqno");
    const QString cheminNeuf = m_dossier->filePath(QStringLiteral("neuf.sqlite"));
    {
        // Opening and closing a journal is enough to create a file with the current tables, which
        // serves as the model.
        Journal neuf(cheminNeuf);
    }
    BaseDeTest neuf(cheminNeuf);
    QCOMPARE(Texte(base.Lignes(colonnes)), Texte(neuf.Lignes(colonnes)));
    QCOMPARE(Texte(base.Lignes(index)), Texte(neuf.Lignes(index)));
    // Two empty lists would also compare equal, so the count makes sure that the query found
    // something. It has to change whenever an index does.
    QCOMPARE(Texte(base.Lignes(index)).size(), 7); // three indexes, seven columns

    // The program reads the old days beside the new.
    LectureJournal lecture(m_chemin);
    const auto sol = lecture.Jours(TypeDeCle::sol);
    QCOMPARE(sol.size(), std::size_t(1));
    QCOMPARE(sol[0].jour, QDate(2023, 12, 31));
    // The old exercise has times of 700, 1500 and 900, so the median is 900. The extra answer has
    // no time and is left out.
    QCOMPARE(sol[0].tempsMedianMs, 900);
    const auto fa = lecture.Jours(TypeDeCle::fa);
    QCOMPARE(fa.size(), std::size_t(2));
    QCOMPARE(fa[0].jour, QDate(2024, 1, 2));
    QCOMPARE(fa[1].jour, QDate(2024, 5, 17));
    const auto stats = lecture.Statistiques(TypeDeCle::sol, 30, 31);
    QCOMPARE(stats[0].justes, 1);
    QCOMPARE(stats[0].fausses, 1);
    QCOMPARE(stats[1].justes, 1);
}

// The first column chooses what is put at the journal's path before it opens. The second is the
// outcome: set aside and replaced, left alone with recording switched off, or used as if new.
void TestJournal::fichierALaPlace_data()
{
    QTest::addColumn<QString>("genre");
    QTest::addColumn<QString>("issue"); // "mis de côté", "désactivé", "repris"

    QTest::newRow("text file") << "texte"
                               << "mis de côté";
    QTest::newRow("SQLite header then garbage") << "entete"
                                                << "mis de côté";
    QTest::newRow("journal with damaged pages") << "abime"
                                                << "mis de côté";
    QTest::newRow("another program's database") << "etranger"
                                                << "mis de côté";
    QTest::newRow("journal of a newer version") << "futur"
                                                << "désactivé";
    QTest::newRow("empty file") << "vide"
                                << "repris";
    QTest::newRow("empty database") << "base vide"
                                    << "repris";
}

void TestJournal::fichierALaPlace()
{
    QFETCH(QString, genre);
    QFETCH(QString, issue);
    const QString dossier = QFileInfo(m_chemin).absolutePath();
    QDir().mkpath(dossier);

    if (genre == QLatin1String("texte")) {
        EcrireFichier(m_chemin, "exercice;note\n1;Do4\n");
    } else if (genre == QLatin1String("entete")) {
        // The length of 16 takes in the closing zero byte of the text, which is part of the
        // signature at the start of an SQLite file. The file thus passes for a database until the
        // rest of its header is read.
        QByteArray contenu("SQLite format 3", 16);
        contenu += QByteArray(5000, '\x5a');
        EcrireFichier(m_chemin, contenu);
    } else if (genre == QLatin1String("abime")) {
        {
            // Forty runs of six rows make the file large enough to damage. The block closes the
            // journal before the bytes are read, since in WAL mode recent pages may still be in
            // the -wal file until the last connection closes.
            Journal journal(m_chemin);
            for (int i = 0; i < 40; ++i)
                Ecrire(journal, RunScripte(), ParametresDeTest(), Moment(i));
        }
        QByteArray contenu = Contenu(m_chemin);
        // With pages of 4096 bytes, the loop overwrites bytes 4096 to 12287. Page one, which holds
        // the header and the schema, stays intact, so the file still looks like a journal and the
        // damage lies in its contents.
        QVERIFY(contenu.size() > 4 * 4096);
        // Pages two and three, where the tables' first pages lie.
        for (int i = 4096; i < 3 * 4096; ++i)
            contenu[i] = char(0xa5 ^ (i & 0xff));
        EcrireFichier(m_chemin, contenu);
    } else if (genre == QLatin1String("etranger")) {
        // A sound database, but without the journal's application identifier and with a table that
        // is not the journal's. It must be kept for its owner and not written into.
        BaseDeTest autre(m_chemin);
        QVERIFY(autre.Executer(QStringLiteral("CREATE TABLE contacts (nom TEXT, courriel TEXT)")));
        QVERIFY(autre.Executer(QStringLiteral("INSERT INTO contacts VALUES ('A', 'a@b.c')")));
    } else if (genre == QLatin1String("futur")) {
        // Carries the journal's own identifier, so it is recognised as a journal and not as a
        // stranger. The version 9 must remain above SchemaJournal::Version for this row to mean
        // anything.
        BaseDeTest futur(m_chemin);
        QVERIFY(futur.Executer(QStringLiteral("PRAGMA application_id = 1347570772")));
        QVERIFY(futur.Executer(QStringLiteral("CREATE TABLE exercices (id INTEGER PRIMARY KEY)")));
        QVERIFY(futur.Executer(QStringLiteral("PRAGMA user_version = 9")));
    } else if (genre == QLatin1String("vide")) {
        // SQLite takes a file of zero bytes for an empty database, so there is nothing to set
        // aside.
        EcrireFichier(m_chemin, {});
    } else if (genre == QLatin1String("base vide")) {
        // A header and no table.
        BaseDeTest vide(m_chemin);
        // SQLite writes nothing to a new file until something is stored. Creating a table and
        // dropping it leaves a valid header with no table behind it.
        QVERIFY(vide.Executer(QStringLiteral("CREATE TABLE t (x)")));
        QVERIFY(vide.Executer(QStringLiteral("DROP TABLE t")));
    }
    // Taken once the connections above are closed and before the journal opens, so that the file
    // left in place or set aside can be compared byte for byte.
    const QByteArray avant = Contenu(m_chemin);
    const QString debut = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));

    Journal journal(m_chemin);
    QSignalSpy avertissements(&journal, &Journal::Avertissement);
    Ecrire(journal, RunScripte());
    journal.Attendre();
    QCoreApplication::processEvents();

    if (issue == QStringLiteral("repris")) {
        QCOMPARE(avertissements.count(), 0);
        QVERIFY(!journal.Desactive());
        QCOMPARE(Fichiers(dossier).filter(QStringLiteral("illisible")), QStringList());
    } else if (issue == QStringLiteral("désactivé")) {
        // One message for the whole run, although the exercise went on to record two displays and
        // its end after the journal was switched off.
        QCOMPARE(avertissements.count(), 1);
        QCOMPARE(avertissements.at(0).at(0).toString(),
                 QStringLiteral("Le journal des exercices vient d'une version plus récente de "
                                "Portelecteur\u00a0: il est laissé tel quel, et rien n'y est "
                                "enregistré."));
        QVERIFY(journal.Desactive());
        QCOMPARE(Contenu(m_chemin), avant);
        // The checks at the end expect a current journal holding the new run, which this file,
        // left as it was, is not.
        return;
    } else {
        // Set aside whole, under a dated name, and told once.
        QCOMPARE(avertissements.count(), 1);
        const QStringList mis
                = QDir(dossier).entryList({QStringLiteral("journal-illisible-*")}, QDir::Files);
        QCOMPARE(mis.size(), 1);
        // Only the beginning and the end of the name are fixed, which leaves room for more between
        // the date and the extension. The full name is then taken from the folder and looked for
        // in the message.
        QVERIFY2(mis[0].startsWith(QStringLiteral("journal-illisible-") + debut)
                         && mis[0].endsWith(QStringLiteral(".sqlite")),
                 qPrintable(mis[0]));
        QCOMPARE(Contenu(QDir(dossier).filePath(mis[0])), avant);
        QCOMPARE(avertissements.at(0).at(0).toString(),
                 QStringLiteral("Le journal des exercices était illisible. Il a été mis de côté "
                                "sous le nom «\u00a0%1\u00a0», et un nouveau journal commence.")
                         .arg(mis[0]));
        QVERIFY(!journal.Desactive());
    }
    // The exercise went into a sound journal.
    BaseDeTest base(m_chemin);
    QCOMPARE(base.Valeur(QStringLiteral("PRAGMA integrity_check")).toString(),
             QStringLiteral("ok"));
    // Exactly the six rows of the new run: nothing is carried over from the damaged journal that
    // was set aside, which held 240.
    QCOMPARE(base.Valeur(QStringLiteral("SELECT count(*) FROM reponses")).toInt(), 6);
}

void TestJournal::dossierNonInscriptible_data()
{
    QTest::addColumn<QString>("relatif"); // the journal's path under a read-only folder

    // The first row fails when the file is created, the second one step earlier, when its folder
    // is. Both must end in the same message, naming the folder that would hold the journal.
    QTest::newRow("read-only data folder") << "journal.sqlite";
    QTest::newRow("data folder to make in a read-only one") << "Portelecteur/journal.sqlite";
}

void TestJournal::dossierNonInscriptible()
{
    QFETCH(QString, relatif);
    // Permission bits do not stop the superuser: the child then runs as "nobody".
    QStringList commande = {Enfant()};
    if (geteuid() == 0) {
        if (QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty())
            QSKIP("setpriv (util-linux) is not installed: cannot drop root to test permissions");
        commande = QStringList({QStringLiteral("setpriv"),
                                QStringLiteral("--reuid=65534"),
                                QStringLiteral("--regid=65534"),
                                QStringLiteral("--clear-groups"),
                                Enfant()});
        // A temporary folder is open to its owner alone. The child, now another user, needs to
        // read and cross it to reach the folder under test; otherwise it would fail for the wrong
        // reason.
        QFile::setPermissions(m_dossier->path(),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                      | QFile::ReadOther | QFile::ExeOther);
    }
    const QString lectureSeule = m_dossier->filePath(QStringLiteral("lecture-seule"));
    QVERIFY(QDir().mkpath(lectureSeule));
    // Nobody gets the right to write, neither the owner, who runs the child in the ordinary case,
    // nor the others, who include "nobody" when the test runs as root. The right to enter stays,
    // so that writing is what fails.
    QVERIFY(QFile::setPermissions(
            lectureSeule, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther));
    const QString chemin = lectureSeule + QLatin1Char('/') + relatif;

    QProcess enfant;
    enfant.start(commande.takeFirst(), commande + QStringList({QStringLiteral("bloque"), chemin}));
    QVERIFY(enfant.waitForFinished(60000));
    const QString sortie = QString::fromUtf8(enfant.readAllStandardOutput());
    // Done before the checks, because a failed one leaves the function at once. If the child did
    // create something, the temporary folder could not be emptied without this right.
    QFile::setPermissions(lectureSeule, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QVERIFY2(enfant.exitStatus() == QProcess::NormalExit && enfant.exitCode() == 0,
             qPrintable(sortie + QString::fromUtf8(enfant.readAllStandardError())));

    // One message, the exercise went on to its end, and nothing was left in the folder.
    const QString dossier = QFileInfo(chemin).absolutePath();
    const QString attendu = QStringLiteral("message Le journal des exercices est désactivé\u00a0: "
                                           "le dossier «\u00a0%1\u00a0» ne peut pas être écrit. "
                                           "Les exercices continuent sans être enregistrés.\n"
                                           "désactivé\nfin\n")
                                    .arg(dossier);
    // The whole output is compared, so a second message or a missing "fin" fails the test. For the
    // second row the folder named in the message is the one that could not be made.
    QCOMPARE(sortie, attendu);
    QCOMPARE(Fichiers(lectureSeule), QStringList());
}

void TestJournal::tueEntreDeuxAffichages()
{
    // The child writes displays of five rows as fast as it can and says which ones are
    // written; it is killed at a random moment, often in the middle of a transaction, five
    // times over the same journal.
    constexpr int LignesParAffichage = 5;
    // A fixed seed repeats the same waits on each run. The exact moment of the kill still varies
    // with the speed of the machine.
    QRandomGenerator alea(20240517);
    // Each child starts one exercise in the same file, so the number of the round is also the
    // exercise's id in the queries below. Each round also begins on the journal that the previous
    // kill left behind.
    for (int tour = 1; tour <= 5; ++tour) {
        QProcess enfant;
        // A hundred thousand displays are far more than the child can write before the kill, so it
        // should not finish on its own.
        enfant.start(Enfant(),
                     {QStringLiteral("ecrire"),
                      m_chemin,
                      QString::number(100000),
                      QString::number(LignesParAffichage)});
        QVERIFY(enfant.waitForStarted());
        const int attendre = alea.bounded(3, 40);
        int dernier = 0; // the last display the child said was written
        // Takes complete lines only; the start of a line still arriving stays in the buffer for
        // the next call. The number follows the six characters of "ecrit ", so "ecrit 12" gives
        // 12.
        const auto lire = [&] {
            while (enfant.canReadLine()) {
                const QByteArray ligne = enfant.readLine();
                if (ligne.startsWith("ecrit "))
                    dernier = ligne.mid(6).trimmed().toInt();
            }
        };
        // Waits until 3 to 39 displays are announced, so that there is something to check. The
        // test on the state ends the loop if the child stops early, and the check on the count
        // then fails.
        while (dernier < attendre && enfant.state() == QProcess::Running) {
            enfant.waitForReadyRead(5000);
            lire();
        }
        // Up to 3 ms more, to spread the kills over different points of a write instead of just
        // after an announcement.
        QThread::usleep(alea.bounded(0, 3000));
        // On Unix this is SIGKILL, which the child cannot catch: no destructor runs and the
        // database is not closed, as in a sudden stop.
        enfant.kill();
        QVERIFY(enfant.waitForFinished(10000));
        // Lines the child printed before dying may still be in the pipe. Leaving them out would
        // make the last announced number too low for the comparison below.
        lire();
        QVERIFY2(dernier >= attendre, qPrintable(QString::number(dernier)));

        // Opening the file after the kill makes SQLite recover it from the -wal file, keeping
        // whole transactions and dropping an unfinished one. The connection closes at the end of
        // the round, before the next child starts.
        BaseDeTest base(m_chemin);
        QCOMPARE(base.Valeur(QStringLiteral("PRAGMA integrity_check")).toString(),
                 QStringLiteral("ok"));
        // Every display is whole, the exercise's counts are those of its rows, and what was
        // said to be written is there: at most the display being written is lost.
        const auto affichages = base.Lignes(
                QStringLiteral("SELECT count(*), max(affichage), min(n), max(n) FROM ("
                               " SELECT affichage, count(*) AS n FROM reponses"
                               " WHERE exercice = %1 GROUP BY affichage)")
                        .arg(tour));
        QCOMPARE(affichages.size(), 1);
        const int nombre = affichages[0][0].toInt();
        // Displays are numbered from 1, so a highest number equal to their count means that none
        // is missing in between.
        QCOMPARE(affichages[0][1].toInt(), nombre);
        QCOMPARE(affichages[0][2].toInt(), LignesParAffichage);
        QCOMPARE(affichages[0][3].toInt(), LignesParAffichage);
        // The child announces a display after it is written, so it can die between the two: with
        // 12 stored and "ecrit 12" not yet printed, the test has heard of 11. A smaller count
        // would mean that an announced display was lost.
        QVERIFY2(nombre == dernier || nombre == dernier + 1,
                 qPrintable(QStringLiteral("%1 written, %2 said").arg(nombre).arg(dernier)));
        // The counts kept with the exercise must match its rows even after a kill, so both have to
        // be written in the same transaction: 12 displays of 5 rows give 60.
        QCOMPARE(base.Valeur(QStringLiteral("SELECT justes + fausses + manquees + extras"
                                            " FROM exercices WHERE id = %1")
                                     .arg(tour))
                         .toInt(),
                 nombre * LignesParAffichage);
    }
}

// Supplies a QCoreApplication, which the event processing above needs, without asking for a
// display. The moc file is included below because the class with Q_OBJECT is defined in a source
// file and not in a header.
QTEST_GUILESS_MAIN(TestJournal)
#include "tst_journal.moc"
