/*
 * Tests the two-staff piano system, from the choice of a staff for a sounding note to the engraved
 * pixels and the judging of answers. Notes are counted in staff steps, and a bass-staff note is
 * stored as written, 14 steps above what it sounds: range checks use the written number,
 * comparisons between the staves the sounding one. Some tests call the placing, drawing and
 * altering functions directly, others read what a whole exercise composes, and the last two build
 * a display by hand for the engraver or the answer checker. Scripted or seeded generators keep the
 * draws repeatable.
 */
#include "engine/exercice.h"
#include "engine/grandeportee.h"
#include "engine/gravure.h"
#include "practice/verificateur.h"

#include "commun/factices.h"

#include <QtTest>

#include <set>

namespace {

// Numbers count staff steps, seven to the octave, not semitones: Do4 is 28, so Sol5 is 28 + 7 + 4
// = 39.
constexpr EtenduePortee SolParDefaut{28, 39}; // Do4 to Sol5
constexpr EtenduePortee FaParDefaut{32, 42};  // Sol2 to Do4 as they sound

Parametres Reglages()
{
    Parametres p;
    p.MonTypeDeNotes = TypeDeNote::toutes;
    p.AffSilences = true;
    p.NbMesuresParAff = 4;
    return p;
}

// Both ranges are given in written steps; the bass one sounds 14 lower, so {32, 42} covers 18 to
// 28.
Extras Piano(EtenduePortee sol = SolParDefaut, EtenduePortee fa = FaParDefaut)
{
    Extras x;
    x.Cle = CleChoisie::piano;
    x.EtendueSol = sol;
    x.EtendueFa = fa;
    return x;
}

bool Contient(const EtenduePortee &e, int note)
{
    // Both ends belong to the range, so {35, 35} holds exactly one note.
    return note >= e.basse && note <= e.haute;
}

// Darkest channel below half: ink, whatever the tint.
bool Encre(const QImage &image, int x, int y)
{
    // The pixel must lie inside the image, so callers have to keep x and y within its bounds.
    return qGray(image.pixel(x, y)) < 128;
}

} // namespace

class TestGrandePortee : public QObject
{
    Q_OBJECT

private slots:
    void placement_data();
    void placement();
    void tirageSurLesDeuxEtendues_data();
    void tirageSurLesDeuxEtendues();
    void exerciceEcritChaqueNoteSurSaPortee();
    void lectureDecaleeGardeLaPortee();
    void alterationsParPortee();
    void gravure_data();
    void gravure();
    void verificationDansLaCleDeChaquePortee();
};

void TestGrandePortee::placement_data()
{
    QTest::addColumn<int>("sonnante");
    QTest::addColumn<int>("tirage"); // what the generator hands out
    QTest::addColumn<int>("note");
    QTest::addColumn<int>("cle");
    // How many times the generator must be asked: once if both ranges hold the note, otherwise not
    // at all.
    QTest::addColumn<int>("tirages");

    const int sol = int(TypeDeCle::sol);
    const int fa = int(TypeDeCle::fa);
    // The bass range sounds Sol2 (18) to Do4 (28); the treble's is Do4 (28) to Sol5 (39).
    QTest::newRow("treble only") << 35 << 0 << 35 << sol << 0;
    // 20 lies only in the bass range's sounding 18 to 28, so it is written 20 + 14 = 34.
    QTest::newRow("bass only: written two octaves up") << 20 << 0 << 34 << fa << 0;
    // 28 is the one note both default ranges hold. This row and the next differ only in the draw:
    // 0 gives the treble staff, 1 the bass.
    QTest::newRow("both, drawn treble") << 28 << 0 << 28 << sol << 1;
    QTest::newRow("both, drawn bass") << 28 << 1 << 42 << fa << 1;
    // Notes outside both ranges are still placed, on the nearer staff, and are not pulled back
    // into its range.
    QTest::newRow("above both: treble") << 45 << 0 << 45 << sol << 0;
    QTest::newRow("below both: bass") << 10 << 0 << 24 << fa << 0;
}

void TestGrandePortee::placement()
{
    QFETCH(int, sonnante);
    QFETCH(int, tirage);
    QFETCH(int, note);
    QFETCH(int, cle);
    QFETCH(int, tirages);
    GenerateurScripte generateur({tirage});
    const NoteDePortee placee
            = PlacerSurLaPortee(NumeroNote(sonnante), SolParDefaut, FaParDefaut, generateur);
    QCOMPARE(int(placee.note), note);
    QCOMPARE(int(placee.cle), cle);
    QCOMPARE(generateur.tirages, tirages);
    // Going back to the sounding note must undo the placement, whichever staff was chosen: 42 on
    // the bass staff is 28 again.
    QCOMPARE(int(SonnanteDe(placee)), sonnante);
}

