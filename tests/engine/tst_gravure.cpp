#include "engine/exercice.h"
#include "engine/gravure.h"

#include <QtTest>

#include <cmath>

namespace {

// The program's generator, counting its draws: a display composed draws, a redraw does not.
class GenerateurCompte : public GenerateurAleatoire
{
public:
    int Tirer(int n) override
    {
        ++tirages;
        return m_systeme.Tirer(n);
    }
    int tirages = 0;

private:
    GenerateurSysteme m_systeme{4242};
};

const QList<QSize> &Tailles()
{
    static const QList<QSize> tailles{{400, 300},
                                      {640, 480},
                                      {800, 600},
                                      {1024, 768},
                                      {1366, 768},
                                      {1600, 1000},
                                      {1920, 1080},
                                      {2560, 1440},
                                      {3840, 2160}};
    return tailles;
}

Parametres Reglages(quint16 mesures, quint16 notes, TypeDeNote valeur, TypeDeCle cle)
{
    Parametres p;
    p.NbMesuresParAff = mesures;
    p.NbNotesParmesure = notes;
    p.MonTypeDeNotes = valeur;
    p.MonTypeDeCle = cle;
    return p;
}

bool Noir(const QImage &image, int x, int y)
{
    return qGray(image.pixel(x, y)) < 128;
}

// Centres of the runs of dark rows in column x, in device rows.
QList<double> RunsSombres(const QImage &image, int x, int de, int a)
{
    QList<double> centres;
    int debut = -1;
    for (int y = std::max(de, 0); y <= std::min(a, image.height() - 1) + 1; ++y) {
        const bool noir = y <= std::min(a, image.height() - 1) && Noir(image, x, y);
        if (noir && debut < 0)
            debut = y;
        if (!noir && debut >= 0) {
            centres << (debut + y) / 2.0; // rows debut..y-1, centre at (debut + y) / 2
            debut = -1;
        }
    }
    return centres;
}

struct Banc
{
    explicit Banc(const Parametres &reglages)
        : p(reglages)
    {
        e.images.Creer();
        e.setPorteeAdaptee(true);
    }
    void Afficher(QSize taille, qreal dpr)
    {
        e.setTailleImage(taille.width(), taille.height(), dpr);
        e.Initialiser();
        e.Demarrer();
        e.DessinerAffichage();
    }

    Parametres p;
    GenerateurCompte generateur;
    Exercice e{p, generateur};
};

} // namespace

class TestGravure : public QObject
{
    Q_OBJECT

private slots:
    void geometrieATouteTaille_data();
    void geometrieATouteTaille();
    void tetesSurLeursLignesEnPixels_data();
    void tetesSurLeursLignesEnPixels();
    void remplitLEcranHD_data();
    void remplitLEcranHD();
    void affichageTropPleinResserre();
    void redimensionnerRedessineLeMemeAffichage();
    void unRedessinNEffaceQueSonEncre_data();
    void unRedessinNEffaceQueSonEncre();
    void marquesALaMemeEchelle();
    void horsReglageRienNeChange();
    void lesMemesNotesATouteTaille_data();
    void lesMemesNotesATouteTaille();
};

void TestGravure::geometrieATouteTaille_data()
{
    QTest::addColumn<Parametres>("p");
    QTest::newRow("sol, one quarter note, range Do4-Sol6")
            << Reglages(1, 1, TypeDeNote::noire, TypeDeCle::sol);
    QTest::newRow("sol, 4 bars of 4 sixteenths")
            << Reglages(4, 4, TypeDeNote::doublecroche, TypeDeCle::sol);
    QTest::newRow("fa, 4 bars of random values")
            << Reglages(4, 4, TypeDeNote::toutes, TypeDeCle::fa);
    Parametres bas = Reglages(2, 3, TypeDeNote::blanche, TypeDeCle::sol);
    bas.NoteBasse = 14; // Do2: far below the staff, five ledger lines
    bas.NoteHaute = 30;
    QTest::newRow("sol, a range far below the staff") << bas;
}

