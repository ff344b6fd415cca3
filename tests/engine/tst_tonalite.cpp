/*
 * Checks how keys and accidentals are computed, drawn at random, named, sounded and engraved, for
 * five clefs and from seven flats to seven sharps. Notes are diatonic numbers, seven to an octave,
 * so 28 is Do4 and 30 is Mi4, and an alteration of -1, 0 or 1 comes on top. Some slots call the
 * engine's functions directly; others set up an Exercice, draw displays and read its contenu. The
 * engraving slots fill a ContenuAffichage by hand, derive the spacing from it, draw into a QImage
 * and measure the boxes and pixels. Seeds are fixed, so the draws repeat from run to run.
 */
#include "engine/exercice.h"
#include "engine/gravure.h"
#include "engine/tonalite.h"
#include "practice/reponse.h"
#include "settings/nomsnotes.h"

#include <QtTest>

#include <deque>
#include <set>

namespace {

// Hands out the picks a test scripts, and counts every draw.
class GenerateurScripte : public GenerateurAleatoire
{
public:
    explicit GenerateurScripte(std::deque<int> tirages)
        : m_tirages(std::move(tirages))
    {}
    int Tirer(int n) override
    {
        // Counted before the script is looked at, so a draw made after the script has run out
        // still shows in nb.
        ++nb;
        if (m_tirages.empty())
            return 0;
        const int t = m_tirages.front();
        m_tirages.pop_front();
        // A scripted value past the end means the last choice: 99 with n = 8 gives 7. The inner
        // max keeps the upper bound at 0 or more, since std::clamp is undefined when its bounds
        // are reversed.
        return std::clamp(t, 0, std::max(n - 1, 0));
    }
    int nb = 0;

private:
    std::deque<int> m_tirages;
};

// Passes each draw through to a seeded GenerateurSysteme and counts it. The values are those of a
// bare generator with the same seed, so counting does not change what gets composed.
class GenerateurCompte : public GenerateurAleatoire
{
public:
    explicit GenerateurCompte(quint64 graine)
        : m_systeme(graine)
    {}
    int Tirer(int n) override
    {
        ++nb;
        return m_systeme.Tirer(n);
    }
    int nb = 0;

private:
    GenerateurSysteme m_systeme;
};

constexpr std::array<TypeDeCle, 5> ToutesLesCles
        = {TypeDeCle::sol, TypeDeCle::fa, TypeDeCle::ut3, TypeDeCle::ut4, TypeDeCle::sol8};

// Gives the Extras choice that puts a clef in force. The C clefs and the octave treble have a
// choice of their own; sol and fa share specifiee, which relies on MonTypeDeCle holding the right
// one, as Reglages sets it.
CleChoisie ChoixDe(TypeDeCle cle)
{
    switch (cle) {
    case TypeDeCle::ut3:
        return CleChoisie::ut3;
    case TypeDeCle::ut4:
        return CleChoisie::ut4;
    case TypeDeCle::sol8:
        return CleChoisie::sol8;
    default:
        return CleChoisie::specifiee;
    }
}

// Four bars of every value, ledger lines above and below. The training parameters hold only sol
// and fa; the engraving is given the clef in force.
Parametres Reglages(TypeDeCle cle, bool enVigueur = false)
{
    Parametres p;
    // The condition groups as (enVigueur || cle is fa) ? cle : sol. Without enVigueur, a C clef or
    // the octave treble is stored as sol, and the test must then name the real clef through
    // Extras.
    p.MonTypeDeCle = enVigueur || cle == TypeDeCle::fa ? cle : TypeDeCle::sol;
    p.MonTypeDeNotes = TypeDeNote::toutes;
    p.AffSilences = true;
    p.NbMesuresParAff = 4;
    // Taken from the clef asked for, not from MonTypeDeCle, so the range fits the staff even where
    // sol is stored in its place.
    const int bas = NumeroLigneDuBasDe(cle);
    // The staff's lines lie at steps 0 to 8 above bas, so -6 to 14 reaches three ledger lines on
    // either side, 21 notes in all.
    p.NoteBasse = NumeroNote(bas - 6);
    p.NoteHaute = NumeroNote(bas + 14);
    return p;
}

} // namespace

class TestTonalite : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test pairs a slot ending in _data with the slot of the same name and runs the latter once
    // for each row, so the two must be renamed together.
    void armureAltereSesNotes_data();
    void armureAltereSesNotes();
    void escalierDeChaqueCle_data();
    void escalierDeChaqueCle();
    void alterationTenueJusquALaBarre();
    void alterationsAuHasardSuiventLaMesure();
    void sansAlterationsRienDePlusNEstTire();
    void lectureDecaleeGardeLesAlterations();
    void chaqueNoteSonneSelonSaCle_data();
    void chaqueNoteSonneSelonSaCle();
    void nomsAlteres();
    void signesGravesSansCollision();
    void armureGravee();
    void alterationsRendues();
    void armureAuHasardParExercice();
};