void TestGrandePortee::tirageSurLesDeuxEtendues_data()
{
    QTest::addColumn<EtenduePortee>("sol");
    QTest::addColumn<EtenduePortee>("fa");
    QTest::newRow("overlapping on Do4") << SolParDefaut << FaParDefaut;
    // The bass sounds 18 to 24 and the treble starts at 31, so 25 to 30 must never come out.
    QTest::newRow("apart: nothing between") << EtenduePortee{31, 38} << EtenduePortee{32, 38};
    QTest::newRow("one note each") << EtenduePortee{35, 35} << EtenduePortee{30, 30};
    // The bass sounds 26 to 30, all inside the treble's 22 to 46: five shared notes, hence ten
    // note and clef pairs to find.
    QTest::newRow("bass inside treble") << EtenduePortee{22, 46} << EtenduePortee{40, 44};
}

void TestGrandePortee::tirageSurLesDeuxEtendues()
{
    QFETCH(EtenduePortee, sol);
    QFETCH(EtenduePortee, fa);
    // Brought down to sounding steps so that it can be compared with the treble range.
    const EtenduePortee basse{NumeroNote(fa.basse - 14), NumeroNote(fa.haute - 14)};
    std::set<int> attendues;
    for (int n = 0; n < 70; ++n) {
        if (Contient(sol, n) || Contient(basse, n))
            attendues.insert(n);
    }
    // The fixed seed makes the 4000 draws repeatable, and their number leaves every note of these
    // small ranges ample chance to appear.
    GenerateurSysteme generateur(5);
    std::set<int> tirees;
    std::set<std::pair<int, int>> partout; // (sounding note, clef) of the notes in both ranges
    for (int i = 0; i < 4000; ++i) {
        const NoteDePortee n = TirerSurLaPortee(sol, fa, generateur);
        QVERIFY(n.cle == TypeDeCle::sol || n.cle == TypeDeCle::fa);
        // The range is checked on the written note, so the bass staff uses fa and not the shifted
        // copy.
        QVERIFY(Contient(n.cle == TypeDeCle::sol ? sol : fa, n.note));
        const int sonnante = SonnanteDe(n);
        tirees.insert(sonnante);
        if (Contient(sol, sonnante) && Contient(basse, sonnante))
            partout.insert({sonnante, int(n.cle)});
    }
    // Equality of the sets checks both directions: no note outside the ranges, and no note of the
    // ranges left out.
    QCOMPARE(tirees, attendues);
    // Where both ranges hold a note, it comes on either staff.
    int communes = 0;
    for (int n : attendues)
        communes += Contient(sol, n) && Contient(basse, n) ? 1 : 0;
    QCOMPARE(int(partout.size()), 2 * communes);
}

void TestGrandePortee::exerciceEcritChaqueNoteSurSaPortee()
{
    Parametres p = Reglages();
    GenerateurSysteme generateur(3);
    Exercice e(p, generateur);
    e.setNotation(Piano());
    e.images.Creer();
    e.setPorteeAdaptee(true);
    e.setTailleImage(1400, 600);
    e.Initialiser();
    e.Demarrer();
    QVERIFY(e.GrandePortee());
    std::set<int> cles;
    for (int affichage = 0; affichage < 20; ++affichage) {
        e.DessinerAffichage();
        QVERIFY(e.contenu.nb > 0);
        int x = -1;
        for (int i = 0; i < e.contenu.nb; ++i) {
            const EntreeAffichee &n = e.contenu.entrees[size_t(i)];
            QVERIFY(n.cle.has_value());
            // Read left to right: entries as they stand.
            QVERIFY(n.x > x);
            x = n.x;
            // Rests also need a clef and a place in the left-to-right order, but they have no
            // pitch to check against a range.
            if (!EstUneNote(n.type))
                continue;
            cles.insert(int(*n.cle));
            QVERIFY(Contient(*n.cle == TypeDeCle::sol ? SolParDefaut : FaParDefaut, n.note));
        }
    }
    // Without this the test could pass with one staff left empty in all twenty displays.
    QCOMPARE(cles, std::set<int>({int(TypeDeCle::sol), int(TypeDeCle::fa)}));
}

