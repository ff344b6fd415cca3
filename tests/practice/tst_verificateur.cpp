/*
 * Drives Verificateur through whole runs without any drawing, and compares its verdicts, records,
 * times and counts with tables of text. Affichage turns tokens into a display, the checker judges
 * answers against it, and the Texte functions turn what comes back into tokens again. Instants are
 * built by hand from T0 rather than read from a clock, so times can be checked to the millisecond.
 * The global operator new is replaced for the whole program, but counts just while the last test
 * asks it to.
 */
#include "practice/verificateur.h"

#include <QRandomGenerator>
#include <QTest>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

// Every block asked of operator new while `compterAllocations` is set: the checker promises none
// once a run is under way.
namespace {
// Both are constant-initialised, so blocks asked for before main already find a valid flag and
// counter. They are atomic because operator new may be called from any thread.
std::atomic<bool> compterAllocations{false};
std::atomic<long> allocations{0};

// The one path for the replaced operators. Relaxed order is enough, since the counter guards no
// other data.
void *Allouer(size_t taille)
{
    if (compterAllocations.load(std::memory_order_relaxed))
        allocations.fetch_add(1, std::memory_order_relaxed);
    // malloc(0) may return null, which operator new must not do, so an empty request asks for one
    // byte.
    if (void *bloc = std::malloc(taille ? taille : 1))
        return bloc;
    // Callers of operator new do not test for null: failure has to be an exception.
    throw std::bad_alloc();
}
} // namespace

// Replacing new means replacing delete as well: a block that comes from malloc has to go back
// through free.
void *operator new(size_t taille)
{
    return Allouer(taille);
}
void *operator new[](size_t taille)
{
    return Allouer(taille);
}
void operator delete(void *bloc) noexcept
{
    std::free(bloc);
}
void operator delete[](void *bloc) noexcept
{
    std::free(bloc);
}
// The sized forms are replaced too, so whichever one the compiler picks ends in free, which needs
// no size.
void operator delete(void *bloc, size_t) noexcept
{
    std::free(bloc);
}
void operator delete[](void *bloc, size_t) noexcept
{
    std::free(bloc);
}

namespace {

using namespace std::chrono_literals;

// A display written as tokens "<bar><kind>[note][+|-]": kinds r b n c d are the ronde, blanche,
// noire, croche and double croche, p m s e q the rests from the pause to the quart de soupir.
// "1n28 1s 2c30": bar 1 holds Do4 then a rest, bar 2 an eighth note Mi4.
ContenuAffichage Affichage(const QString &texte)
{
    // A letter's position here is its index in Types, so the two lists must keep the same order. A
    // letter outside the ten gives -1, which is no index: tokens have to keep to these.
    static const QString Genres = QStringLiteral("rbncdpmseq");
    static const TypeDeNote Types[] = {TypeDeNote::ronde,
                                       TypeDeNote::blanche,
                                       TypeDeNote::noire,
                                       TypeDeNote::croche,
                                       TypeDeNote::doublecroche,
                                       TypeDeNote::silpause,
                                       TypeDeNote::sildemipause,
                                       TypeDeNote::silsoupir,
                                       TypeDeNote::sildemisoupir,
                                       TypeDeNote::silquartsoupir};
    ContenuAffichage c;
    // An empty text gives no token, hence a display without entries, which the "nothing drawn"
    // rows rely on.
    for (const QString &jeton : texte.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        EntreeAffichee e;
        // The bar is a single digit, so a display written this way stops at bar 9.
        e.mesure = qint16(jeton.left(1).toInt());
        e.type = Types[Genres.indexOf(jeton.at(1))];
        // Rests take a place too: in "1n28 1s 2c30" the last note is entry 2, at x = 80.
        e.x = qint16(40 * c.nb);
        if (EstUneNote(e.type)) {
            // A trailing + or - raises or lowers the note a semitone.
            QString note = jeton.mid(2);
            // "1n31+" leaves "31+" here; the sign becomes the alteration and must be cut off, as
            // toInt would give 0 for the whole.
            if (note.endsWith(QLatin1Char('+')) || note.endsWith(QLatin1Char('-'))) {
                e.alteration = note.endsWith(QLatin1Char('+')) ? 1 : -1;
                note.chop(1);
            }
            e.note = qint16(note.toInt());
            // A higher note has a smaller y, four pixels a step: 28 gives -12 and 30 gives -20.
            e.tete = QRect(e.x, 100 - 4 * e.note, 12, 9);
        }
        // A rest has no head, so its rectangle is still empty and a fixed box stands for its
        // picture. A note's picture is its head and the 30 pixels above.
        e.glyphe = e.tete.isEmpty() ? QRect(e.x, 40, 12, 30) : e.tete.adjusted(0, -30, 0, 0);
        c.Ajouter(e);
        c.nbMesures = std::max<int>(c.nbMesures, e.mesure);
    }
    return c;
}

// `nbMesures` bars of `parMesure` double croches climbing from Do4.
QString Affichage(int nbMesures, int parMesure)
{
    QStringList jetons;
    // The pitch follows the number of tokens already written, so it keeps climbing across bars: 4
    // bars of 16 run from 28 to 28 + 63 = 91.
    for (int m = 1; m <= nbMesures; ++m)
        for (int i = 0; i < parMesure; ++i)
            jetons << QStringLiteral("%1d%2").arg(m).arg(28 + jetons.size());
    return jetons.join(QLatin1Char(' '));
}

// "0:28 2:30": each expected note as its entry's index and its note number.
QString Texte(const NotesAttendues &attendues)
{
    // Reads the first nb places of the array; with no expected note the text is empty.
    QStringList t;
    for (int i = 0; i < attendues.nb; ++i)
        t << QStringLiteral("%1:%2").arg(attendues.notes[i].indice).arg(attendues.notes[i].note);
    return t.join(QLatin1Char(' '));
}

// "J0 F1 M2 E": each row's outcome and the entry it names.
QString Texte(const ReleveAffichage &releve)
{
    // The index is that of the display's entry, rests counted, so a missed note after a rest can
    // be M2 without there being an M1. An extra answers no entry and gets a bare E.
    QStringList t;
    for (const Verdict &v : releve.lignes) {
        switch (v.issue) {
        case IssueReponse::juste:
            t << QStringLiteral("J%1").arg(v.indice);
            break;
        case IssueReponse::fausse:
            t << QStringLiteral("F%1").arg(v.indice);
            break;
        case IssueReponse::manquee:
            t << QStringLiteral("M%1").arg(v.indice);
            break;
        case IssueReponse::extra:
            t << QStringLiteral("E");
            break;
        }
    }
    return QStringLiteral("%1: ").arg(releve.affichage) + t.join(QLatin1Char(' '));
}

// Without an instant the answer is stamped at the clock's epoch, 100 s before T0, which suits the
// tests that do not look at times.
Reponse Nom(int indice, Instant instant = {})
{
    Reponse r;
    r.genre = Reponse::Genre::nom;
    r.valeur = qint16(indice);
    r.instant = instant;
    return r;
}

// Compares field by field, so a field added to Verdict counts here once it is written in. Presence
// of the answers is compared first, which is what allows b.reponse to be read when a.reponse is
// set.
bool MemeVerdict(const Verdict &a, const Verdict &b)
{
    return a.issue == b.issue && a.indice == b.indice && a.attendue == b.attendue
           && a.reponse.has_value() == b.reponse.has_value()
           && (!a.reponse
               || (a.reponse->genre == b.reponse->genre && a.reponse->valeur == b.reponse->valeur
                   && a.reponse->entree == b.reponse->entree
                   && a.reponse->instant == b.reponse->instant))
           && a.tempsMs == b.tempsMs && a.affichage == b.affichage;
}

// Kept away from the epoch, so an instant left at its default cannot be taken for the start of a
// display.
const Instant T0 = Instant{} + 100s;

} // namespace