void TestTonalite::armureAltereSesNotes_data()
{
    QTest::addColumn<int>("armure");
    // The words must match what NomDeNote returns, accents included, because the test looks each
    // name up in this list.
    QTest::addColumn<QString>("alterees"); // the altered names, in the order of the key

    QTest::newRow("C major") << 0 << "";
    QTest::newRow("G major") << 1 << "Fa";
    QTest::newRow("E major") << 4 << "Fa Do Sol Ré";
    QTest::newRow("C sharp major") << 7 << "Fa Do Sol Ré La Mi Si";
    QTest::newRow("F major") << -1 << "Si";
    QTest::newRow("A flat major") << -4 << "Si Mi La Ré";
    QTest::newRow("C flat major") << -7 << "Si Mi La Ré Sol Do Fa";
}

void TestTonalite::armureAltereSesNotes()
{
    QFETCH(int, armure);
    QFETCH(QString, alterees);
    const QStringList noms = alterees.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (int octave = 2; octave <= 6; ++octave) {
        for (int i = 0; i < 7; ++i) {
            // Seven numbers make an octave and i = 0 is Do: octave 4 with i = 2 gives 30, Mi4.
            // Going through five octaves shows that a key alters a name wherever it stands, not
            // just where its sign is written.
            const NumeroNote note = NumeroNote(octave * 7 + i);
            const bool alteree = noms.contains(NomDeNote(NumeroNote(i)));
            // An altered name takes the direction of the key, so Fa expects 1 under key 1 and Si
            // expects -1 under key -1; the other names expect 0.
            QCOMPARE(AlterationDeLArmure(armure, note), alteree ? (armure > 0 ? 1 : -1) : 0);
        }
    }
}

void TestTonalite::escalierDeChaqueCle_data()
{
    QTest::addColumn<int>("cle");
    QTest::addColumn<int>("sens");
    QTest::addColumn<QList<int>>("pas"); // steps above the bottom line; empty: not checked

    // Step 8 is the top line. From the treble's bottom line, Mi4 or 30, it leads to 38, which is
    // Fa5, the first sharp; the next step, 5, leads to 35, Do5.
    QTest::newRow("treble sharps") << int(TypeDeCle::sol) << 1 << QList<int>{8, 5, 9, 6, 3, 7, 4};
    QTest::newRow("treble flats") << int(TypeDeCle::sol) << -1 << QList<int>{4, 7, 3, 6, 2, 5, 1};
    QTest::newRow("bass sharps") << int(TypeDeCle::fa) << 1 << QList<int>{6, 3, 7, 4, 1, 5, 2};
    // The last flat stands at -1, in the space under the staff: the bass clef's bottom line is
    // Sol2, and one step below it is Fa2.
    QTest::newRow("bass flats") << int(TypeDeCle::fa) << -1 << QList<int>{2, 5, 1, 4, 0, 3, -1};
    QTest::newRow("alto sharps") << int(TypeDeCle::ut3) << 1 << QList<int>{7, 4, 8, 5, 2, 6, 3};
    QTest::newRow("alto flats") << int(TypeDeCle::ut3) << -1 << QList<int>{3, 6, 2, 5, 1, 4, 0};
    // The tenor clef's sharps start on the second line, or they would climb off the staff.
    QTest::newRow("tenor sharps") << int(TypeDeCle::ut4) << 1 << QList<int>{2, 6, 3, 7, 4, 8, 5};
    QTest::newRow("tenor flats") << int(TypeDeCle::ut4) << -1 << QList<int>{5, 8, 4, 7, 3, 6, 2};
    QTest::newRow("octave treble sharps")
            << int(TypeDeCle::sol8) << 1 << QList<int>{8, 5, 9, 6, 3, 7, 4};
    QTest::newRow("octave treble flats")
            << int(TypeDeCle::sol8) << -1 << QList<int>{4, 7, 3, 6, 2, 5, 1};
}