void TestGrandePortee::lectureDecaleeGardeLaPortee()
{
    Parametres p = Reglages();
    p.NbMesuresParAff = 3;
    p.LectureDecallee = true;
    GenerateurSysteme generateur(17);
    Exercice e(p, generateur);
    Extras x = Piano();
    // Seven sharps and frequent accidentals give the carried bars plenty of alterations and signs
    // to lose.
    x.Armure = 7;
    x.Alterations = NiveauAlterations::frequentes;
    e.setNotation(x);
    e.images.Creer();
    e.setPorteeAdaptee(true);
    e.setTailleImage(1600, 600);
    e.Initialiser();
    e.Demarrer();
    // A first display is needed before the loop, which compares each display with the one before
    // it.
    e.DessinerAffichage();
    int basses = 0;
    for (int affichage = 0; affichage < 8; ++affichage) {
        std::vector<EntreeAffichee> reportees;
        for (int i = 0; i < e.contenu.nb; ++i) {
            // With three bars a display, bars 2 and 3 come back as bars 1 and 2. They are copied
            // now because the next display replaces the content.
            if (e.contenu.entrees[size_t(i)].mesure >= 2)
                reportees.push_back(e.contenu.entrees[size_t(i)]);
        }
        e.DessinerAffichage();
        QVERIFY(!reportees.empty());
        for (size_t i = 0; i < reportees.size(); ++i) {
            const EntreeAffichee &avant = reportees[i];
            // The carried entries must open the new display in the same order, so the same index
            // serves on both sides.
            const EntreeAffichee &apres = e.contenu.entrees[i];
            QCOMPARE(apres.note, avant.note);
            QCOMPARE(apres.cle, avant.cle);
            QCOMPARE(apres.alteration, avant.alteration);
            QCOMPARE(apres.signe, avant.signe);
            basses += apres.cle == TypeDeCle::fa ? 1 : 0;
        }
    }
    QVERIFY(basses > 0);
}

void TestGrandePortee::alterationsParPortee()
{
    // The bass staff's written Sol4 (Sol2) and the treble's Sol4: the same number, two lines.
    // A sharp before the first holds for its staff alone, to the end of the bar.
    const std::array<qint16, 4> notes{32, 32 + 70, 32, 32 + 70};
    const std::array<bool, 4> estNote{true, true, true, true};
    // The first note is altered (pick < 35), to a sharp (0); the rest are left as they come.
    GenerateurScripte generateur({0, 0, 99, 99, 99});
    std::array<qint8, 4> alterations{};
    std::array<Signe, 4> signes{};
    AltererMesure(
            0, NiveauAlterations::frequentes, notes, estNote, generateur, alterations, signes);
    QCOMPARE(signes[0], Signe::diese);
    // The third note is sharp without being picked, as it repeats the first one's line in the same
    // bar. The notes at 102, on the other staff, stay natural.
    QCOMPARE(alterations, (std::array<qint8, 4>{1, 0, 1, 0}));
}

void TestGrandePortee::gravure_data()
{
    QTest::addColumn<QSize>("taille");
    QTest::addColumn<int>("armure");
    QTest::addColumn<EtenduePortee>("sol");
    QTest::addColumn<EtenduePortee>("fa");

    // The treble staff's lines run from 30 to 38, so 22 and 46 lie eight steps, or four ledger
    // lines, beyond them. The bass staff's run from 32 to 40 as written.
    const EtenduePortee solLarge{22, 46}; // four ledger lines each way
    const EtenduePortee faLarge{24, 48};
    QTest::newRow("default ranges, 7 sharps, 1200×500")
            << QSize(1200, 500) << 7 << SolParDefaut << FaParDefaut;
    QTest::newRow("widest ranges, 7 flats, 1200×500")
            << QSize(1200, 500) << -7 << solLarge << faLarge;
    QTest::newRow("widest ranges, C major, 640×360") << QSize(640, 360) << 0 << solLarge << faLarge;
    QTest::newRow("widest ranges, 7 sharps, 3840×2160")
            << QSize(3840, 2160) << 7 << solLarge << faLarge;
    QTest::newRow("wide and low, 3 flats") << QSize(1600, 260) << -3 << solLarge << faLarge;
}