// QtTest runs the private slots in order; one ending in _data fills the table for its namesake and
// is not a test itself. The tests build their own Verificateur, so none depends on what another
// left in it.
class TestVerificateur : public QObject
{
    Q_OBJECT

private slots:
    void notesAttendues_data();
    void notesAttendues();
    void suiteDeReponses_data();
    void suiteDeReponses();
    void releveComplet();
    void sonLuCommeSaNote_data();
    void sonLuCommeSaNote();
    void attenteTerminee();
    void horsParcours();
    void tempsDeReponse_data();
    void tempsDeReponse();
    void medianeSurUnLongParcours();
    void texteDuScore_data();
    void texteDuScore();
    void aucuneAllocationEnCoursDeParcours();
};

void TestVerificateur::notesAttendues_data()
{
    QTest::addColumn<QString>("affichage");
    QTest::addColumn<bool>("decalee");
    QTest::addColumn<QString>("attendues");

    const QString une = QStringLiteral("1n28");
    QTest::newRow("one note") << une << false << "0:28";
    QTest::newRow("one note, offset: its bar") << une << true << "0:28";

    const QString deux = QStringLiteral("1n28 1n30 2n35 2n21");
    QTest::newRow("2 bars: every note in order") << deux << false << "0:28 1:30 2:35 3:21";
    // Offset reading expects the notes of bar 1 and no more, however many bars are drawn.
    QTest::newRow("2 bars, offset: the first bar") << deux << true << "0:28 1:30";

    const QString trois = QStringLiteral("1b40 1b41 2n42 2n43 2n44 2n45 3r46");
    QTest::newRow("3 bars") << trois << false << "0:40 1:41 2:42 3:43 4:44 5:45 6:46";
    QTest::newRow("3 bars, offset") << trois << true << "0:40 1:41";

    const QString seize = Affichage(4, 16);
    QStringList toutes;
    for (int i = 0; i < 64; ++i)
        toutes << QStringLiteral("%1:%2").arg(i).arg(28 + i);
    QTest::newRow("4 bars of 16: all 64") << seize << false << toutes.join(QLatin1Char(' '));
    QTest::newRow("4 bars of 16, offset: the first 16")
            << seize << true << toutes.mid(0, 16).join(QLatin1Char(' '));

    // Random values: notes and rests of every kind, bars of unequal lengths.
    const QString melange = QStringLiteral("1c30 1s 1d31 1d32 1b33 2p 3q 3e 3n34 3d35 3n36 "
                                           "4m 4r37");
    // Rests are left out but keep their index: entries 1, 5, 6, 7 and 11 are the gaps in the
    // expected text.
    QTest::newRow("random values, rests skipped")
            << melange << false << "0:30 2:31 3:32 4:33 8:34 9:35 10:36 12:37";
    QTest::newRow("random values, offset") << melange << true << "0:30 2:31 3:32 4:33";
    // A first bar without notes gives an empty list; the search does not move on to bar 2.
    QTest::newRow("offset, first bar of rests: nothing to name")
            << QStringLiteral("1s 1e 1e 2n30") << true << "";
    QTest::newRow("first bar of rests, read as it comes")
            << QStringLiteral("1s 1m 2n30") << false << "2:30";
    QTest::newRow("rests only") << QStringLiteral("1p 2p 3s 4m") << false << "";
    QTest::newRow("rests only, offset") << QStringLiteral("1p 2p") << true << "";
    QTest::newRow("nothing drawn") << QString() << false << "";
    QTest::newRow("nothing drawn, offset") << QString() << true << "";
}