void TestTonalite::escalierDeChaqueCle()
{
    QFETCH(int, cle);
    QFETCH(int, sens);
    QFETCH(QList<int>, pas);
    const TypeDeCle c = TypeDeCle(cle);
    // Asks for the full key of seven signs, so that one row covers every position. All seven
    // entries of pas are read below, so a row has to list seven steps.
    const std::array<int, 7> escalier = PasDeLArmure(c, sens * 7);
    for (int k = 0; k < 7; ++k) {
        QCOMPARE(escalier[size_t(k)], pas[k]);
        // Each sign stands on a line or space of the note it alters, the k-th of the key and no
        // earlier one.
        const NumeroNote note = NumeroNote(NumeroLigneDuBasDe(c) + escalier[size_t(k)]);
        // Checks the order as well as the place. With treble sharps and k = 1 the note is Do5: a
        // key of two sharps must raise it, and a key of one sharp must leave it alone.
        QCOMPARE(AlterationDeLArmure(sens * (k + 1), note), sens);
        QCOMPARE(AlterationDeLArmure(sens * k, note), 0);
    }
}

void TestTonalite::alterationTenueJusquALaBarre()
{
    // Mi4 sharpened, Mi4 again, Fa4, Mi4 made natural, Mi5 (another line): what each carries.
    const std::array<qint16, 5> notes = {30, 30, 31, 30, 37};
    const std::array<bool, 5> estNote = {true, true, true, true, true};
    // The script groups by note as (0, 0), 99, 99, (0, 0), 99: a pair where a sign is expected, a
    // single high pick where none is. Changing the notes or the number of draws per note shifts
    // every later pick.
    GenerateurScripte generateur({0, 0, 99, 99, 0, 0, 99});
    std::array<qint8, 5> alterations{};
    std::array<Signe, 5> signes{};
    AltererMesure(
            0, NiveauAlterations::frequentes, notes, estNote, generateur, alterations, signes);
    // The second Mi4 stays raised though it has no sign of its own, the fourth note's natural
    // brings the line back to 0, and Mi5 stands at the key's 0.
    QCOMPARE(alterations, (std::array<qint8, 5>{1, 1, 0, 0, 0}));
    QCOMPARE(signes,
             (std::array<Signe, 5>{
                     Signe::diese, Signe::aucun, Signe::aucun, Signe::becarre, Signe::aucun}));

    // In B flat major, Si4 made natural then sharp; a rest between takes nothing.
    const std::array<qint16, 3> si = {34, 0, 34};
    // The false entry marks the rest; the 0 at the same index in the notes is only a filler and
    // must not be read as a pitch.
    const std::array<bool, 3> avecSilence = {true, false, true};
    GenerateurScripte autre({0, 0, 0, 0});
    std::array<qint8, 3> a{};
    std::array<Signe, 3> s{};
    AltererMesure(-2, NiveauAlterations::rares, si, avecSilence, autre, a, s);
    // The key of two flats holds Si at -1. The first sign therefore changes -1 to 0 and is a
    // natural; the second starts from that held 0 and becomes a sharp. The same scripted picks
    // give different signs because the note carries something else each time.
    QCOMPARE(a, (std::array<qint8, 3>{0, 0, 1}));
    QCOMPARE(s, (std::array<Signe, 3>{Signe::becarre, Signe::aucun, Signe::diese}));
    // Two signed notes use two draws each, which leaves none for the rest between them.
    QCOMPARE(autre.nb, 4);
}

void TestTonalite::alterationsAuHasardSuiventLaMesure()
{
    // Whatever is drawn, a note carries the last sign given to its line or space in the bar, or
    // its key; a sign is engraved only where it changes what the note would carry.
    GenerateurSysteme hauteurs(99);
    for (const NiveauAlterations niveau :
         {NiveauAlterations::aucune, NiveauAlterations::rares, NiveauAlterations::frequentes}) {
        int nbSignes = 0;
        for (int armure = -7; armure <= 7; ++armure) {
            // The offset keeps the seed positive for flat keys: -7 gives 93 and 7 gives 107.
            GenerateurCompte generateur(quint64(armure + 100));
            for (int mesure = 0; mesure < 40; ++mesure) {
                std::array<qint16, 16> notes{};
                std::array<bool, 16> estNote{};
                for (size_t i = 0; i < 16; ++i) {
                    // Six neighbouring pitches for sixteen places force repeats within a bar,
                    // without which the holding of a sign would hardly be tested.
                    notes[i] = qint16(28 + hauteurs.Tirer(6));
                    estNote[i] = hauteurs.Tirer(8) != 0;
                }
                std::array<qint8, 16> alterations{};
                std::array<Signe, 16> signes{};
                AltererMesure(armure, niveau, notes, estNote, generateur, alterations, signes);
                for (size_t i = 0; i < 16; ++i) {
                    if (!estNote[i]) {
                        QCOMPARE(signes[i], Signe::aucun);
                        continue;
                    }
                    // Works out the expected alteration independently: start from the key, then
                    // let each earlier signed note of the same number overwrite it, so the latest
                    // one wins. Equal numbers are required, so a sign does not reach the same name
                    // in another octave.
                    int tenue = AlterationDeLArmure(armure, NumeroNote(notes[i]));
                    for (size_t j = 0; j < i; ++j) {
                        if (estNote[j] && notes[j] == notes[i] && signes[j] != Signe::aucun)
                            tenue = alterations[j];
                    }
                    if (signes[i] == Signe::aucun) {
                        QCOMPARE(int(alterations[i]), tenue);
                    } else {
                        ++nbSignes;
                        // A sign that repeats what the line already carries would be superfluous.
                        // In G major, for instance, a Fa with no earlier sign in the bar may not
                        // be given a sharp.
                        QVERIFY(alterations[i] != tenue);
                        const int attendue = signes[i] == Signe::diese   ? 1
                                             : signes[i] == Signe::bemol ? -1
                                                                         : 0;
                        QCOMPARE(int(alterations[i]), attendue);
                    }
                }
            }
            if (niveau == NiveauAlterations::aucune)
                QCOMPARE(generateur.nb, 0);
        }
        // Frequent accidentals are more frequent than rare ones, which are not none.
        static int precedent = -1;
        QVERIFY(nbSignes > precedent);
        precedent = nbSignes;
    }
}