void TestGravure::geometrieATouteTaille()
{
    QFETCH(Parametres, p);
    for (const QSize &zone : Tailles()) {
        for (const qreal dpr : {1.0, 1.5, 2.0, 3.0}) {
            const GeometrieGravee g = CalculerGravure(p, zone, dpr);
            const QByteArray ou = QStringLiteral("%1×%2 at %3")
                                          .arg(zone.width())
                                          .arg(zone.height())
                                          .arg(dpr)
                                          .toUtf8();
            const int s = g.Interligne;
            QCOMPARE(g.surface, QSize(zone.width() * dpr, zone.height() * dpr));
            QVERIFY2(s >= 2, ou.constData());
            // Fits, never deformed: the widest display and the tallest ink stand inside, unless
            // even a staff space of 2 pixels is too big (80 slots in 400 pixels).
            const double gauche = g.OrigineGauche - 1.0 * s;
            if (std::min(g.surface.width() / g.largeurNaturelle,
                         g.surface.height() / g.hauteurNaturelle)
                < 2)
                continue;
            QVERIFY2(gauche >= -0.5, ou.constData());
            QVERIFY2(gauche + g.largeurNaturelle * s <= g.surface.width() + 0.5, ou.constData());
            // Fills: one of the two directions is used to within one staff space.
            const double parLargeur = g.surface.width() / g.largeurNaturelle;
            const double parHauteur = g.surface.height() / g.hauteurNaturelle;
            QVERIFY2(std::min(parLargeur, parHauteur) - s < 1, ou.constData());
            // Whole device pixels near engraving practice.
            QVERIFY2(std::abs(g.EpaisseurLigne - 0.13 * s) <= 0.5 || g.EpaisseurLigne == 1,
                     ou.constData());
            QVERIFY2(std::abs(g.EpaisseurHampe - 0.12 * s) <= 0.5 || g.EpaisseurHampe == 1,
                     ou.constData());
            QVERIFY2(std::abs(g.EpaisseurTrait - 0.16 * s) <= 0.5 || g.EpaisseurTrait == 1,
                     ou.constData());
            // Every note of the range centres on the rows of its line, or halfway between two
            // lines' rows; the ledger lines are drawn with their own thickness.
            const int bas = std::min(p.NoteBasse, p.NoteHaute);
            const int haut = std::max(p.NoteBasse, p.NoteHaute);
            for (int n = bas; n <= haut; ++n) {
                const int pas = n - g.NumeroLigneDuBas;
                const double centre = g.CentreDeNote(n);
                const auto milieuDesRangees = [&](int k) {
                    if (k >= 0 && k <= 4)
                        return g.RangeeDeLigne(k) + g.EpaisseurLigne / 2.0;
                    const int rangee
                            = int(std::lround(g.CentreDeLigne(k) - g.EpaisseurTrait / 2.0));
                    return rangee + g.EpaisseurTrait / 2.0;
                };
                const int k = int(std::floor(pas / 2.0));
                const double attendu
                        = pas % 2 == 0 ? milieuDesRangees(k)
                                       : (milieuDesRangees(k) + milieuDesRangees(k + 1)) / 2;
                QVERIFY2(std::abs(centre - attendu) <= 0.1 * s,
                         (ou + " note " + QByteArray::number(n)).constData());
                QVERIFY2(centre - 0.6 * s >= 0 && centre + 0.6 * s <= g.surface.height(),
                         (ou + " note " + QByteArray::number(n) + " leaves").constData());
            }
            if (p.AffNomNotes)
                QVERIFY2(g.PosiNomNoteY + g.TailleNoms <= g.surface.height(), ou.constData());
        }
    }
}

void TestGravure::tetesSurLeursLignesEnPixels_data()
{
    QTest::addColumn<QSize>("zone");
    QTest::addColumn<qreal>("dpr");
    for (const QSize zone : {QSize(400, 300), QSize(1280, 720), QSize(1920, 1000)}) {
        for (const qreal dpr : {1.0, 2.0}) {
            QTest::addRow("%d×%d at %g", zone.width(), zone.height(), dpr) << zone << dpr;
        }
    }
}