void TestGrandePortee::gravure()
{
    QFETCH(QSize, taille);
    QFETCH(int, armure);
    QFETCH(EtenduePortee, sol);
    QFETCH(EtenduePortee, fa);

    Parametres p = Reglages();
    p.AffNomNotes = true;
    NotationGravee n;
    n.armure = armure;
    n.alterations = true;
    n.piano = NotationGravee::Piano{sol, fa};
    GeometrieGravee g = CalculerGravure(p, taille, 1, n);
    QVERIFY(g.piano);
    // A staff is four spaces high, so any smaller offset would make the two staves touch or
    // overlap.
    QVERIFY(g.EcartPortees > 4 * g.Interligne);

    // Each staff's extreme notes, every value, every sign, in four full bars of sixteenths.
    ContenuAffichage contenu;
    constexpr std::array<TypeDeNote, 5> valeurs = {TypeDeNote::doublecroche,
                                                   TypeDeNote::croche,
                                                   TypeDeNote::noire,
                                                   TypeDeNote::blanche,
                                                   TypeDeNote::ronde};
    constexpr std::array<Signe, 4> lesSignes
            = {Signe::aucun, Signe::diese, Signe::bemol, Signe::becarre};
    // Odd entries go to the bass, and notes alternate by pairs between low and high. For k = 5:
    // bar 1, bass, lowest note, a sixteenth (5 % 5 = 0), with a flat (5 / 2 % 4 = 2), hence an
    // alteration of -1.
    for (int k = 0; k < 64; ++k) {
        EntreeAffichee e;
        e.mesure = qint16(k / 16 + 1);
        const bool basse = k % 2 == 1;
        const EtenduePortee &etendue = basse ? fa : sol;
        e.cle = basse ? TypeDeCle::fa : TypeDeCle::sol;
        e.note = qint16(k % 4 < 2 ? etendue.basse : etendue.haute);
        e.type = valeurs[size_t(k % 5)];
        e.signe = lesSignes[size_t(k / 2 % 4)];
        e.alteration = qint8(e.signe == Signe::diese ? 1 : e.signe == Signe::bemol ? -1 : 0);
        contenu.Ajouter(e);
    }
    contenu.nbMesures = 4;
    // The slot spacing depends on the content, so it has to be set after the bars are filled and
    // before engraving.
    g.Distance = DistanceDeLAffichage(g, contenu);
    QImage surface(g.surface, QImage::Format_RGB32);
    Graveur graveur;
    PlaceDesSignes places;
    // Engraving also fills in each entry's glyph rectangle and the places of the key signs, which
    // the checks below read.
    graveur.Graver(surface, g, contenu, {}, nullptr, nullptr, &places);

    // Nothing off the surface, and every upper ink above every lower one.
    const QRect toute(QPoint(0, 0), g.surface);
    // Rows grow downwards: the treble's lowest ink is the largest bottom, the bass's highest ink
    // the smallest top.
    int basDeSol = 0;
    int hautDeFa = g.surface.height();
    for (int i = 0; i < contenu.nb; ++i) {
        const EntreeAffichee &e = contenu.entrees[size_t(i)];
        QVERIFY2(toute.contains(e.glyphe), qPrintable(QStringLiteral("entry %1").arg(i)));
        if (e.cle == TypeDeCle::sol)
            basDeSol = std::max(basDeSol, e.glyphe.bottom());
        else
            hautDeFa = std::min(hautDeFa, e.glyphe.top());
    }
    QVERIFY2(basDeSol < hautDeFa,
             qPrintable(QStringLiteral("%1 / %2").arg(basDeSol).arg(hautDeFa)));
    // The key on each staff, the upper's first, each on its side of the space between them.
    const int nbSignes = std::abs(armure);
    QCOMPARE(int(places.armure.size()), 2 * nbSignes);
    // The middle of the gap between the staves. With a space of 10 and staves 100 apart, the gap
    // is 100 - 40 = 60, so this is 30 rows below the upper staff's bottom line.
    const int entre = g.RangeeDeLigne(0) + (g.EcartPortees - 4 * g.Interligne) / 2;
    for (int k = 0; k < nbSignes; ++k) {
        QVERIFY(toute.contains(places.armure[size_t(k)]));
        QVERIFY(places.armure[size_t(k)].bottom() < entre);
        QVERIFY(places.armure[size_t(nbSignes + k)].top() > entre);
    }

    // The system line at the staves' left end, black from the upper top line to the lower bottom
    // line; and the last bar line as long.
    const int haut = g.RangeeDeLigne(4);
    const int bas = g.RangeeDeLigne(0) + g.EcartPortees;
    int finDesLignes = g.OrigineGauche;
    // Follows the upper top line to its last inked column, where the final bar line must stand.
    // The width test keeps the reading inside the surface.
    while (finDesLignes + 1 < surface.width() && Encre(surface, finDesLignes + 1, haut))
        ++finDesLignes;
    QVERIFY(finDesLignes > g.DebutDesMesures());
    for (int y = haut; y <= bas; ++y) {
        QVERIFY2(Encre(surface, g.OrigineGauche, y), qPrintable(QStringLiteral("row %1").arg(y)));
        QVERIFY(Encre(surface, finDesLignes, y));
    }
    // The brace: ink left of the system line around its middle and along each half, none below
    // or above the system.
    const int milieu = (haut + bas) / 2;
    // Each row is searched over half a space up and down, since the brace curves and its ink need
    // not fall on one exact row.
    for (const int y : {(haut + milieu) / 2, milieu, (milieu + bas) / 2}) {
        bool encre = false;
        for (int x = 0; x < g.OrigineGauche - 1; ++x) {
            for (int dy = -g.Interligne / 2; dy <= g.Interligne / 2; ++dy)
                encre |= Encre(surface, x, y + dy);
        }
        QVERIFY2(encre, qPrintable(QStringLiteral("row %1").arg(y)));
    }
    for (int x = 0; x < g.OrigineGauche - 1; ++x) {
        // Clamped to the surface, where a low control may leave less than one space above or below
        // the system.
        QVERIFY(!Encre(surface, x, std::max(haut - g.Interligne, 0)));
        QVERIFY(!Encre(surface, x, std::min(bas + g.Interligne, surface.height() - 1)));
    }
    // The lower staff's five lines, at its start.
    const int xLigne = g.OrigineGauche + g.EpaisseurBarre + 1;
    for (int k = 0; k <= 4; ++k)
        QVERIFY(Encre(surface, xLigne, g.RangeeDeLigne(k) + g.EcartPortees));
}