void TestVerificateur::notesAttendues()
{
    QFETCH(QString, affichage);
    QFETCH(bool, decalee);
    QFETCH(QString, attendues);
    // Tokens in, tokens out: a failing row shows the expected and found notes side by side as
    // text.
    const NotesAttendues trouvees = NotesAttenduesDe(Affichage(affichage), decalee);
    QCOMPARE(Texte(trouvees), attendues);
}

void TestVerificateur::suiteDeReponses_data()
{
    // A run starts, then the events: "a" the next display appears, "n<k>" a name (0 Do … 6 Si),
    // "h<n>" a pitch, either spelled with a trailing + or -, "x<midi>" a sound without a name,
    // "s<midi>" a sound played, "t" Stopper, "c" a new run. The records
    // are those that the checker handed back with at least one row, joined by "; ".
    QTest::addColumn<QString>("affichages");
    // The displays in the first column are separated by "|", and each "a" takes the next one.
    QTest::addColumn<bool>("decalee");
    QTest::addColumn<bool>("octaveIgnoree");
    QTest::addColumn<QString>("evenements");
    QTest::addColumn<QString>("releves");

    const QString doMiSol = QStringLiteral("1n28 1n30 1n32");
    QTest::newRow("right names") << doMiSol << false << false << "a n0 n2 n4 t"
                                 << "1: J0 J1 J2";
    // A wrong answer uses up its note: Ré fails on Do, and the next name is judged against Mi, not
    // against Do again.
    QTest::newRow("wrong name, then right ones go on in order")
            << doMiSol << false << false << "a n1 n2 n4 t"
            << "1: F0 J1 J2";
    // Seven steps make an octave and 28 is a Do, so 21, 35 and 7 are Do as well.
    QTest::newRow("a name is right in any octave")
            << QStringLiteral("1n21 1n35 1n7") << false << false << "a n0 n0 n0 t"
            << "1: J0 J1 J2";
    // Names are not folded into the octave: modulo 7, 7 would become Do and -5 Mi, and both would
    // be right here.
    QTest::newRow("name outside Do to Si is wrong") << doMiSol << false << false << "a n7 n-5 n9 t"
                                                    << "1: F0 F1 F2";
    QTest::newRow("answers beyond the notes are extras")
            << QStringLiteral("1n28") << false << false << "a n0 n0 n3 t"
            << "1: J0 E E";
    // An answer before any display goes into a record numbered 0, closed when the first display
    // comes.
    QTest::newRow("answer before the first display is an extra")
            << QStringLiteral("1n28") << false << false << "n0 a n0 t"
            << "0: E; 1: J0";
    QTest::newRow("unanswered notes missed when the next display comes")
            << doMiSol + QStringLiteral("|1n35") << false << false << "a n0 a n0 t"
            << "1: J0 M1 M2; 2: J0";
    // Do was right for the display that has gone, but the answer is judged against the Mi now
    // shown.
    QTest::newRow("late answer, after the display changed, names the new display's note")
            << QStringLiteral("1n28|1n30") << false << false << "a a n0 t"
            << "1: M0; 2: F0";
    QTest::newRow("pitch right") << doMiSol << false << false << "a h28 h30 h32 t"
                                 << "1: J0 J1 J2";
    // 35 is 28 + 7 and 23 is 30 - 7: the right names, one octave above and one below.
    QTest::newRow("pitch an octave off, octave counted")
            << doMiSol << false << false << "a h35 h23 h32 t"
            << "1: F0 F1 J2";
    QTest::newRow("pitch an octave off, octave ignored")
            << doMiSol << false << true << "a h35 h23 h32 t"
            << "1: J0 J1 J2";
    // 29 is a Ré where Do is expected, and 38 = 35 + 3 a Fa where Mi is: ignoring the octave does
    // not excuse the name.
    QTest::newRow("pitch of another name, octave ignored")
            << doMiSol << false << true << "a h29 h38 h-1 t"
            << "1: F0 F1 F2";
    QTest::newRow("a sound without a name is always wrong")
            << doMiSol << false << true << "a x61 x60 x64 t"
            << "1: F0 F1 F2";
    // Fa♯4, Si♭4, Mi4.
    const QString alterees = QStringLiteral("1n31+ 1n34- 1n30");
    QTest::newRow("a name is right spelled as written, accidental and all")
            << alterees << false << false << "a n3+ n6- n2 t"
            << "1: J0 J1 J2";
    // Fa for Fa♯, Si♯ for Si♭, Mi♭ for Mi: the accidental must match even where the note has none.
    QTest::newRow("a name without its accidental, or with another, is wrong")
            << alterees << false << false << "a n3 n6+ n2- t"
            << "1: F0 F1 F2";
    // Sol♭, La♯ and Fa♭ sound just like the three notes shown. A name is judged by its spelling,
    // not by its sound.
    QTest::newRow("the enharmonic name is wrong: Sol♭ is not Fa♯")
            << alterees << false << false << "a n4- n5+ n3- t"
            << "1: F0 F1 F2";
    // Fa♯4, Sol♭4, Mi♭4, Fa♭4, Do4: MIDI 66, 66, 63, 64, 60.
    const QString sons = QStringLiteral("1n31+ 1n32- 1n30- 1n31- 1n28");
    // Here the sound decides: 66 is right for Fa♯4 and for Sol♭4 alike, and 64 for Fa♭4.
    QTest::newRow("a sound is right for its note, however the note is spelled")
            << sons << false << false << "a s66 s66 s63 s64 s60 t"
            << "1: J0 J1 J2 J3 J4";
    QTest::newRow("the natural of an altered note, played, is wrong")
            << sons << false << false << "a s65 s67 s64 s65 s61 t"
            << "1: F0 F1 F2 F3 F4";
    // 78 = 66 + 12 and 54 = 66 - 12: the same key an octave away, wrong as long as the octave
    // counts.
    QTest::newRow("an altered note an octave off, octave counted")
            << sons << false << false << "a s78 s54 s63 t"
            << "1: F0 F1 J2 M3 M4";
    // The distance may be more than one octave: 40 is 64 - 24, two below the Fa♭4 expected.
    QTest::newRow("an altered note an octave off, octave ignored")
            << sons << false << true << "a s78 s54 s75 s40 s72 t"
            << "1: J0 J1 J2 J3 J4";
    // Unlike a name, a pitch with its octave is compared by sound: Sol♭4 passes for Fa♯4, and Ré♯4
    // for Mi♭4.
    QTest::newRow("a spelled pitch is right by its sound")
            << sons << false << false << "a h32- h31+ h29+ h30 h28 t"
            << "1: J0 J1 J2 J3 J4";
    QTest::newRow("display of rests only: every answer an extra, nothing missed")
            << QStringLiteral("1s 1p|1n28") << false << false << "a n0 a n0 t"
            << "1: E; 2: J0";
    // Sol matches the second bar, but that bar is not asked for, so the answer is an extra. The
    // same holds for the second display, where one note is missed and not two.
    QTest::newRow("offset reading: the first bar only")
            << QStringLiteral("1n28 2n30|1n30 2n32") << true << false << "a n0 n2 a t"
            << "1: J0 E; 2: M0";
    QTest::newRow("stopping closes the display in progress")
            << doMiSol << false << false << "a n0 t"
            << "1: J0 M1 M2";
    QTest::newRow("stopping without an answer")
            << doMiSol + QStringLiteral("|1n35") << false << false << "a a t"
            << "1: M0 M1 M2; 2: M0";
    // The second display comes after the stop: it is not opened, so it leaves no missed note
    // either.
    QTest::newRow("nothing counts once stopped")
            << QStringLiteral("1n28|1n30") << false << false << "a t n0 a n2 t"
            << "1: M0";
    // The J0 given before "c" belongs to the dropped display and appears in no record. The display
    // numbers start from 1 again.
    QTest::newRow("a new run drops the display in progress and starts from nothing")
            << QStringLiteral("1n28 1n30|1n30") << false << false << "n3 a n0 c a n2 t"
            << "0: E; 1: J0";
}