void TestGravure::tetesSurLeursLignesEnPixels()
{
    QFETCH(QSize, zone);
    QFETCH(qreal, dpr);
    Banc b(Reglages(4, 4, TypeDeNote::noire, TypeDeCle::sol));
    b.Afficher(zone, dpr);
    const QImage &image = b.e.Surface();
    const GeometrieGravee &g = b.e.Gravure();
    QCOMPARE(image.size(), QSize(zone.width() * dpr, zone.height() * dpr));
    QCOMPARE(image.devicePixelRatio(), dpr);
    QCOMPARE(b.e.contenu.nb, 16);

    // The five lines, where nothing but the staff crosses: between the clef and the first note.
    const int colonne = int(g.DebutDesMesures() + 0.5 * g.Interligne);
    const QList<double> lignes = RunsSombres(image, colonne, 0, image.height() - 1);
    QCOMPARE(lignes.size(), 5);
    const double bas = lignes.last();
    const double interligne = (lignes.last() - lignes.first()) / 4;
    QVERIFY(std::abs(interligne - g.Interligne) < 0.01);

    for (int i = 0; i < b.e.contenu.nb; ++i) {
        const EntreeAffichee &entree = b.e.contenu.entrees[size_t(i)];
        const int pas = entree.note - g.NumeroLigneDuBas;
        const double attendu = bas - pas * interligne / 2;
        // The run of ink through the head's centre column, lines and ledger lines included:
        // they lie symmetrically about a head on its line or in its space.
        const int x = int(entree.tete.center().x() * dpr);
        const QList<double> runs
                = RunsSombres(image, x, int(attendu - interligne), int(attendu + interligne));
        QVERIFY2(!runs.isEmpty(), qPrintable(QString::number(i)));
        double mesure = runs.first();
        for (double r : runs) {
            if (std::abs(r - attendu) < std::abs(mesure - attendu))
                mesure = r;
        }
        QVERIFY2(std::abs(mesure - attendu) <= 0.1 * interligne,
                 qPrintable(QStringLiteral("note %1 step %2: ink at %3, line at %4")
                                    .arg(i)
                                    .arg(pas)
                                    .arg(mesure)
                                    .arg(attendu)));
    }

    // Nothing cut: the edges of the surface are blank.
    for (int x = 0; x < image.width(); ++x) {
        QVERIFY(!Noir(image, x, 0));
        QVERIFY(!Noir(image, x, image.height() - 1));
    }
    for (int y = 0; y < image.height(); ++y) {
        QVERIFY(!Noir(image, 0, y));
        QVERIFY(!Noir(image, image.width() - 1, y));
    }
}

void TestGravure::remplitLEcranHD_data()
{
    QTest::addColumn<Parametres>("p");
    QTest::addColumn<double>("hauteurMin");
    // A 1920×1080 screen leaves the staff about 1920×1000 under the menu and the buttons.
    QTest::newRow("4 bars of one quarter note")
            << Reglages(4, 1, TypeDeNote::noire, TypeDeCle::sol) << 0.20;
    QTest::newRow("4 bars of 2 quarter notes")
            << Reglages(4, 2, TypeDeNote::noire, TypeDeCle::sol) << 0.20;
    // Wider than tall: the width binds, the slots keeping their spacing, and the staff is lower
    // (about 19 % at 3 notes a bar, 16 % at 4).
    QTest::newRow("4 bars of 3 quarter notes")
            << Reglages(4, 3, TypeDeNote::noire, TypeDeCle::sol) << 0.18;
    QTest::newRow("4 bars of 4 quarter notes")
            << Reglages(4, 4, TypeDeNote::noire, TypeDeCle::sol) << 0.15;
}

void TestGravure::remplitLEcranHD()
{
    QFETCH(Parametres, p);
    QFETCH(double, hauteurMin);
    Banc b(p);
    const QSize zone(1920, 1000);
    b.Afficher(zone, 1);
    const QImage &image = b.e.Surface();
    int gauche = image.width();
    int droite = -1;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (Noir(image, x, y)) {
                gauche = std::min(gauche, x);
                droite = std::max(droite, x);
            }
        }
    }
    const QList<double> lignes
            = RunsSombres(image,
                          int(b.e.Gravure().DebutDesMesures() + 0.5 * b.e.Gravure().Interligne),
                          0,
                          image.height() - 1);
    QCOMPARE(lignes.size(), 5);
    const double largeur = double(droite - gauche + 1) / zone.width();
    const double hauteur
            = (lignes.last() - lignes.first() + b.e.Gravure().EpaisseurLigne) / zone.height();
    qInfo("width %.1f %%, staff height %.1f %%", largeur * 100, hauteur * 100);
    QVERIFY2(largeur >= 0.8, qPrintable(QString::number(largeur)));
    QVERIFY2(hauteur >= hauteurMin, qPrintable(QString::number(hauteur)));
}