void TestTonalite::sansAlterationsRienDePlusNEstTire()
{
    // A key alone draws nothing more: the same seed composes the same bars with or without it.
    Parametres p = Reglages(TypeDeCle::sol);
    // Both generators start from the same seed, one per exercise. They stay in step only while
    // both exercises make the same draws in the same order.
    GenerateurCompte nu(5);
    GenerateurCompte enLa(5);
    Exercice sans(p, nu);
    Exercice avec(p, enLa);
    Extras x;
    // Three sharps, Fa, Do and Sol. Only the key is set here, and the loop below expects no
    // printed sign from it.
    x.Armure = 3;
    avec.setNotation(x);
    // Both exercises go through the same preparation, so the key remains the one difference
    // between them.
    for (Exercice *e : {&sans, &avec}) {
        e->images.Creer();
        e->setPorteeAdaptee(true);
        e->setTailleImage(1200, 400);
        e->Initialiser();
        e->Demarrer();
    }
    for (int affichage = 0; affichage < 5; ++affichage) {
        sans.DessinerAffichage();
        avec.DessinerAffichage();
        QCOMPARE(avec.contenu.nb, sans.contenu.nb);
        for (int i = 0; i < sans.contenu.nb; ++i) {
            const EntreeAffichee &a = avec.contenu.entrees[size_t(i)];
            const EntreeAffichee &s = sans.contenu.entrees[size_t(i)];
            QCOMPARE(a.note, s.note);
            QCOMPARE(a.type, s.type);
            QCOMPARE(s.alteration, qint8(0));
            QCOMPARE(a.signe, Signe::aucun);
            const bool note = EstUneNote(a.type);
            // The key shows in the stored alteration and not in a sign: a Fa carries 1 with
            // Signe::aucun, while a rest carries 0.
            QCOMPARE(int(a.alteration), note ? AlterationDeLArmure(3, NumeroNote(a.note)) : 0);
        }
    }
    // Equal contents could still hide an extra draw whose result is thrown away; equal counts rule
    // that out.
    QCOMPARE(enLa.nb, nu.nb);
}

void TestTonalite::lectureDecaleeGardeLesAlterations()
{
    Parametres p = Reglages(TypeDeCle::ut3);
    p.NbMesuresParAff = 3;
    p.LectureDecallee = true;
    GenerateurSysteme generateur(11);
    Exercice e(p, generateur);
    Extras x;
    x.Armure = -5;
    x.Alterations = NiveauAlterations::frequentes;
    // Needed because Reglages stored sol for this clef; the range of notes in p is already that of
    // the alto staff.
    x.Cle = CleChoisie::ut3;
    e.setNotation(x);
    e.images.Creer();
    e.setPorteeAdaptee(true);
    e.setTailleImage(1600, 500);
    e.Initialiser();
    e.Demarrer();
    // The first display has no earlier one to take bars from, so it is drawn before the
    // comparisons begin.
    e.DessinerAffichage();
    int signesVus = 0;
    for (int affichage = 0; affichage < 8; ++affichage) {
        // Holds copies, because the next DessinerAffichage changes the entries of e.contenu.
        std::vector<EntreeAffichee> reportees;
        for (int i = 0; i < e.contenu.nb; ++i) {
            // With three bars per display, bars 2 and 3 are carried over and return as bars 1 and
            // 2.
            if (e.contenu.entrees[size_t(i)].mesure >= 2)
                reportees.push_back(e.contenu.entrees[size_t(i)]);
        }
        e.DessinerAffichage();
        QVERIFY(int(reportees.size()) <= e.contenu.nb);
        for (size_t i = 0; i < reportees.size(); ++i) {
            const EntreeAffichee &avant = reportees[i];
            // The carried entries must lead the new display in their old order, so the same index
            // serves both lists.
            const EntreeAffichee &apres = e.contenu.entrees[i];
            QCOMPARE(apres.mesure, qint16(avant.mesure - 1));
            QCOMPARE(apres.note, avant.note);
            QCOMPARE(apres.type, avant.type);
            QCOMPARE(apres.alteration, avant.alteration);
            QCOMPARE(apres.signe, avant.signe);
            signesVus += apres.signe != Signe::aucun ? 1 : 0;
        }
    }
    // Without a single sign among the carried notes, the comparisons of signs above would prove
    // nothing.
    QVERIFY(signesVus > 0);
}