// Plays one row's events on a checker while keeping its own tally of verdicts, counts and answers,
// then compares that tally with the records and with Bilan.
void TestVerificateur::suiteDeReponses()
{
    QFETCH(QString, affichages);
    QFETCH(bool, decalee);
    QFETCH(bool, octaveIgnoree);
    QFETCH(QString, evenements);
    QFETCH(QString, releves);

    const QStringList lesAffichages = affichages.split(QLatin1Char('|'));
    int prochain = 0;
    Verificateur v;
    v.Commencer();
    QStringList obtenus;
    std::vector<Verdict> verdicts; // of the display in progress
    Score compte;                  // what the run's records hold
    int reponses = 0;
    Instant maintenant = T0;
    // Called with whatever record closes. A failed check in here leaves the lambda alone, not the
    // test, which is why the event loop asks currentTestFailed.
    const auto noter = [&](const ReleveAffichage &r) {
        // The record repeats every verdict given for its display, in order.
        int k = 0;
        for (const Verdict &ligne : r.lignes) {
            // The conditional yields one of the four counters themselves, and the increment acts
            // on it.
            ++(ligne.issue == IssueReponse::juste    ? compte.justes
               : ligne.issue == IssueReponse::fausse ? compte.fausses
               : ligne.issue == IssueReponse::extra  ? compte.extras
                                                     : compte.manquees);
            // A missed row is written at closing and answers no call of Repondre, so it has no
            // verdict to be matched with.
            if (ligne.issue == IssueReponse::manquee)
                continue;
            QVERIFY(k < int(verdicts.size()));
            QVERIFY(MemeVerdict(ligne, verdicts[k++]));
        }
        // No verdict may be left over either: an answer given but absent from its record fails
        // here.
        QCOMPARE(k, int(verdicts.size()));
        verdicts.clear();
        // Empty records, such as the one handed back when the first display opens, are left out of
        // the expected text.
        if (!r.lignes.empty())
            obtenus << Texte(r);
    };

    for (const QString &ev : evenements.split(QLatin1Char(' '))) {
        // Events are 100 ms apart, so each answer has its own instant and swapped rows would show
        // in MemeVerdict.
        maintenant += 100ms;
        const QChar genre = ev.at(0);
        QString nombre = ev.mid(1);
        // Cuts a trailing sign; a leading minus, as in "n-5", is part of the number and stays.
        if (nombre.endsWith(QLatin1Char('+')) || nombre.endsWith(QLatin1Char('-')))
            nombre.chop(1);
        const int valeur = nombre.toInt();
        if (genre == QLatin1Char('a')) {
            // The display is gone at the end of this block, so the answers that follow are judged
            // without it.
            const ContenuAffichage c = Affichage(lesAffichages.value(prochain++));
            noter(v.NouvelAffichage(c, decalee, maintenant));
        } else if (genre == QLatin1Char('t')) {
            noter(v.Terminer());
        } else if (genre == QLatin1Char('c')) {
            v.Commencer();
            // The dropped display hands back no record, so the test has to forget its verdicts and
            // counts by itself.
            verdicts.clear();
            compte = {};
            reponses = 0;
        } else {
            Reponse r = Nom(valeur, maintenant);
            r.genre = genre == QLatin1Char('n')   ? Reponse::Genre::nom
                      : genre == QLatin1Char('h') ? Reponse::Genre::hauteur
                      : genre == QLatin1Char('s') ? Reponse::Genre::sonnant
                                                  : Reponse::Genre::sansNom;
            // Read from the event, since nombre has already lost its sign.
            r.alteration = ev.endsWith(QLatin1Char('+'))   ? 1
                           : ev.endsWith(QLatin1Char('-')) ? -1
                                                           : 0;
            r.entree = EntreeReponse::midi;
            // Asked before the answer goes in: a verdict must come back exactly when a run is
            // under way.
            const bool enCours = v.EnCours();
            const auto verdict = v.Repondre(r, octaveIgnoree);
            QCOMPARE(verdict.has_value(), enCours);
            if (verdict) {
                verdicts.push_back(*verdict);
                ++reponses;
            }
        }
        if (QTest::currentTestFailed())
            return;
    }
    QCOMPARE(obtenus.join(QStringLiteral("; ")), releves);
    QVERIFY(!v.EnCours());

    // The counts of the run are those of its records, and every answer is in them once.
    const Score s = v.Bilan();
    // Bilan is read after Terminer, so the counts have to outlive the run.
    QCOMPARE(s.justes, compte.justes);
    QCOMPARE(s.fausses, compte.fausses);
    QCOMPARE(s.manquees, compte.manquees);
    QCOMPARE(s.extras, compte.extras);
    QCOMPARE(s.justes + s.fausses + s.extras, reponses);
}