void TestGrandePortee::verificationDansLaCleDeChaquePortee()
{
    // A bass-staff note, a treble one, another bass one: read in that order, each pitch in its
    // own staff's clef.
    ContenuAffichage contenu;
    const auto ajouter = [&contenu](int note, TypeDeCle cle, int alteration) {
        EntreeAffichee e;
        e.mesure = 1;
        e.note = qint16(note);
        e.type = TypeDeNote::noire;
        e.cle = cle;
        e.alteration = qint8(alteration);
        contenu.Ajouter(e);
    };
    ajouter(32, TypeDeCle::fa, 0);  // Sol2
    ajouter(32, TypeDeCle::sol, 0); // Sol4
    ajouter(31, TypeDeCle::fa, 1);  // Fa♯2
    ajouter(35, TypeDeCle::sol, 0); // Do5
    contenu.nbMesures = 1;

    Verificateur v;
    // The session starts in the treble clef, yet each entry's own clef must decide how its number
    // is read.
    v.Commencer(TypeDeCle::sol);
    v.NouvelAffichage(contenu, false, Instant{});
    QCOMPARE(v.Attendues().nb, 4);
    const auto midi = [](int n) {
        return ReponseDeMidi(n, EntreeReponse::midi, Instant{});
    };
    // G2, then G2 again where G4 is written: the octave is wrong.
    const auto premier = v.Repondre(midi(43), false);
    QCOMPARE(premier->issue, IssueReponse::juste);
    QCOMPARE(premier->indice, 0);
    QCOMPARE(premier->cle, std::optional(TypeDeCle::fa));
    // The wrong answer still uses up the note: the next one given is judged against Fa♯2.
    const auto deuxieme = v.Repondre(midi(43), false);
    QCOMPARE(deuxieme->issue, IssueReponse::fausse);
    QCOMPARE(deuxieme->cle, std::optional(TypeDeCle::sol));
    // G♭2 for F♯2: the same key, right.
    QCOMPARE(v.Repondre(midi(42), false)->issue, IssueReponse::juste);
    Reponse nom;
    // A note name carries no octave, so Do alone is enough for Do5.
    nom.valeur = 0; // Do
    QCOMPARE(v.Repondre(nom, false)->issue, IssueReponse::juste);
    const Score s = v.Bilan();
    QCOMPARE(s.justes, 3);
    QCOMPARE(s.fausses, 1);
}

// Supplies main(). The moc output is included below because the Q_OBJECT class is declared in this
// source file, not in a header.
QTEST_MAIN(TestGrandePortee)
#include "tst_grandeportee.moc"
