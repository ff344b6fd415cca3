#include "ui/enrolement.h"
#include "voixsynthese.h"

#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

// "Ma voix…": which take is asked for, what is kept, and the window that records it.
class TestEnrolement : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void unDossierVideDemandeToutEnOrdre();
    void unePriseSansMotNEstPasGardee();
    void prisesGardeesSupprimeesEtAbimees();
    void enregistreurA48kHz();
    void fenetreEnregistreLaPriseDemandee();

private:
    // A take as a microphone at 48 kHz would give it: 2 s, the word after 0.4 s.
    std::vector<float> PriseA48kHz(int nom) const;

    std::array<std::vector<float>, Voix::NbNoms> m_mots;
    bool m_disponible = false;
};

void TestEnrolement::initTestCase()
{
    if (!Synthese::Disponible())
        return;
    Synthese::Noms noms;
    QString erreur;
    QVERIFY2(Synthese::DireLesNoms(QStringLiteral("fr+m3"), 150, 50, noms, &erreur),
             qPrintable(erreur));
    m_mots = noms.mots;
    m_disponible = true;
}

std::vector<float> TestEnrolement::PriseA48kHz(int nom) const
{
    std::vector<float> prise(size_t(2 * 48000), 0.f);
    const std::vector<float> &mot = m_mots[size_t(nom)];
    for (size_t n = 0; n + 1 < mot.size() && 19200 + 3 * n + 2 < prise.size(); ++n) {
        for (size_t k = 0; k < 3; ++k)
            prise[19200 + 3 * n + k] = mot[n] + (mot[n + 1] - mot[n]) * float(k) / 3;
    }
    return prise;
}

void TestEnrolement::unDossierVideDemandeToutEnOrdre()
{
    QTemporaryDir dossier;
    const ModeleEnrolement modele(dossier.path());
    int nom = -1;
    int prise = -1;
    QVERIFY(modele.Suivante(nom, prise));
    QCOMPARE(nom, 0);
    QCOMPARE(prise, 1);
    QCOMPARE(modele.TexteDe(3, 2), QStringLiteral("à enregistrer"));
    QCOMPARE(ModeleEnrolement::Consigne(1, 2), QStringLiteral("Dites « ré » (prise 2 sur 3)."));
    QString raison;
    QVERIFY(!modele.Complet(&raison));
    QCOMPARE(raison,
             QStringLiteral("Il manque encore une prise pour « do », « ré », « mi », "
                            "« fa », « sol », « la », « si »."));
}

void TestEnrolement::unePriseSansMotNEstPasGardee()
{
    QTemporaryDir dossier;
    ModeleEnrolement modele(dossier.path());
    QString erreur;
    const std::vector<float> silence(Voix::Frequence * 2, 0.f);
    QVERIFY(!modele.Garder(4, 1, silence, &erreur));
    QCOMPARE(erreur,
             QStringLiteral("Cette prise de « sol » n’est pas gardée : on n’y entend "
                            "rien : la voix est trop faible. Recommencez."));
    // A steady hum is no word either.
    std::vector<float> bourdon(Voix::Frequence * 2);
    for (size_t n = 0; n < bourdon.size(); ++n)
        bourdon[n] = float(0.3 * std::sin(0.1 * double(n)));
    QVERIFY(!modele.Garder(4, 1, bourdon, &erreur));
    QVERIFY2(erreur.contains(QStringLiteral("pas de mot qui se détache")), qPrintable(erreur));
    QVERIFY(!QFile::exists(CheminDePrise(dossier.path(), 4, 1)));
    QCOMPARE(modele.PriseDe(4, 1).etat, ModeleEnrolement::Etat::absente);
}

void TestEnrolement::prisesGardeesSupprimeesEtAbimees()
{
    if (!m_disponible)
        QSKIP("espeak-ng or sox is not installed");
    QTemporaryDir dossier;
    ModeleEnrolement modele(dossier.path());
    QString erreur;
    for (int nom = 0; nom < Voix::NbNoms; ++nom) {
        std::vector<float> prise(Voix::Frequence / 4, 0.f);
        prise.insert(prise.end(), m_mots[size_t(nom)].begin(), m_mots[size_t(nom)].end());
        prise.resize(prise.size() + Voix::Frequence / 4, 0.f);
        QVERIFY2(modele.Garder(nom, 1, prise, &erreur), qPrintable(erreur));
    }
    QVERIFY2(modele.Complet(&erreur), qPrintable(erreur));
    QVERIFY2(VoixPrete(&erreur, dossier.path()), qPrintable(erreur));
    int nom = -1;
    int prise = -1;
    QVERIFY(modele.Suivante(nom, prise));
    QCOMPARE(prise, 2); // every name's first take is there: the second of "do" comes next
    QCOMPARE(nom, 0);

    QVERIFY(modele.Supprimer(6, 1, &erreur));
    QVERIFY(!QFile::exists(CheminDePrise(dossier.path(), 6, 1)));
    QVERIFY(!modele.Complet());

    QFile abime(CheminDePrise(dossier.path(), 2, 3));
    QVERIFY(abime.open(QIODevice::WriteOnly));
    abime.write("RIFF????WAVE");
    abime.close();
    ModeleEnrolement relu(dossier.path());
    QCOMPARE(relu.PriseDe(2, 1).etat, ModeleEnrolement::Etat::prete);
    QCOMPARE(relu.PriseDe(2, 3).etat, ModeleEnrolement::Etat::inutilisable);
    QCOMPARE(relu.PriseDe(2, 3).message, QStringLiteral("le fichier n’est pas un son lisible"));
    QCOMPARE(relu.TexteDe(2, 3), QStringLiteral("inutilisable"));
    QCOMPARE(relu.PriseDe(6, 1).etat, ModeleEnrolement::Etat::absente);
}