void TestVerificateur::releveComplet()
{
    // Every field of the rows, for a display answered in part, an extra and a missed note.
    Verificateur v;
    v.Commencer();
    // The notes are entries 0, 2 and 3; the rest at 1 is never expected.
    const ContenuAffichage c = Affichage(QStringLiteral("1n28 1s 1n30 2n32"));
    QVERIFY(v.NouvelAffichage(c, false, T0).lignes.empty());

    Reponse sol = Nom(4, T0 + 400ms);
    sol.entree = EntreeReponse::boutons;
    const auto v1 = v.Repondre(sol, false);
    QVERIFY(v1);
    QCOMPARE(v1->issue, IssueReponse::fausse);
    QCOMPARE(v1->indice, 0);
    QCOMPARE(v1->attendue, std::optional<NumeroNote>(28));
    QCOMPARE(v1->reponse->valeur, qint16(4));
    QCOMPARE(v1->reponse->entree, EntreeReponse::boutons);
    QCOMPARE(v1->tempsMs, 400);
    QCOMPARE(v1->affichage, 1);

    // A display of rests closes the one before as any other does: the two notes left unanswered
    // become M2 and M3.
    const ReleveAffichage &r = v.NouvelAffichage(Affichage(QStringLiteral("1p")), false, T0 + 1s);
    QCOMPARE(r.affichage, 1);
    QVERIFY(r.apparition == T0);
    QCOMPARE(Texte(r), QStringLiteral("1: F0 M2 M3"));
    const Verdict &manquee = r.lignes[1];
    QCOMPARE(manquee.attendue, std::optional<NumeroNote>(30));
    QVERIFY(!manquee.reponse);
    // No answer, so no time: a missed row holds 0, and its empty reponse tells it from an answer
    // given at once.
    QCOMPARE(manquee.tempsMs, 0);
    QCOMPARE(manquee.affichage, 1);

    const auto extra = v.Repondre(Nom(0, T0 + 1500ms), false);
    // This display has no note, so the answer is an extra: no entry, hence -1, and no expected
    // note. It is still timed, 1500 - 1000 = 500 ms from the appearance.
    QCOMPARE(extra->issue, IssueReponse::extra);
    QCOMPARE(extra->indice, -1);
    QVERIFY(!extra->attendue);
    QCOMPARE(extra->tempsMs, 500);
    QCOMPARE(extra->affichage, 2);
    const ReleveAffichage &fin = v.Terminer();
    QCOMPARE(Texte(fin), QStringLiteral("2: E"));
    // A record keeps the instant its display appeared, not the one at which it was closed.
    QVERIFY(fin.apparition == T0 + 1s);
    QVERIFY(v.Terminer().lignes.empty()); // a second "Stopper" has nothing left to close
}

