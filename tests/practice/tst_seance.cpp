/*
 * Runs a verified session over a small exercise with a scripted generator, then reads the drawn
 * surface back pixel by pixel. Banc wires the two together: Afficher draws a staff and opens it in
 * the session, answers made by Nom go in through Repondre, and closed records come out through the
 * callback into releves. Tests then compare head colours, the rectangles reported as changed, the
 * score text and the records.
 */
#include "commun/factices.h"
#include "engine/exercice.h"
#include "practice/seance.h"

#include <QtTest>

namespace {

// Three quarter notes per display, all Mi4 (a one-note range), treble clef at 100 %.
struct Banc
{
    // The parameters must be in place before Initialiser, and the callback before Commencer, so
    // that no record is handed over unheard. The callback holds this, so a copied Banc would go on
    // filling the first one's releves.
    Banc()
    {
        p.NoteBasse = 30;
        p.NoteHaute = 30;
        p.NbNotesParmesure = 3;
        p.UseMetronome = false;
        e.images.Creer();
        e.setTailleImage(1920, 301);
        e.Initialiser();
        e.Demarrer();
        seance.setReleves([this](const ReleveAffichage &r) { releves.push_back(r); });
        seance.Commencer(false, false);
    }

    void Afficher()
    {
        // Staff first, session second: NouvelAffichage tints the first note on what was just
        // drawn.
        e.DessinerAffichage();
        seance.NouvelAffichage(t0);
    }

    // The delay counts from t0, the appearance given to the display, and not from the answer
    // before.
    Reponse Nom(int nom, int apresMs) const
    {
        Reponse r;
        r.valeur = qint16(nom);
        r.instant = t0 + std::chrono::milliseconds(apresMs);
        return r;
    }

    // Returned as QRgb; the callers wrap it in QColor, which drops the alpha before comparing.
    QRgb PixelDeTete(int indice) const
    {
        const QRect tete = e.contenu.entrees[indice].tete;
        return e.Surface().pixel(tete.center().x(), tete.top() + 2);
    }

    // Declaration order matters: the exercise is built from p and generateur, and the session from
    // the exercise.
    Parametres p;
    GenerateurScripte generateur;
    Exercice e{p, generateur};
    SeanceVerifiee seance{e};
    std::vector<ReleveAffichage> releves;
    Instant t0 = Horloge::now();
};

} // namespace

class TestSeance : public QObject
{
    Q_OBJECT

private slots:
    void lesReponsesMarquentLesNotes();
    void unAffichageSuivantSoldeLeReleve();
    void uneFausseReponseDitLaBonne_data();
    void uneFausseReponseDitLaBonne();
    void horsSeanceRienNeChange();
};

void TestSeance::lesReponsesMarquentLesNotes()
{
    Banc b;
    b.Afficher();
    // Copied once the first note is already tinted: the final comparison starts from this state,
    // not from a black staff.
    const QImage vierge = b.e.Surface().copy();
    QCOMPARE(b.seance.TexteDuScore(), QStringLiteral("Justes 0 · Fausses 0 · Manquées 0"));

    // The first note is the one to name.
    QCOMPARE(QColor(b.PixelDeTete(0)), CouleurDeMarque(Marque::prochaine));
    QCOMPARE(QColor(b.PixelDeTete(1)), QColor(Qt::black));

    // Mi, then Ré for the second note: each answer moves the tint to the note after it.
    QRect change = b.seance.Repondre(b.Nom(2, 700));
    QCOMPARE(change, b.e.contenu.entrees[0].glyphe | b.e.contenu.entrees[1].glyphe);
    QCOMPARE(QColor(b.PixelDeTete(0)), CouleurDeMarque(Marque::juste));
    QCOMPARE(QColor(b.PixelDeTete(1)), CouleurDeMarque(Marque::prochaine));
    change = b.seance.Repondre(b.Nom(1, 1500));
    QVERIFY(change.contains(b.e.contenu.entrees[1].glyphe));
    // A wrong answer also writes on the staff, so the changed area reaches above the head instead
    // of being just two pictures joined.
    QVERIFY(change.top() < b.e.contenu.entrees[1].tete.top() - 5); // the name given, above
    QCOMPARE(QColor(b.PixelDeTete(1)), CouleurDeMarque(Marque::fausse));
    QCOMPARE(QColor(b.PixelDeTete(2)), CouleurDeMarque(Marque::prochaine));
    QVERIFY(!b.seance.AttenteTerminee());
    // The times are 700 and 1500 - 700 = 800 ms, whose median is 750 ms.
    QCOMPARE(b.seance.TexteDuScore(),
             QStringLiteral("Justes 1 · Fausses 1 · Manquées 0 · 0,75\u00a0s"));

    // Stopped: the third note, never named, is greyed on the staff that stays.
    change = b.seance.Terminer();
    QCOMPARE(change, b.e.contenu.entrees[2].glyphe);
    QCOMPARE(QColor(b.PixelDeTete(2)), CouleurDeMarque(Marque::manquee));
    // One right out of three is 33.3 %, cut to 33; the accuracy appears once the session has
    // stopped.
    QVERIFY(b.seance.TexteDuScore().endsWith(QStringLiteral(" · 33\u00a0%")));
    QCOMPARE(b.releves.size(), size_t(1));
    QCOMPARE(b.releves[0].lignes.size(), size_t(3));
    // Only the three notes' pictures and the name above the second changed.
    for (int y = 0; y < vierge.height(); ++y) {
        for (int x = 0; x < vierge.width(); ++x) {
            if (vierge.pixel(x, y) == b.e.Surface().pixel(x, y))
                continue;
            const bool dansUneNote = b.e.contenu.entrees[0].glyphe.contains(x, y)
                                     || b.e.contenu.entrees[1].glyphe.contains(x, y)
                                     || b.e.contenu.entrees[2].glyphe.contains(x, y);
            QVERIFY2(dansUneNote || y < b.e.contenu.entrees[1].tete.top(),
                     qPrintable(QStringLiteral("%1, %2").arg(x).arg(y)));
        }
    }
}