void TestGravure::affichageTropPleinResserre()
{
    // Random values: the staff space is chosen for bars of eighths; four bars of sixteen
    // sixteenths draw their slots closer and still end inside the control.
    const Parametres p = Reglages(4, 4, TypeDeNote::toutes, TypeDeCle::sol);
    for (const auto &[zone, dpr] :
         {std::pair{QSize(1280, 720), 1.0}, std::pair{QSize(703, 300), 2.0}}) {
        GeometrieGravee g = CalculerGravure(p, zone, dpr);
        const auto remplir = [](int parMesure, TypeDeNote type) {
            ContenuAffichage c;
            for (int m = 1; m <= 4; ++m) {
                for (int i = 0; i < parMesure; ++i)
                    c.Ajouter({qint16(m), qint16(30 + (i % 9)), type, 0, {}, {}});
            }
            c.nbMesures = 4;
            return c;
        };
        ContenuAffichage croches = remplir(8, TypeDeNote::croche);
        QCOMPARE(DistanceDeLAffichage(g, croches), 35.0 / 16 * g.Interligne);

        ContenuAffichage pleines = remplir(16, TypeDeNote::doublecroche);
        g.Distance = DistanceDeLAffichage(g, pleines);
        QVERIFY(g.Distance < 35.0 / 16 * g.Interligne);
        QImage surface(g.surface, QImage::Format_RGB32);
        Graveur graveur;
        graveur.Graver(surface, g, pleines, MarquesGravees());
        int droite = 0;
        for (int y = 0; y < surface.height(); ++y) {
            for (int x = 0; x < surface.width(); ++x) {
                if (Noir(surface, x, y))
                    droite = std::max(droite, x);
            }
        }
        QVERIFY2(droite < surface.width() - 1, qPrintable(QString::number(droite)));
        // The slots stay in order, each head right of the one before.
        for (int i = 1; i < pleines.nb; ++i)
            QVERIFY(pleines.entrees[size_t(i)].x > pleines.entrees[size_t(i - 1)].x);
    }
}

void TestGravure::redimensionnerRedessineLeMemeAffichage()
{
    Banc b(Reglages(3, 4, TypeDeNote::toutes, TypeDeCle::sol));
    b.p.AffSilences = true;
    b.Afficher(QSize(800, 300), 1);
    const ContenuAffichage avant = b.e.contenu;
    const int tirages = b.generateur.tirages;
    QVERIFY(tirages > 0);
    const QImage petite = b.e.Surface().copy();

    b.e.setTailleImage(1600, 600, 2);
    // The same bars, nothing drawn from the generator, at the new size and ratio.
    QCOMPARE(b.generateur.tirages, tirages);
    QCOMPARE(b.e.contenu.nb, avant.nb);
    for (int i = 0; i < avant.nb; ++i) {
        QCOMPARE(b.e.contenu.entrees[size_t(i)].note, avant.entrees[size_t(i)].note);
        QCOMPARE(b.e.contenu.entrees[size_t(i)].type, avant.entrees[size_t(i)].type);
    }
    QCOMPARE(b.e.Surface().size(), QSize(3200, 1200));
    QVERIFY(b.e.Gravure().Interligne > 3 * CalculerGravure(b.p, QSize(800, 300), 1).Interligne);
    // Each entry keeps its slot.
    const auto fente = [&](const EntreeAffichee &entree, const GeometrieGravee &g) {
        return std::lround((entree.x * g.dpr - g.DebutDesMesures()) / g.Distance);
    };
    const GeometrieGravee petiteGeo = CalculerGravure(b.p, QSize(800, 300), 1);
    for (int i = 0; i < avant.nb; ++i)
        QCOMPARE(fente(b.e.contenu.entrees[size_t(i)], b.e.Gravure()),
                 fente(avant.entrees[size_t(i)], petiteGeo));

    // Back to the first size: the very same pixels.
    b.e.setTailleImage(800, 300, 1);
    QCOMPARE(b.e.Surface(), petite);

    // A blank surface stays blank when resized: there is no display to redraw.
    b.e.Blanchir();
    b.e.setTailleImage(900, 350, 1);
    const QImage &blanche = b.e.Surface();
    QCOMPARE(blanche.size(), QSize(900, 350));
    for (int y = 0; y < blanche.height(); y += 7) {
        for (int x = 0; x < blanche.width(); x += 7)
            QCOMPARE(blanche.pixel(x, y), qRgb(255, 255, 255));
    }
    QCOMPARE(b.generateur.tirages, tirages);
}

