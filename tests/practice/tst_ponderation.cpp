#include "commun/factices.h"
#include "engine/noteschoisies.h"
#include "engine/ponderation.h"
#include "engine/tonalite.h"

#include <QTest>

#include <cmath>

namespace {

StatistiqueNote Stat(int note, int justes, int fausses, int manquees, int tempsMs)
{
    return StatistiqueNote{NumeroNote(note), justes, fausses, manquees, tempsMs};
}

// The chi-square of observed counts against the counts that the weights predict.
double KhiDeux(const std::vector<int> &observes, const std::vector<double> &attendus)
{
    double khi = 0;
    for (std::size_t i = 0; i < observes.size(); ++i)
        khi += (observes[i] - attendus[i]) * (observes[i] - attendus[i]) / attendus[i];
    return khi;
}

// The value that a chi-square of `libertes` degrees exceeds with probability 0.001
// (Wilson and Hilferty's approximation, well within a percent from 5 degrees up).
double SeuilKhiDeux(int libertes)
{
    const double k = libertes;
    const double z = 3.0902; // the normal distribution's 0.999 quantile
    return k * std::pow(1 - 2 / (9 * k) + z * std::sqrt(2 / (9 * k)), 3);
}

constexpr int Tirages = 100000;

// Draws `Tirages` notes and returns their counts from the range's low note.
std::vector<int> Compter(const Ponderation &ponderation, quint64 graine)
{
    GenerateurSysteme generateur(graine);
    std::vector<int> comptes(std::size_t(ponderation.Haut() - ponderation.Bas() + 1));
    for (int i = 0; i < Tirages; ++i) {
        const NumeroNote note = ponderation.Tirer(generateur);
        if (note < ponderation.Bas() || note > ponderation.Haut())
            return {};
        ++comptes[note - ponderation.Bas()];
    }
    return comptes;
}

// A learner over Do4 to Sol6 in the treble clef: the staff is known, the ledger lines above
// less so, La5 is often missed, Ré6 and Mi6 never came up.
std::vector<StatistiqueNote> Apprenti()
{
    std::vector<StatistiqueNote> s;
    for (int note = 28; note <= 40; ++note)
        s.push_back(Stat(note, 28, 2, 0, 800 + 10 * (note % 3)));
    s.push_back(Stat(41, 12, 10, 8, 2100)); // La5
    s.push_back(Stat(42, 20, 8, 2, 1500));
    s.push_back(Stat(45, 25, 5, 0, 1700));
    s.push_back(Stat(46, 15, 14, 1, 2600));
    return s;
}

} // namespace

// The weighted draw of "Insister sur les notes difficiles".
class TestPonderation : public QObject
{
    Q_OBJECT

private slots:
    void poidsSelonLaLecture_data();
    void poidsSelonLaLecture();
    void jamaisDemandeeCommeUneNoteFaible();
    void aucuneNoteNeDisparait();
    void tirageSelonLesPoids();
    void unTirageSurLeTotal_data();
    void unTirageSurLeTotal();
    void uniformeQuandLeReglageEstInactif();
    void seulesLesNotesChoisies();
    void presets_data();
    void presets();
};

void TestPonderation::poidsSelonLaLecture_data()
{
    // Two notes beside a reference note read right and at the usual pace (Mi4, 800 ms): the
    // first must weigh less than the second.
    QTest::addColumn<StatistiqueNote>("leger");
    QTest::addColumn<StatistiqueNote>("lourd");

    const auto connue = Stat(31, 30, 0, 0, 800);
    QTest::newRow("errors weigh") << connue << Stat(31, 20, 10, 0, 800);
    QTest::newRow("more errors weigh more") << Stat(31, 20, 10, 0, 800) << Stat(31, 10, 20, 0, 800);
    QTest::newRow("a missed note is an error") << connue << Stat(31, 24, 0, 6, 800);
    QTest::newRow("slow answers weigh") << connue << Stat(31, 30, 0, 0, 1400);
    QTest::newRow("slower weighs more") << Stat(31, 30, 0, 0, 1000) << Stat(31, 30, 0, 0, 1400);
    QTest::newRow("two right answers are not yet knowing it") << connue << Stat(31, 2, 0, 0, 800);
}

void TestPonderation::poidsSelonLaLecture()
{
    QFETCH(StatistiqueNote, leger);
    QFETCH(StatistiqueNote, lourd);
    const auto reference = Stat(30, 30, 0, 0, 800);
    const auto avec = [&](const StatistiqueNote &s) {
        std::vector<StatistiqueNote> stats = {reference, Stat(32, 30, 0, 0, 800)};
        if (s.Reponses() > 0)
            stats.push_back(s);
        return Ponderation::DesStatistiques(30, 32, stats).Poids(31);
    };
    const int poidsLeger = avec(leger);
    const int poidsLourd = avec(lourd);
    QVERIFY2(poidsLeger < poidsLourd,
             qPrintable(QStringLiteral("%1 < %2").arg(poidsLeger).arg(poidsLourd)));
}