void TestVerificateur::sonLuCommeSaNote_data()
{
    // The clef travels as a bool: true for the bass clef, false for the treble.
    QTest::addColumn<bool>("fa");
    QTest::addColumn<QString>("affichage");
    QTest::addColumn<int>("midi");
    QTest::addColumn<bool>("juste");
    QTest::addColumn<QString>("lue");
    QTest::addColumn<QString>("attendue");

    QTest::newRow("F♯ played for Sol♭: right, read as Sol♭")
            << false << "1n32-" << 66 << true << "Sol♭4"
            << "Sol♭4";
    // A note number is a written position, and its sound depends on the clef: 38 is Fa5 in treble
    // clef but Fa3 here.
    QTest::newRow("bass clef: Fa♯3 played") << true << "1n38+" << 54 << true << "Fa♯3"
                                            << "Fa♯3";
    // 78 is 66 + 12, still the sharp that was written, so it is read as Fa♯ in its own octave; the
    // answer is wrong for the octave alone.
    QTest::newRow("an octave off: the note's spelling in the octave played")
            << false << "1n31+" << 78 << false << "Fa♯5"
            << "Fa♯4";
    // 68 is not the Si♭4 expected, 70, in any octave, so the written flat has no say in its name.
    QTest::newRow("a wrong black key keeps its own name")
            << false << "1n34-" << 68 << false << "Sol♯4"
            << "Si♭4";
    QTest::newRow("a wrong white key, its natural name") << true << "1n38+" << 53 << false << "Fa3"
                                                         << "Fa♯3";
}

void TestVerificateur::sonLuCommeSaNote()
{
    QFETCH(bool, fa);
    const TypeDeCle cle = fa ? TypeDeCle::fa : TypeDeCle::sol;
    QFETCH(QString, affichage);
    QFETCH(int, midi);
    QFETCH(bool, juste);
    QFETCH(QString, lue);
    QFETCH(QString, attendue);

    Verificateur v;
    // The run must know the clef, since the sound of a written note cannot be worked out without
    // it.
    v.Commencer(cle);
    v.NouvelAffichage(Affichage(affichage), false, T0);
    const auto verdict = v.Repondre(ReponseDeMidi(midi, EntreeReponse::midi, T0 + 1s), false);
    // Both optionals are read below, so their presence is checked first.
    QVERIFY(verdict && verdict->reponse && verdict->attendue);
    QCOMPARE(verdict->issue, juste ? IssueReponse::juste : IssueReponse::fausse);
    // Reads the answer back out of the verdict, not the one sent in: the verdict carries the
    // spelling fitted to the note.
    QCOMPARE(TexteDeReponse(*verdict->reponse, cle), lue);
    QCOMPARE(TexteSonnant(cle, *verdict->attendue, verdict->alterationAttendue), attendue);
}

void TestVerificateur::attenteTerminee()
{
    Verificateur v;
    v.Commencer();
    QVERIFY(!v.AttenteTerminee()); // no display yet
    // Three entries but two notes: the rest between them asks for no answer.
    v.NouvelAffichage(Affichage(QStringLiteral("1n28 1s 1n30")), false, T0);
    QVERIFY(!v.AttenteTerminee());
    v.Repondre(Nom(0), false);
    QVERIFY(!v.AttenteTerminee());
    v.Repondre(Nom(6), false); // a wrong answer answers all the same
    QVERIFY(v.AttenteTerminee());
    v.Repondre(Nom(2), false);
    QVERIFY(v.AttenteTerminee());

    // A display without notes waits its interval, answers or not.
    v.NouvelAffichage(Affichage(QStringLiteral("1s 1p")), false, T0 + 1s);
    // With no note to name, answers cannot end the wait, so it stays false even after the extra
    // below.
    QVERIFY(!v.AttenteTerminee());
    v.Repondre(Nom(0), false);
    QVERIFY(!v.AttenteTerminee());

    // In offset reading only the first bar is waited for.
    v.NouvelAffichage(Affichage(QStringLiteral("1n28 2n30")), true, T0 + 2s);
    // One answer is enough here, as the note of bar 2 is not expected.
    v.Repondre(Nom(0), false);
    QVERIFY(v.AttenteTerminee());
    v.Terminer();
    QVERIFY(!v.AttenteTerminee());
}

void TestVerificateur::horsParcours()
{
    // Before "Lancer" and after "Stopper", keys and displays change nothing.
    Verificateur v;
    // The checker has been built but Commencer not called, so the display below must not open and
    // the answers get no verdict.
    const ContenuAffichage c = Affichage(QStringLiteral("1n28"));
    QVERIFY(!v.Repondre(Nom(0, T0), false));
    QVERIFY(v.NouvelAffichage(c, false, T0).lignes.empty());
    QVERIFY(!v.AttenteTerminee());
    QVERIFY(!v.Repondre(Nom(0, T0), false));
    QVERIFY(v.Terminer().lignes.empty());
    const Score s = v.Bilan();
    QCOMPARE(s.justes + s.fausses + s.manquees + s.extras, 0);
    // -1 stands for no time at all, since 0 is a median that answers can really give.
    QCOMPARE(s.medianeMs, -1);
}