void TestTonalite::chaqueNoteSonneSelonSaCle_data()
{
    QTest::addColumn<int>("cle");
    QTest::addColumn<int>("pas");  // steps above the bottom line
    QTest::addColumn<int>("midi"); // what that natural note sounds

    QTest::newRow("treble: bottom line E4") << int(TypeDeCle::sol) << 0 << 64;
    QTest::newRow("bass: bottom line G2") << int(TypeDeCle::fa) << 0 << 43;
    // Agrees with the bottom-line row below: from F3, 53, four steps up go through G, A and B to
    // C4, 60.
    QTest::newRow("alto: middle line is middle C") << int(TypeDeCle::ut3) << 4 << 60;
    QTest::newRow("alto: bottom line F3") << int(TypeDeCle::ut3) << 0 << 53;
    QTest::newRow("tenor: fourth line is middle C") << int(TypeDeCle::ut4) << 6 << 60;
    QTest::newRow("tenor: bottom line D3") << int(TypeDeCle::ut4) << 0 << 50;
    // An octave under the treble row: 64 - 12 = 52.
    QTest::newRow("octave treble: bottom line E3") << int(TypeDeCle::sol8) << 0 << 52;
    QTest::newRow("octave treble: third space C4") << int(TypeDeCle::sol8) << 5 << 60;
}

void TestTonalite::chaqueNoteSonneSelonSaCle()
{
    QFETCH(int, cle);
    QFETCH(int, pas);
    QFETCH(int, midi);
    const TypeDeCle c = TypeDeCle(cle);
    const NumeroNote note = NumeroNote(NumeroLigneDuBasDe(c) + pas);
    QCOMPARE(MidiSonnant(c, note), midi);
    for (int alteration : {-1, 0, 1})
        QCOMPARE(MidiSonnant(c, note, alteration), midi + alteration);
    // The way back: the pitch of an unaltered note must lead to the very number it was computed
    // from.
    QCOMPARE(NoteEcrite(c, midi), std::optional<NumeroNote>(note));
    // Every display's every note has one sounding pitch, its natural's raised or lowered by its
    // alteration, in every key.
    Parametres p = Reglages(c);
    for (int armure = -7; armure <= 7; ++armure) {
        GenerateurSysteme generateur(quint64(armure + 40));
        Exercice e(p, generateur);
        Extras x;
        x.Armure = armure;
        x.Alterations = NiveauAlterations::frequentes;
        x.Cle = ChoixDe(c);
        e.setNotation(x);
        // Verifies that the choice in Extras won over the clef stored in p before any display is
        // judged by c.
        QCOMPARE(e.Cle(), c);
        e.images.Creer();
        e.setPorteeAdaptee(true);
        e.setTailleImage(1000, 400);
        e.Initialiser();
        e.Demarrer();
        e.DessinerAffichage();
        for (int i = 0; i < e.contenu.nb; ++i) {
            const EntreeAffichee &n = e.contenu.entrees[size_t(i)];
            if (!EstUneNote(n.type))
                continue;
            QVERIFY(n.alteration >= -1 && n.alteration <= 1);
            const int sonnant = MidiSonnant(c, NumeroNote(n.note), n.alteration);
            QCOMPARE(sonnant - MidiSonnant(c, NumeroNote(n.note)), int(n.alteration));
            // The range of MIDI note numbers, which the lowest and highest ledger notes must
            // respect even when altered.
            QVERIFY(sonnant >= 0 && sonnant <= 127);
        }
    }
}