void TestEnrolement::enregistreurA48kHz()
{
    EnregistreurPrise e;
    QVERIFY(!e.EnCours());
    e.Commencer(48000);
    std::vector<float> bloc(4800);
    for (size_t n = 0; n < bloc.size(); ++n)
        bloc[n] = float(0.1 * std::sin(2 * 3.14159265 * 440 * double(n) / 48000));
    int blocs = 0;
    while (!e.Ajouter(bloc.data(), int(bloc.size())))
        ++blocs;
    QCOMPARE(blocs, 19);                            // 2 s at 48 kHz in blocks of 100 ms
    QVERIFY(std::abs(e.Niveau() - (-23.f)) < 0.5f); // a sine of peak 0.1
    const std::vector<float> prise = e.Prise();
    QVERIFY(std::abs(int(prise.size()) - 2 * Voix::Frequence) <= 2);
    // Full: nothing more is taken.
    QVERIFY(e.Ajouter(bloc.data(), int(bloc.size())));
    QCOMPARE(e.Prise().size(), prise.size());
}

void TestEnrolement::fenetreEnregistreLaPriseDemandee()
{
    if (!m_disponible)
        QSKIP("espeak-ng or sox is not installed");
    QTemporaryDir dossier;
    FenetreEnrolement fenetre(nullptr, dossier.path());
    QSignalSpy capture(&fenetre, &FenetreEnrolement::captureDemandee);
    auto *consigne = fenetre.findChild<QLabel *>(QStringLiteral("consigne"));
    auto *table = fenetre.findChild<QTableWidget *>(QStringLiteral("tablePrises"));
    auto *enregistrer = fenetre.findChild<QPushButton *>(QStringLiteral("boutonEnregistrer"));
    QVERIFY(consigne && table && enregistrer);
    QCOMPARE(consigne->text(), QStringLiteral("Dites « do » (prise 1 sur 3)."));
    QCOMPARE(fenetre.windowTitle(), QStringLiteral("Ma voix"));

    // Samples before the button is pressed are not a take.
    const std::vector<float> prise = PriseA48kHz(0);
    fenetre.Alimenter(prise.data(), 4800, 48000);
    QTest::mouseClick(enregistrer, Qt::LeftButton);
    QCOMPARE(capture.size(), 1);
    QCOMPARE(capture[0][0].toBool(), true);
    QVERIFY(!enregistrer->isEnabled());
    for (size_t n = 0; n < prise.size(); n += 960)
        fenetre.Alimenter(prise.data() + n, 960, 48000);
    QCOMPARE(capture.size(), 2);
    QCOMPARE(capture[1][0].toBool(), false);
    QVERIFY(QFile::exists(CheminDePrise(dossier.path(), 0, 1)));
    QCOMPARE(table->item(0, 0)->text(), QStringLiteral("prête"));
    QCOMPARE(fenetre.PriseChoisie(), 2);
    QCOMPARE(consigne->text(), QStringLiteral("Dites « do » (prise 2 sur 3)."));
    QCOMPARE(fenetre.Message(), QStringLiteral("Prise gardée."));

    // A take of silence: said plainly, and asked again.
    QTest::mouseClick(enregistrer, Qt::LeftButton);
    const std::vector<float> silence(size_t(2 * 48000), 0.f);
    fenetre.Alimenter(silence.data(), int(silence.size()), 48000);
    QVERIFY2(fenetre.Message().startsWith(QStringLiteral("Cette prise de « do » n’est pas "
                                                         "gardée")),
             qPrintable(fenetre.Message()));
    QCOMPARE(table->item(0, 1)->text(), QStringLiteral("à enregistrer"));
    QCOMPARE(fenetre.PriseChoisie(), 2);

    // Redoing the first take replaces its file.
    fenetre.Selectionner(0, 1);
    QCOMPARE(enregistrer->text(), QStringLiteral("Refaire"));
    fenetre.Supprimer();
    QVERIFY(!QFile::exists(CheminDePrise(dossier.path(), 0, 1)));
    QCOMPARE(table->item(0, 0)->text(), QStringLiteral("à enregistrer"));
}

QTEST_MAIN(TestEnrolement)
#include "tst_enrolement.moc"