void TestPonderation::jamaisDemandeeCommeUneNoteFaible()
{
    // Mi4 and Sol4 known; Fa4 never asked, read half wrong, or known.
    const auto poids = [](std::vector<StatistiqueNote> fa) {
        fa.push_back(Stat(30, 30, 0, 0, 800));
        fa.push_back(Stat(32, 30, 0, 0, 800));
        return Ponderation::DesStatistiques(30, 32, fa).Poids(31);
    };
    const int jamais = poids({});
    QVERIFY(jamais >= poids({Stat(31, 15, 15, 0, 800)}));
    QVERIFY(jamais >= 3 * poids({Stat(31, 30, 0, 0, 800)}));
    QVERIFY(jamais < Ponderation::PoidsMax);
}

void TestPonderation::aucuneNoteNeDisparait()
{
    // Perfect and fast everywhere but one note: every note keeps a share.
    std::vector<StatistiqueNote> stats;
    for (int note = 20; note <= 60; ++note)
        stats.push_back(Stat(note, 30, 0, 0, note == 40 ? 4000 : 300));
    stats.push_back(Stat(10, 0, 30, 0, 9000));                  // outside the range: no effect
    const auto p = Ponderation::DesStatistiques(60, 20, stats); // upside down
    QCOMPARE(int(p.Bas()), 20);
    QCOMPARE(int(p.Haut()), 60);
    int total = 0;
    for (int note = 20; note <= 60; ++note) {
        QVERIFY2(p.Poids(NumeroNote(note)) >= 1, qPrintable(QString::number(note)));
        total += p.Poids(NumeroNote(note));
    }
    QCOMPARE(p.Total(), total);
    QCOMPARE(p.Poids(19), 0);
    QCOMPARE(p.Poids(61), 0);
    QVERIFY(p.Poids(40) > p.Poids(39));
    QCOMPARE(p.Poids(39), p.Poids(41));

    // One note of range: always that note.
    GenerateurSysteme g(1);
    const auto seule = Ponderation::DesStatistiques(33, 33, stats);
    for (int i = 0; i < 100; ++i)
        QCOMPARE(int(seule.Tirer(g)), 33);
}

void TestPonderation::tirageSelonLesPoids()
{
    const auto p = Ponderation::DesStatistiques(28, 46, Apprenti());
    const auto comptes = Compter(p, 20240517);
    QCOMPARE(comptes.size(), std::size_t(19));
    std::vector<double> selonLesPoids;
    std::vector<double> uniformes;
    for (int note = 28; note <= 46; ++note) {
        selonLesPoids.push_back(double(Tirages) * p.Poids(NumeroNote(note)) / p.Total());
        uniformes.push_back(double(Tirages) / 19);
    }
    const double seuil = SeuilKhiDeux(18);
    const double khi = KhiDeux(comptes, selonLesPoids);
    QVERIFY2(khi < seuil, qPrintable(QStringLiteral("chi-square %1 >= %2").arg(khi).arg(seuil)));
    // And the weights do matter: the draw is far from uniform, weak notes come more.
    QVERIFY(KhiDeux(comptes, uniformes) > 100 * seuil);
    QVERIFY(comptes[41 - 28] > 3 * comptes[30 - 28]); // La5 against Mi4
    QVERIFY(comptes[43 - 28] > 3 * comptes[30 - 28]); // Si5, never asked
}

void TestPonderation::unTirageSurLeTotal_data()
{
    // Weights of Do4, Ré4, Mi4 from their statistics; the scripted pick, the note it gives.
    QTest::addColumn<int>("choix");
    QTest::addColumn<int>("note");

    QTest::newRow("first pick") << 0 << 28;
    QTest::newRow("last pick of the first note") << -1 << 28;
    QTest::newRow("first pick of the second note") << -2 << 29;
    QTest::newRow("last pick") << -3 << 30;
}

void TestPonderation::unTirageSurLeTotal()
{
    QFETCH(int, choix);
    QFETCH(int, note);
    const auto p = Ponderation::DesStatistiques(
            28, 30, std::vector{Stat(28, 30, 0, 0, 700), Stat(30, 10, 20, 0, 1500)});
    const int limites[] = {0, p.Poids(28) - 1, p.Poids(28), p.Total() - 1};
    const int tire = choix >= 0 ? choix : limites[-choix];
    GenerateurScripte generateur({tire});
    QCOMPARE(int(p.Tirer(generateur)), note);
    QCOMPARE(generateur.tirages, 1);
}