void TestVerificateur::tempsDeReponse_data()
{
    // Events: "a<ms>" a display of three notes appears, "r<ms>" an answer stamped then; every
    // display opens with three notes, so a fourth answer is an extra.
    QTest::addColumn<QString>("evenements");
    QTest::addColumn<QString>("temps"); // of each answer
    QTest::addColumn<int>("mediane");   // of the answers given to a note

    // 500 - 0, 1200 - 500 and 1300 - 1200; sorted, 100, 500 and 700 have 500 in the middle.
    QTest::newRow("from the appearance, then from the previous answer") << "a0 r500 r1200 r1300"
                                                                        << "500 700 100" << 500;
    QTest::newRow("even count: the middle two's mean") << "a0 r500 r1200"
                                                       << "500 700" << 600;
    // The 9000 ms answer is the fourth for three notes. Counted in, it would leave 100 as the
    // median too, but by the mean of the middle two.
    QTest::newRow("an extra is timed, but not in the median") << "a0 r100 r200 r300 r9300"
                                                              << "100 100 100 9000" << 100;
    // An early stamp does not move the start back: the next answer counts from the appearance,
    // 1500 - 1000 = 500.
    QTest::newRow("stamped before the appearance counts 0") << "a1000 r900 r1500"
                                                            << "0 500" << 250;
    QTest::newRow("an answer of the display before is no start") << "a0 r900 a1000 r1300"
                                                                 << "900 300" << 600;
    // The second answer gives 0 and the start stays at 800, so the third takes 1000 - 800 = 200.
    // Sorted, 0, 200 and 800 give 200.
    QTest::newRow("stamped before the previous answer: 0, the start stays") << "a0 r800 r500 r1000"
                                                                            << "800 0 200" << 200;
    // The answer before any display is an extra, so its 0 stays out; counted in, the median would
    // be 250.
    QTest::newRow("before any display: 0, not in the median") << "r500 a1000 r1500"
                                                              << "0 500" << 500;
    // The verdict keeps the full 70000 ms; the limit applies to the median alone.
    QTest::newRow("a minute or more counts as a minute in the median") << "a0 r70000"
                                                                       << "70000" << 60000;
}

void TestVerificateur::tempsDeReponse()
{
    QFETCH(QString, evenements);
    QFETCH(QString, temps);
    QFETCH(int, mediane);

    const ContenuAffichage trois = Affichage(QStringLiteral("1n28 1n30 1n32"));
    Verificateur v;
    v.Commencer();
    QStringList obtenus;
    for (const QString &ev : evenements.split(QLatin1Char(' '))) {
        // The numbers are offsets from T0 and not gaps between events, which lets a row stamp an
        // answer before the event it follows.
        const Instant instant = T0 + std::chrono::milliseconds(ev.mid(1).toInt());
        // The name given is Do throughout, right or wrong as it falls: the times do not depend on
        // it. A run is under way, so a verdict is there to be read.
        if (ev.startsWith(QLatin1Char('a')))
            v.NouvelAffichage(trois, false, instant);
        else
            obtenus << QString::number(v.Repondre(Nom(0, instant), false)->tempsMs);
    }
    QCOMPARE(obtenus.join(QLatin1Char(' ')), temps);
    QCOMPARE(v.Bilan().medianeMs, mediane);
}

void TestVerificateur::medianeSurUnLongParcours()
{
    // Thousands of times spread over every second of the minute and beyond, against a sort.
    for (const int nb : {1, 2, 999, 2000}) {
        // Seeded with the count, so the same times come back on each run and a failure can be
        // repeated.
        QRandomGenerator alea{quint32(nb)};
        Verificateur v;
        v.Commencer();
        const ContenuAffichage une = Affichage(QStringLiteral("1n28"));
        std::vector<int> reference;
        Instant instant = T0;
        for (int i = 0; i < nb; ++i) {
            v.NouvelAffichage(une, false, instant);
            // One time in fifty is drawn up to 75 s, the others under 3 s, so the limit of a
            // minute is crossed as well.
            const int ms = alea.bounded(i % 50 ? 3000 : 75000);
            // The answer's instant is also the next display's appearance, so each time measured is
            // exactly the one drawn.
            instant += std::chrono::milliseconds(ms);
            QCOMPARE(v.Repondre(Nom(0, instant), false)->tempsMs, ms);
            reference.push_back(std::min(ms, 60000));
        }
        std::sort(reference.begin(), reference.end());
        // For 2000 times the middle two are places 999 and 1000; for an odd count both halves are
        // the same element.
        const int haut = reference[nb / 2];
        const int bas = nb % 2 ? haut : reference[nb / 2 - 1];
        // The added 1 rounds a half upwards: 500 and 701 give 1202 / 2 = 601.
        QCOMPARE(v.Bilan().medianeMs, (bas + haut + 1) / 2);
        QCOMPARE(v.Bilan().justes, nb);
    }
}