void TestSeance::unAffichageSuivantSoldeLeReleve()
{
    Banc b;
    b.Afficher();
    // Names count from Do = 0, so 2 is Mi, right for each of the three notes.
    b.seance.Repondre(b.Nom(2, 300));
    b.seance.Repondre(b.Nom(2, 600));
    b.seance.Repondre(b.Nom(2, 900));
    QVERIFY(b.seance.AttenteTerminee());
    b.Afficher();
    // The first display closed with its three answers; the next starts clean.
    QCOMPARE(b.releves.size(), size_t(1));
    QCOMPARE(b.releves[0].affichage, 1);
    for (const Verdict &v : b.releves[0].lignes)
        QCOMPARE(v.issue, IssueReponse::juste);
    QCOMPARE(QColor(b.PixelDeTete(0)), CouleurDeMarque(Marque::prochaine));
    QCOMPARE(QColor(b.PixelDeTete(1)), QColor(Qt::black));
    QVERIFY(!b.seance.AttenteTerminee());
}

void TestSeance::uneFausseReponseDitLaBonne_data()
{
    QTest::addColumn<bool>("bonneReponse");
    QTest::addColumn<int>("genre");
    QTest::addColumn<int>("valeur");
    QTest::addColumn<bool>("octave"); // what the second row says: « octave », or the right name
    QTest::addColumn<bool>("ecrite"); // whether there is a second row

    const int nom = int(Reponse::Genre::nom);
    const int hauteur = int(Reponse::Genre::hauteur);
    // The note shown is 30 and an octave is seven steps: 29 is the Ré below, 37 = 30 + 7 and 23 =
    // 30 - 7 are Mi an octave off.
    QTest::newRow("a name: the right one beside") << true << nom << 1 << false << true;
    QTest::newRow("a name, right names off") << false << nom << 1 << false << false;
    QTest::newRow("a pitch: the right one beside") << true << hauteur << 29 << false << true;
    QTest::newRow("an octave off: said so") << true << hauteur << 37 << true << true;
    QTest::newRow("an octave off, right names off") << false << hauteur << 23 << true << true;
}

void TestSeance::uneFausseReponseDitLaBonne()
{
    QFETCH(bool, bonneReponse);
    QFETCH(int, genre);
    QFETCH(int, valeur);
    QFETCH(bool, octave);
    QFETCH(bool, ecrite);
    Banc b;
    // Starts the session again with the row's setting, before anything is displayed.
    b.seance.Commencer(false, false, TypeDeCle::sol, bonneReponse);
    b.Afficher();
    Reponse r = b.Nom(valeur, 500);
    // For a pitch, the value given to Nom is read as a note number instead of a name.
    r.genre = Reponse::Genre(genre);
    b.seance.Repondre(r);

    const auto zones = b.e.ReponsesEcrites();
    QCOMPARE(zones.size(), size_t(ecrite ? 2 : 1));
    // Small letters are smoothed: a pixel of the mark's hue, not of its exact colour.
    const auto aLaCouleur = [&](const QRect &zone, Marque marque) {
        const QColor couleur = CouleurDeMarque(marque);
        for (int y = zone.top(); y <= zone.bottom(); ++y) {
            for (int x = zone.left(); x <= zone.right(); ++x) {
                const QColor pixel = b.e.Surface().pixelColor(x, y);
                // Greys have no saturation and drop out here, so the black staff cannot pass for a
                // mark.
                if (pixel.saturation() > 100 && std::abs(pixel.hue() - couleur.hue()) < 20)
                    return true;
            }
        }
        return false;
    };
    QVERIFY(aLaCouleur(zones[0], Marque::fausse)); // the name given, in red
    if (!ecrite)
        return;
    // Above it, over the same note, clear of it.
    QVERIFY(zones[1].bottom() < zones[0].top());
    // A column one pixel wide, from the top of the surface down to the name given: the upper row
    // has to cross the note's x.
    QVERIFY(zones[1].intersects(QRect(b.e.contenu.entrees[0].x, 0, 1, zones[0].top())));
    if (octave) {
        QVERIFY(aLaCouleur(zones[1], Marque::fausse));
        QVERIFY(zones[1].width() > zones[0].width()); // « octave » is longer than « Mi5 »
    } else {
        QVERIFY(aLaCouleur(zones[1], Marque::juste));
        QVERIFY(!aLaCouleur(zones[1], Marque::fausse));
    }
}

void TestSeance::horsSeanceRienNeChange()
{
    Banc b;
    // Ends the session that Banc started, so the drawing and the answer below meet none.
    b.seance.Terminer();
    b.e.DessinerAffichage();
    const QImage avant = b.e.Surface().copy();
    b.seance.NouvelAffichage(b.t0);
    QVERIFY(b.seance.Repondre(b.Nom(2, 100)).isEmpty());
    QVERIFY(b.seance.Terminer().isEmpty());
    QCOMPARE(b.e.Surface(), avant);
}

// The test class is declared in a .cpp file, so its moc output has to be included after it.
QTEST_MAIN(TestSeance)
#include "tst_seance.moc"