void TestGravure::unRedessinNEffaceQueSonEncre_data()
{
    QTest::addColumn<int>("cle");
    QTest::addColumn<int>("valeurs");
    QTest::addColumn<int>("armure");
    const int doublecroche = int(TypeDeNote::doublecroche);
    const int toutes = int(TypeDeNote::toutes);
    QTest::newRow("sol") << int(TypeDeCle::sol) << doublecroche << 0;
    QTest::newRow("fa") << int(TypeDeCle::fa) << doublecroche << 0;
    // Bars of different widths from one display to the next: the bar lines move.
    QTest::newRow("sol, random values and rests") << int(TypeDeCle::sol) << toutes << 0;
    QTest::newRow("ut3, seven flats, frequent accidentals") << int(TypeDeCle::ut3) << toutes << -7;
}

// A redraw blanks only what the last one inked and keeps the clef: after displays, marks and
// answers written near the clef, the surface is the one a redraw on white gives.
void TestGravure::unRedessinNEffaceQueSonEncre()
{
    QFETCH(int, cle);
    QFETCH(int, valeurs);
    QFETCH(int, armure);
    const bool autreCle = TypeDeCle(cle) != TypeDeCle::sol && TypeDeCle(cle) != TypeDeCle::fa;
    Parametres p = Reglages(4, 4, TypeDeNote(valeurs), autreCle ? TypeDeCle::sol : TypeDeCle(cle));
    p.AffNomNotes = true;
    p.AffSilences = true;
    p.NoteBasse = 14; // ledger lines below the staff and above it
    p.NoteHaute = 50;
    Banc b(p);
    if (autreCle || armure != 0) {
        Extras notation;
        notation.Cle = CleChoisie::ut3;
        notation.Armure = armure;
        notation.Alterations = NiveauAlterations::frequentes;
        b.e.setNotation(notation);
    }
    b.Afficher(QSize(1600, 600), 1);
    for (int affichage = 0; affichage < 12; ++affichage) {
        if (affichage > 0)
            b.e.DessinerAffichage();
        b.e.Marquer(0, Marque::fausse);
        b.e.EcrireReponse(0, QStringLiteral("Sol"));
        b.e.EcrireReponse(0, QStringLiteral("Do"), Marque::juste, 1);
        b.e.Marquer(1, Marque::prochaine);
        const QImage partielle = b.e.Surface().copy();
        // Another size and back: a surface made anew, drawn on white.
        b.e.setTailleImage(900, 400, 1);
        b.e.setTailleImage(1600, 600, 1);
        QVERIFY2(b.e.Surface() == partielle, qPrintable(QString::number(affichage)));
    }
}

void TestGravure::marquesALaMemeEchelle()
{
    Banc b(Reglages(2, 2, TypeDeNote::noire, TypeDeCle::sol));
    b.Afficher(QSize(1000, 400), 2);
    const auto couleurDeTete = [&](int i) {
        const EntreeAffichee &entree = b.e.contenu.entrees[size_t(i)];
        const QPointF centre = QRectF(entree.tete).center() * b.e.Gravure().dpr;
        // A head's pixel off the staff lines and the ledger lines: a quarter head across.
        const GeometrieGravee &g = b.e.Gravure();
        for (int dy = -g.Interligne / 3; dy <= g.Interligne / 3; ++dy) {
            const QColor c = b.e.Surface().pixelColor(int(centre.x()), int(centre.y()) + dy);
            if (c != QColor(Qt::black) && c != QColor(Qt::white))
                return c;
        }
        return b.e.Surface().pixelColor(int(centre.x()), int(centre.y()));
    };
    QCOMPARE(couleurDeTete(0), QColor(Qt::black));

    const QRect change = b.e.Marquer(1, Marque::fausse);
    QVERIFY(change.contains(b.e.contenu.entrees[1].glyphe));
    QCOMPARE(couleurDeTete(1), CouleurDeMarque(Marque::fausse));
    QCOMPARE(couleurDeTete(0), QColor(Qt::black));
    b.e.Marquer(2, Marque::prochaine);
    QCOMPARE(couleurDeTete(2), CouleurDeMarque(Marque::prochaine));

    // The answer given, written above the staff over its note, at the staff's scale.
    b.e.EcrireReponse(1, QStringLiteral("Sol"));
    QCOMPARE(b.e.ReponsesEcrites().size(), size_t(1));
    const QRect ecrite = b.e.ReponsesEcrites()[0];
    const EntreeAffichee &note = b.e.contenu.entrees[1];
    QVERIFY(ecrite.bottom() < note.glyphe.top()
            || ecrite.bottom() < b.e.Gravure().RangeeDeLigne(4) / 2);
    QVERIFY(std::abs(ecrite.center().x() - note.x) <= 2);
    QVERIFY(ecrite.height() >= b.e.Gravure().TailleReponses / 2);
    int rouges = 0;
    const QRect enDevice(ecrite.topLeft() * 2, ecrite.size() * 2);
    for (int y = enDevice.top(); y <= enDevice.bottom(); ++y) {
        for (int x = enDevice.left(); x <= enDevice.right(); ++x) {
            const QColor c = b.e.Surface().pixelColor(x, y);
            rouges += c.red() > 150 && c.green() < 100;
        }
    }
    QVERIFY(rouges > 20);

    // Marks and answers outlive a resize, and go with the next display.
    b.e.setTailleImage(700, 300, 1);
    QCOMPARE(b.e.ReponsesEcrites().size(), size_t(1));
    b.e.DessinerAffichage();
    QCOMPARE(b.e.ReponsesEcrites().size(), size_t(0));
    QCOMPARE(couleurDeTete(1), QColor(Qt::black));
}