void TestPonderation::uniformeQuandLeReglageEstInactif()
{
    // Off, the draw asks the generator what the exercise always asked, and gives what it gave.
    const auto p = Ponderation::DuReglage(false, 28, 46, Apprenti());
    for (int note = 28; note <= 46; ++note)
        QCOMPARE(p.Poids(NumeroNote(note)), 1);
    GenerateurSysteme g1(99);
    GenerateurSysteme g2(99);
    for (int i = 0; i < 1000; ++i)
        QCOMPARE(int(p.Tirer(g1)), 28 + g2.Tirer(19));

    const auto comptes = Compter(p, 20240518);
    const double khi = KhiDeux(comptes, std::vector<double>(19, double(Tirages) / 19));
    QVERIFY2(khi < SeuilKhiDeux(18), qPrintable(QString::number(khi)));
    // On, the same statistics weigh.
    QVERIFY(Ponderation::DuReglage(true, 28, 46, Apprenti()).Poids(41) > 1);
}

void TestPonderation::seulesLesNotesChoisies()
{
    // The lines of the treble staff, and a note beyond the range that is kept but never drawn.
    const std::vector<NumeroNote> lignes{30, 32, 34, 36, 38, 60};
    const auto uniforme = Ponderation::Uniforme(28, 46).Restreinte(lignes);
    QVERIFY(uniforme);
    QCOMPARE(uniforme->Total(), 5);
    const auto comptes = Compter(*uniforme, 7);
    QCOMPARE(comptes.size(), std::size_t(19));
    std::vector<int> choisis;
    std::vector<double> attendus;
    for (int note = 28; note <= 46; ++note) {
        const bool choisie = note >= 30 && note <= 38 && note % 2 == 0;
        if (!choisie) {
            QCOMPARE(comptes[size_t(note - 28)], 0);
            continue;
        }
        choisis.push_back(comptes[size_t(note - 28)]);
        attendus.push_back(Tirages / 5.0);
    }
    QVERIFY(KhiDeux(choisis, attendus) < SeuilKhiDeux(4));

    // Weighted, the chosen notes keep their weights: La5 still comes more than Mi4.
    const auto faibles = Ponderation::DesStatistiques(28, 46, Apprenti());
    const auto restreinte = faibles.Restreinte(std::vector<NumeroNote>{30, 41});
    QVERIFY(restreinte);
    QCOMPARE(restreinte->Poids(41), faibles.Poids(41));
    QCOMPARE(restreinte->Poids(30), faibles.Poids(30));
    QCOMPARE(restreinte->Total(), faibles.Poids(30) + faibles.Poids(41));

    // None in the range: nothing to draw from.
    QVERIFY(!Ponderation::Uniforme(28, 46).Restreinte(std::vector<NumeroNote>{10, 60}));
    QVERIFY(!Ponderation::Uniforme(28, 46).Restreinte({}));
}

void TestPonderation::presets_data()
{
    QTest::addColumn<int>("cle");
    QTest::addColumn<int>("preset"); // lines, spaces, ledger lines, weak notes
    QTest::addColumn<std::vector<NumeroNote>>("notes");
    // Treble clef, Do4 (28) to Sol6 (46): its bottom line is Mi4 (30).
    QTest::newRow("treble, lines") << 0 << 0 << std::vector<NumeroNote>{30, 32, 34, 36, 38};
    QTest::newRow("treble, spaces") << 0 << 1 << std::vector<NumeroNote>{31, 33, 35, 37};
    // Ré4 and Sol5, the spaces just outside the staff, need no ledger line.
    QTest::newRow("treble, ledger lines")
            << 0 << 2 << std::vector<NumeroNote>{28, 40, 41, 42, 43, 44, 45, 46};
    // Those answered at least 3 times, a fifth or more wrong or missed (La5, Si5, Mi6).
    QTest::newRow("weak notes") << 0 << 3 << std::vector<NumeroNote>{41, 42, 46};
    // Bass clef over the same numbers: its bottom line is numbered Sol4 (32).
    QTest::newRow("bass, lines") << 1 << 0 << std::vector<NumeroNote>{32, 34, 36, 38, 40};
    QTest::newRow("bass, ledger lines")
            << 1 << 2 << std::vector<NumeroNote>{28, 29, 30, 42, 43, 44, 45, 46};
}

void TestPonderation::presets()
{
    QFETCH(int, cle);
    QFETCH(int, preset);
    QFETCH(std::vector<NumeroNote>, notes);
    namespace N = NotesATravailler;
    const NumeroNote ligne = NumeroLigneDuBasDe(cle == 0 ? TypeDeCle::sol : TypeDeCle::fa);
    std::vector<NumeroNote> donnees;
    switch (preset) {
    case 0:
        donnees = N::Lignes(ligne, 46, 28); // a range given upside down
        break;
    case 1:
        donnees = N::Interlignes(ligne, 28, 46);
        break;
    case 2:
        donnees = N::LignesSupplementaires(ligne, 28, 46);
        break;
    default:
        donnees = N::Faibles(Apprenti(), 28, 46);
        break;
    }
    QCOMPARE(donnees, notes);
}

QTEST_GUILESS_MAIN(TestPonderation)
#include "tst_ponderation.moc"