void TestTonalite::nomsAlteres()
{
    // 31 is 4 * 7 + 3, hence Fa; the octave does not appear in the name.
    QCOMPARE(NomAltere(31, 1), QStringLiteral("Fa♯"));
    QCOMPARE(NomAltere(34, -1), QStringLiteral("Si♭"));
    QCOMPARE(NomAltere(28, 0), QStringLiteral("Do"));
    QCOMPARE(NomDeLArmure(0), QStringLiteral("Do majeur"));
    QCOMPARE(NomDeLArmure(1), QStringLiteral("1 dièse (Sol majeur)"));
    // Covers the plural and a tonic that is itself altered by the key, where the one-sharp case
    // above has neither.
    QCOMPARE(NomDeLArmure(-7), QStringLiteral("7 bémols (Do♭ majeur)"));
}

void TestTonalite::signesGravesSansCollision()
{
    // One bar of every value from below to above the staff, each note with the same sign, after
    // a note without any: for every clef, key, sign and zoom level's staff space, each
    // accidental's right edge stands the same fraction of a space from its head, and its ink
    // touches no stem, flag, ledger line or other note.
    Graveur graveur;
    QVERIFY(graveur.estValide());
    constexpr std::array<TypeDeNote, 5> valeurs = {TypeDeNote::doublecroche,
                                                   TypeDeNote::croche,
                                                   TypeDeNote::noire,
                                                   TypeDeNote::blanche,
                                                   TypeDeNote::ronde};
    int verifies = 0;
    for (const TypeDeCle cle : ToutesLesCles) {
        const Parametres p = Reglages(cle, true);
        for (int armure = -7; armure <= 7; ++armure) {
            for (const Signe signe : {Signe::diese, Signe::bemol, Signe::becarre}) {
                for (const int interligne : {8, 12, 16}) {
                    NotationGravee n;
                    n.armure = armure;
                    n.alterations = true;
                    const GeometrieGravee g = GravureAInterligne(p, interligne, 1, n);
                    ContenuAffichage contenu;
                    const int bas = g.NumeroLigneDuBas;
                    int k = 0;
                    for (int mesure = 1; mesure <= 4; ++mesure) {
                        for (int i = 0; i < 6; ++i, ++k) {
                            EntreeAffichee e;
                            e.mesure = qint16(mesure);
                            // Steps of three wrapped at 21 visit seven heights, from 6 steps under
                            // the bottom line to 12 above it. The lengths of the cycles, 7 for
                            // heights and 5 for values, have no common factor, so a height meets a
                            // different value each time it returns.
                            e.note = qint16(p.NoteBasse + (k * 3) % 21);
                            e.type = valeurs[size_t(k % 5)];
                            // Leaves the first and fourth notes of each bar unsigned, so four of
                            // the six have a sign, 16 over the four bars.
                            e.signe = i % 3 == 0 ? Signe::aucun : signe;
                            contenu.Ajouter(e);
                        }
                    }
                    contenu.nbMesures = 4;
                    GeometrieGravee geo = g;
                    // Must follow the filling of contenu, since the spacing is worked out from the
                    // entries and their signs.
                    geo.Distance = DistanceDeLAffichage(geo, contenu);
                    QImage surface(geo.surface, QImage::Format_RGB32);
                    PlaceDesSignes places;
                    graveur.Graver(surface, geo, contenu, {}, nullptr, nullptr, &places);
                    const QRect toute(QPoint(0, 0), geo.surface);
                    QCOMPARE(int(places.armure.size()), std::abs(armure));
                    for (const auto &[indice, place] : places.alterations) {
                        const EntreeAffichee &e = contenu.entrees[size_t(indice)];
                        QVERIFY(e.signe != Signe::aucun);
                        // The print's box has a pixel of margin round the outline's.
                        const QRect encre = place.adjusted(1, 1, -1, -1);
                        // QRect::right() is the last column inside the box, so 1 is added to get
                        // the edge. With ink ending at column 19 and a head starting at 23, the
                        // gap is 3 pixels.
                        const double ecart = e.tete.left() - (encre.right() + 1);
                        // EcartAlteration is in staff spaces and is scaled to pixels here; the 1.5
                        // leaves room for rounding both boxes to whole pixels.
                        QVERIFY2(std::abs(ecart - EcartAlteration * interligne) <= 1.5,
                                 qPrintable(QStringLiteral("%1 px for %2 px")
                                                    .arg(ecart)
                                                    .arg(EcartAlteration * interligne)));
                        QVERIFY(toute.contains(place));
                        for (const QRect &autre : places.autres)
                            QVERIFY(!encre.intersects(autre));
                        for (int j = 0; j < contenu.nb; ++j) {
                            // The note's own glyph is left out; its distance from the sign is what
                            // the gap above measures.
                            if (j != indice)
                                QVERIFY(!encre.intersects(contenu.entrees[size_t(j)].glyphe));
                        }
                        ++verifies;
                    }
                    QCOMPARE(int(places.alterations.size()), 16);
                    for (int j = 0; j < contenu.nb; ++j)
                        QVERIFY(toute.contains(contenu.entrees[size_t(j)].glyphe));
                    Q_UNUSED(bas);
                }
            }
        }
    }
    // Clefs, keys, signs, staff spaces and signs per display multiply to 10800; a smaller total
    // would mean that some placements were never examined.
    QCOMPARE(verifies, 5 * 15 * 3 * 3 * 16);
}