void TestGravure::horsReglageRienNeChange()
{
    // Turned off again, the zoom level draws exactly what it draws without ever being on.
    Parametres p = Reglages(2, 3, TypeDeNote::noire, TypeDeCle::sol);
    GenerateurSysteme g1{77};
    GenerateurSysteme g2{77};
    Exercice jamais{p, g1};
    Exercice revenu{p, g2};
    for (Exercice *e : {&jamais, &revenu}) {
        e->images.Creer();
        e->setTailleImage(1920, 301);
    }
    revenu.setPorteeAdaptee(true);
    revenu.setTailleImage(1920, 301, 2);
    revenu.setPorteeAdaptee(false);
    revenu.setTailleImage(1920, 301);
    for (Exercice *e : {&jamais, &revenu}) {
        e->Initialiser();
        e->Demarrer();
        e->DessinerAffichage();
    }
    QCOMPARE(revenu.Surface().devicePixelRatio(), 1.0);
    QCOMPARE(revenu.Surface(), jamais.Surface());
}

void TestGravure::lesMemesNotesATouteTaille_data()
{
    QTest::addColumn<bool>("decalee");
    QTest::newRow("new bars every display") << false;
    QTest::newRow("offset reading") << true;
}

void TestGravure::lesMemesNotesATouteTaille()
{
    // The same seed composes the same displays with the pictures and engraved at any size: the
    // size changes the drawing, never the exercise.
    QFETCH(bool, decalee);
    Parametres p = Reglages(3, 3, TypeDeNote::toutes, TypeDeCle::sol);
    p.AffSilences = true;
    p.LectureDecallee = decalee;
    struct Cas
    {
        bool adaptee;
        QSize zone;
        qreal dpr;
    };
    using Mesure = QList<std::pair<qint16, TypeDeNote>>;
    QList<QList<Mesure>> attendu;
    for (const Cas &c : {Cas{false, {1920, 301}, 1},
                         Cas{true, {400, 300}, 1},
                         Cas{true, {1920, 1000}, 2},
                         Cas{true, {1280, 720}, 3}}) {
        GenerateurSysteme generateur{99};
        Exercice e{p, generateur};
        e.images.Creer();
        e.setPorteeAdaptee(c.adaptee);
        e.setTailleImage(c.zone.width(), c.zone.height(), c.dpr);
        e.Initialiser();
        e.Demarrer();
        QList<QList<Mesure>> affichages;
        for (int n = 0; n < 4; ++n) {
            e.DessinerAffichage();
            QList<Mesure> mesures(e.contenu.nbMesures);
            for (int i = 0; i < e.contenu.nb; ++i) {
                const EntreeAffichee &entree = e.contenu.entrees[size_t(i)];
                mesures[entree.mesure - 1] << std::pair{entree.note, entree.type};
            }
            affichages << mesures;
            // A resize between two displays changes nothing of the next one.
            if (c.adaptee)
                e.setTailleImage(c.zone.width() - 10 * n, c.zone.height(), c.dpr);
        }
        if (attendu.isEmpty())
            attendu = affichages;
        else
            QCOMPARE(affichages, attendu);
    }
    // In offset reading each display repeats the bars of the one before but its first.
    for (int n = 1; n < attendu.size(); ++n) {
        QCOMPARE(attendu[n].size(), 3);
        QCOMPARE(attendu[n].mid(0, 2) == attendu[n - 1].mid(1, 2), decalee);
    }
}

QTEST_MAIN(TestGravure)
#include "tst_gravure.moc"