void TestVerificateur::texteDuScore_data()
{
    QTest::addColumn<int>("justes");
    QTest::addColumn<int>("fausses");
    QTest::addColumn<int>("manquees");
    QTest::addColumn<int>("extras");
    QTest::addColumn<int>("mediane");
    QTest::addColumn<bool>("arrete");
    QTest::addColumn<QString>("texte");

    // The literals hold a middle dot and no-break spaces, outside ASCII, so they are decoded as
    // UTF-8.
    const auto t = [](const char *texte) {
        return QString::fromUtf8(texte);
    };
    // A median of -1 drops the time from the text, where 0 is written out as 0,00.
    QTest::newRow("before any answer: no time")
            << 0 << 0 << 0 << 0 << -1 << false << t("Justes 0 · Fausses 0 · Manquées 0");
    QTest::newRow("running") << 17 << 2 << 1 << 0 << 840 << false
                             << t("Justes 17 · Fausses 2 · Manquées 1 · 0,84\u00a0s");
    // The text has no count for extras: 1 wrong and 1 extra are shown as 2.
    QTest::newRow("extras among the wrong answers")
            << 17 << 1 << 1 << 1 << 840 << false
            << t("Justes 17 · Fausses 2 · Manquées 1 · 0,84\u00a0s");
    QTest::newRow("stopped: the accuracy")
            << 17 << 2 << 1 << 0 << 840 << true
            << t("Justes 17 · Fausses 2 · Manquées 1 · 0,84\u00a0s · 85\u00a0%");
    // Extras weigh like wrong answers: 17 / (17 + 0 + 1 + 2) = 85 %.
    QTest::newRow("stopped: extras lower the accuracy")
            << 17 << 0 << 1 << 2 << 840 << true
            << t("Justes 17 · Fausses 2 · Manquées 1 · 0,84\u00a0s · 85\u00a0%");
    // 2 / 3 is 66.7 %, cut to 66, so 100 % is kept for a run without a fault.
    QTest::newRow("accuracy rounded down")
            << 2 << 1 << 0 << 0 << 1234 << true
            << t("Justes 2 · Fausses 1 · Manquées 0 · 1,23\u00a0s · 66\u00a0%");
    QTest::newRow("every note right")
            << 5 << 0 << 0 << 0 << 2000 << true
            << t("Justes 5 · Fausses 0 · Manquées 0 · 2,00\u00a0s · 100\u00a0%");
    QTest::newRow("stopped, every note missed")
            << 0 << 0 << 3 << 0 << -1 << true << t("Justes 0 · Fausses 0 · Manquées 3 · 0\u00a0%");
    // Nothing asked and nothing answered would divide by zero, so the percentage is left out;
    // three missed notes, in the row above, do give 0 %.
    QTest::newRow("stopped with nothing asked: no accuracy")
            << 0 << 0 << 0 << 0 << -1 << true << t("Justes 0 · Fausses 0 · Manquées 0");
    // The time is rounded and not cut: 845 ms becomes 0,85.
    QTest::newRow("time rounded to the hundredth")
            << 1 << 0 << 0 << 0 << 845 << false
            << t("Justes 1 · Fausses 0 · Manquées 0 · 0,85\u00a0s");
    QTest::newRow("time of nought") << 1 << 0 << 0 << 0 << 0 << false
                                    << t("Justes 1 · Fausses 0 · Manquées 0 · 0,00\u00a0s");
    QTest::newRow("a minute") << 0 << 1 << 0 << 0 << 60000 << false
                              << t("Justes 0 · Fausses 1 · Manquées 0 · 60,00\u00a0s");
}

void TestVerificateur::texteDuScore()
{
    QFETCH(int, justes);
    QFETCH(int, fausses);
    QFETCH(int, manquees);
    QFETCH(int, extras);
    QFETCH(int, mediane);
    QFETCH(bool, arrete);
    QFETCH(QString, texte);
    // The braces fill Score by position, so this line follows the order in which its fields are
    // declared.
    QCOMPARE(TexteDuScore({justes, fausses, manquees, extras, mediane}, arrete), texte);
}

void TestVerificateur::aucuneAllocationEnCoursDeParcours()
{
    // Full displays of 64 notes, answered in part, in full, and beyond with 64 extras each.
    const ContenuAffichage plein = Affichage(Affichage(4, 16));
    Verificateur v;
    v.Commencer();
    // Counting starts after Commencer, so what the checker sets aside beforehand is not held
    // against it.
    allocations = 0;
    compterAllocations = true;
    Instant instant = T0;
    int reponses = 0;
    for (int affichage = 0; affichage < 300; ++affichage) {
        // Odd rounds use offset reading, with 16 notes expected instead of 64.
        v.NouvelAffichage(plein, affichage % 2, instant);
        // From 0 to 128 answers, a cycle that 300 displays go through twice and more; at 128 in
        // full reading, 64 are extras.
        for (int i = 0; i < affichage % 129; ++i) {
            instant += 7ms;
            Reponse r = Nom(i % 7, instant);
            // Every third answer is a played sound, from 48 to 87, so that judging by sound is
            // measured along with names.
            if (i % 3 == 0)
                r = ReponseDeMidi(48 + i % 40, EntreeReponse::midi, instant);
            reponses += v.Repondre(r, i % 2).has_value();
        }
        // The results are not needed: the two calls are here so that their allocations would be
        // counted too.
        v.AttenteTerminee();
        v.Bilan();
        instant += 1s;
    }
    v.Terminer();
    // Switched off before the comparison, because QtTest may allocate for its own needs.
    compterAllocations = false;
    QCOMPARE(allocations.load(), 0L);
    const Score s = v.Bilan();
    // Shows that the loop did real work: a checker that ignored the answers would allocate nothing
    // either.
    QCOMPARE(s.justes + s.fausses + s.extras, reponses);
}

// Nothing is painted here, and QRect belongs to QtCore, so an application object without a GUI is
// enough.
QTEST_GUILESS_MAIN(TestVerificateur)
#include "tst_verificateur.moc"