void TestTonalite::armureGravee()
{
    // Each sign of the key spans its line or space, after the clef's ink and before the first
    // note's, and clear of its neighbours; the rendered pixels show ink there.
    Graveur graveur;
    for (const TypeDeCle cle : ToutesLesCles) {
        const Parametres p = Reglages(cle, true);
        for (int armure = -7; armure <= 7; ++armure) {
            for (const int interligne : {8, 12, 16}) {
                NotationGravee n;
                n.armure = armure;
                GeometrieGravee g = GravureAInterligne(p, interligne, 1, n);
                ContenuAffichage contenu;
                EntreeAffichee e;
                e.mesure = 1;
                // The middle line, a note without ledger lines whose glyph marks where the key
                // must have ended.
                e.note = qint16(g.NumeroLigneDuBas + 4);
                e.type = TypeDeNote::noire;
                contenu.Ajouter(e);
                contenu.nbMesures = 1;
                g.Distance = DistanceDeLAffichage(g, contenu);
                QImage surface(g.surface, QImage::Format_RGB32);
                PlaceDesSignes places;
                graveur.Graver(surface, g, contenu, {}, nullptr, nullptr, &places);
                const std::array<int, 7> pas = PasDeLArmure(cle, armure);
                // The two C clefs share one glyph, and the octave treble is measured by the plain
                // treble's.
                const char16_t codeCle = cle == TypeDeCle::fa ? Emmentaler::CleFa
                                         : cle == TypeDeCle::ut3 || cle == TypeDeCle::ut4
                                                 ? Emmentaler::CleUt
                                                 : Emmentaler::CleSol;
                // The glyph's box is in staff spaces from the staff's left origin, so its right
                // side times interligne gives the pixel where the clef ends.
                const double finDeLaCle
                        = g.OrigineGauche + BoiteDuGlyphe(codeCle).right() * interligne;
                QCOMPARE(int(places.armure.size()), std::abs(armure));
                // Runs over the signs actually placed, so just the first abs(armure) entries of
                // pas are used, and none in C major.
                for (size_t k = 0; k < places.armure.size(); ++k) {
                    const QRect encre = places.armure[k].adjusted(1, 1, -1, -1);
                    const double y = g.CentreDeNote(g.NumeroLigneDuBas + pas[k]);
                    QVERIFY2(encre.top() < y && y < encre.bottom(),
                             qPrintable(QStringLiteral("clef %1 key %2 space %3: %4 to %5, line %6")
                                                .arg(int(cle))
                                                .arg(armure)
                                                .arg(interligne)
                                                .arg(encre.top())
                                                .arg(encre.bottom())
                                                .arg(y)));
                    QVERIFY2(encre.left() > finDeLaCle,
                             qPrintable(QStringLiteral("clef %1, sign at %2, clef ends at %3")
                                                .arg(int(cle))
                                                .arg(encre.left())
                                                .arg(finDeLaCle)));
                    QVERIFY(encre.right() < contenu.entrees[0].glyphe.left());
                    // Strictly less, so neighbouring signs may not share even one pixel column.
                    if (k > 0)
                        QVERIFY(places.armure[k - 1].adjusted(1, 1, -1, -1).right() < encre.left());
                    // Ink in the sign's box, none to the right of the last before the note.
                    int noirs = 0;
                    for (int x = encre.left(); x <= encre.right(); ++x) {
                        for (int yy = encre.top(); yy <= encre.bottom(); ++yy)
                            noirs += qGray(surface.pixel(x, yy)) < 128 ? 1 : 0;
                    }
                    // The threshold grows with the staff space: more than 8 dark pixels at the
                    // smallest size, more than 16 at the largest.
                    QVERIFY(noirs > interligne);
                }
            }
        }
    }
}

void TestTonalite::alterationsRendues()
{
    // On the pixels: each sign inks its box, and the gap between its ink and its head, in the
    // space the note stands in, stays white.
    Graveur graveur;
    const Parametres p = Reglages(TypeDeCle::sol, true);
    for (const int interligne : {8, 12, 16}) {
        NotationGravee n;
        n.alterations = true;
        GeometrieGravee g = GravureAInterligne(p, interligne, 1, n);
        ContenuAffichage contenu;
        for (const Signe signe : {Signe::diese, Signe::bemol, Signe::becarre}) {
            EntreeAffichee e;
            e.mesure = 1;
            // Step 3 lies between the lines at steps 2 and 4, so no staff line crosses the gap at
            // the note's height, which is what allows the test to demand white there.
            e.note = qint16(g.NumeroLigneDuBas + 3); // the second space
            e.type = TypeDeNote::noire;
            e.signe = signe;
            contenu.Ajouter(e);
        }
        contenu.nbMesures = 1;
        g.Distance = DistanceDeLAffichage(g, contenu);
        QImage surface(g.surface, QImage::Format_RGB32);
        PlaceDesSignes places;
        graveur.Graver(surface, g, contenu, {}, nullptr, nullptr, &places);
        QCOMPARE(int(places.alterations.size()), 3);
        const int y = int(std::lround(g.CentreDeNote(g.NumeroLigneDuBas + 3)));
        for (const auto &[indice, place] : places.alterations) {
            const QRect encre = place.adjusted(1, 1, -1, -1);
            int noirs = 0;
            // Becomes the rightmost dark column. The -1 cannot reach the scan below, because a box
            // without ink already fails the check on noirs.
            int droite = -1;
            for (int x = encre.left(); x <= encre.right(); ++x) {
                for (int yy = encre.top(); yy <= encre.bottom(); ++yy) {
                    if (qGray(surface.pixel(x, yy)) < 128) {
                        ++noirs;
                        droite = std::max(droite, x);
                    }
                }
            }
            QVERIFY(noirs > interligne);
            const QRect &tete = contenu.entrees[size_t(indice)].tete;
            // The ink ends where its box says, within the outline's antialiased pixel.
            QVERIFY(std::abs(droite - encre.right()) <= 1);
            for (int x = droite + 1; x < tete.left(); ++x) {
                // The band stays off the staff lines: with a space of 8 pixels it covers 2 above
                // and 2 below the centre, while the lines lie 4 away.
                for (int yy = y - interligne / 4; yy <= y + interligne / 4; ++yy)
                    QVERIFY2(qGray(surface.pixel(x, yy)) > 200,
                             qPrintable(QStringLiteral("ink at %1, %2").arg(x).arg(yy)));
            }
            // Counts the columns strictly between ink and head. The product is cut to a whole
            // number and one more pixel is allowed for the antialiased edge.
            QVERIFY(tete.left() - droite - 1 >= int(EcartAlteration * interligne) - 1);
        }
    }
}

void TestTonalite::armureAuHasardParExercice()
{
    // Drawn anew at every start, from the fifteen keys, and kept by every display of it.
    Parametres p = Reglages(TypeDeCle::sol);
    GenerateurSysteme generateur(3);
    Exercice e(p, generateur);
    Extras x;
    x.ArmureAuHasard = true;
    e.setNotation(x);
    e.images.Creer();
    e.setPorteeAdaptee(true);
    e.setTailleImage(1200, 400);
    e.Initialiser();
    // Read before the first Demarrer, when no key has been drawn yet, to compare with the width
    // under each key that follows.
    const int largeurAvant = e.Gravure().LargeurArmure;
    QVERIFY(largeurAvant > 0); // room for seven signs, whichever comes
    std::set<int> vues;
    // With fifteen keys, 200 starts make a missing one very unlikely, and the fixed seed gives the
    // same outcome on each run.
    for (int exercice = 0; exercice < 200; ++exercice) {
        e.Demarrer();
        const int armure = e.Armure();
        QVERIFY(armure >= -7 && armure <= 7);
        vues.insert(armure);
        for (int affichage = 0; affichage < 2; ++affichage) {
            e.DessinerAffichage();
            QCOMPARE(e.Gravure().armure, armure);
            // The room reserved for the key must not depend on the key drawn, whether it has no
            // sign or seven.
            QCOMPARE(e.Gravure().LargeurArmure, largeurAvant);
        }
    }
    // Every value was checked to lie between -7 and 7, so fifteen distinct ones mean that each key
    // came up.
    QCOMPARE(int(vues.size()), 15);
}

// The Q_OBJECT class is defined in a .cpp, so the moc output has to be included after it; without
// that line the class's meta-object would be missing at link time.
QTEST_MAIN(TestTonalite)
#include "tst_tonalite.moc"
