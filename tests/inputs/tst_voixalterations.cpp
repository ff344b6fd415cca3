#include "inputs/voixalterations.h"
#include "inputs/voixentree.h"
#include "inputs/voixgabarits.h"
#include "inputs/voixreconnaisseur.h"
#include "voixsynthese.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

// "dièse" and "bémol" said after a name: one answer with its accidental, while the display
// shows altered notes; and nothing changed for a learner who never enrolled them.
class TestVoixAlterations : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void jonction_data();
    void jonction();

    void nomsAlteresEntendus_data();
    void nomsAlteresEntendus();
    void entreeVoixDonneLAlteration();

    void anciennesPrisesSansLesDeuxMots();

private:
    // The takes of the nine words, as recorded in a room of sox's `reverberance` (0: dry).
    bool Enroler(int reverberance, bool bruit, GabaritsVoix &gabarits) const;

    bool m_disponible = false;
    GabaritsVoix m_gabarits; // the seven names, "dièse" and "bémol"
    std::vector<Synthese::NomsEtAlterations> m_prises;
    Instant m_origine = Horloge::now();
};

namespace {

using Synthese::Reglage;
const QString Voix1 = QStringLiteral("fr+f2");

Instant A(qint64 ms)
{
    static const Instant origine = Horloge::now();
    return origine + std::chrono::milliseconds(ms);
}

} // namespace

void TestVoixAlterations::initTestCase()
{
    if (!Synthese::Disponible())
        return;
    QString erreur;
    QVERIFY2(Synthese::DireLesPrises(Voix1, m_prises, &erreur), qPrintable(erreur));
    QVERIFY(Enroler(0, false, m_gabarits));
    QVERIFY(m_gabarits.Complets());
    QVERIFY(m_gabarits.AlterationsCompletes());
    m_disponible = true;
}

bool TestVoixAlterations::Enroler(int reverberance, bool bruit, GabaritsVoix &gabarits) const
{
    return Synthese::EnrolerDansLaSalle(m_prises, reverberance, bruit, gabarits);
}

// A script of what the recogniser settles and how far the stream is heard, in ms:
//   "fa 0-200" a name heard surely, "fa? 0-200" unsurely, "fa~ 0-200" surely but hardly told
//   from "bémol", "dièse 220-500", "bémol 150-500 son 0" in a sound that began at 0 ms;
//   "@450" the stream heard up to 450 ms between words, "@450 mot 300" with a word begun at
//   300 ms being heard.
// What comes out: "Fa♯@1" for a sure answer given at the script's second step, "?Fa@1" unsure.
void TestVoixAlterations::jonction_data()
{
    QTest::addColumn<bool>("attendre");
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("sorties");

    QTest::newRow("a name and its sharp") << true << "fa 0-200; dièse 220-500"
                                          << "Fa♯@1";
    QTest::newRow("a name and its flat") << true << "si 0-200; bémol 200-520"
                                         << "Si♭@1";
    QTest::newRow("a name alone waits out the gap, not more") << true << "la 0-200; @440; @460"
                                                              << "La@2";
    QTest::newRow("a word begun within the gap keeps it waiting")
            << true << "fa 0-200; @460 mot 420; @700 mot 420; dièse 420-700"
            << "Fa♯@3";
    QTest::newRow("a word begun after the gap does not") << true << "fa 0-200; @470 mot 460"
                                                         << "Fa@1";
    QTest::newRow("however long the word begun lasts")
            << true << "fa 0-200; @1600 mot 300; @1710 mot 300"
            << "Fa@2";
    QTest::newRow("an accidental said too late alters nothing")
            << true << "fa 0-200; dièse 500-800; @2000"
            << "Fa@1";
    QTest::newRow("a lone accidental is no answer")
            << true << "dièse 0-300; @900; bémol 1000-1300; @2000"
            << "";
    QTest::newRow("an accidental whose name was swallowed asks for both")
            << true << "bémol 150-500 son 0"
            << "?Bémol@0";
    QTest::newRow("not when the sound before it was a word already settled")
            << true << "fa 0-200; @500; bémol 600-900 son 0"
            << "Fa@1";
    QTest::newRow("nor without altered notes") << false << "bémol 150-500 son 0"
                                               << "";
    QTest::newRow("two names, two naturals") << true << "do 0-200; ré 210-400; @1000"
                                             << "Do@1 Ré@2";
    QTest::newRow("an unsure accidental makes the answer unsure")
            << true << "sol 0-200; dièse? 230-500"
            << "?Sol♯@1";
    QTest::newRow("an unsure word within the gap may have been the accidental")
            << true << "la 0-200; do? 360-500; @2000"
            << "?La@1";
    QTest::newRow("an unsure word after the gap is one of its own")
            << true << "la 0-200; do? 460-600; @2000"
            << "La@1 ?Do@1";
    QTest::newRow("a name hardly told from « bémol » within the gap is as unsure")
            << true << "fa 0-200; sol~ 210-500; @2000"
            << "?Fa@1";
    QTest::newRow("a name told from « bémol » well enough is a name")
            << true << "fa 0-200; sol 210-500; @2000"
            << "Fa@1 Sol@2";
    QTest::newRow("an unsure name is asked again at once") << true << "mi? 0-200; dièse 210-500"
                                                           << "?Mi@0";
    QTest::newRow("without altered notes, at once, and the accidental is dropped")
            << false << "fa 0-200; dièse 210-500; la 900-1100"
            << "Fa@0 La@2";
}

void TestVoixAlterations::jonction()
{
    QFETCH(bool, attendre);
    QFETCH(QString, script);
    QFETCH(QString, sorties);
    static const QStringList noms = {QStringLiteral("do"),
                                     QStringLiteral("ré"),
                                     QStringLiteral("mi"),
                                     QStringLiteral("fa"),
                                     QStringLiteral("sol"),
                                     QStringLiteral("la"),
                                     QStringLiteral("si"),
                                     QStringLiteral("dièse"),
                                     QStringLiteral("bémol")};
    AlterationsVoix jonction;
    jonction.setAttendre(attendre);
    QStringList sorti;
    int etape = 0;
    jonction.setSortie([&](const DecisionVoix &d) {
        QString texte = (d.sur ? QString() : QStringLiteral("?")) + noms[d.nom];
        texte[d.sur ? 0 : 1] = texte[d.sur ? 0 : 1].toUpper();
        sorti << texte + TexteDAlteration(d.alteration) + QStringLiteral("@%1").arg(etape);
    });
    static const QRegularExpression mot(
            QStringLiteral("^(\\S+?)(\\?|~)? (\\d+)-(\\d+)(?: son (\\d+))?$"));
    static const QRegularExpression avance(QStringLiteral("^@(\\d+)(?: mot (\\d+))?$"));
    for (const QString &pas : script.split(QStringLiteral("; "))) {
        if (const auto m = mot.match(pas); m.hasMatch()) {
            DecisionVoix d;
            d.nom = int(noms.indexOf(m.captured(1)));
            QVERIFY2(d.nom >= 0, qPrintable(pas));
            d.sur = m.captured(2) != QStringLiteral("?");
            d.ecart = 1;
            if (m.captured(2) == QStringLiteral("~")) {
                // Sure, but "bémol" next nearest, by a margin a name has barely to reach.
                d.second = Voix::Bemol;
                d.ecart = 0.1f;
            }
            d.debut = A(m.captured(3).toInt());
            d.son = d.debut;
            if (const int son = m.captured(5).toInt(); !m.captured(5).isEmpty())
                d.son = A(son);
            d.fin = A(m.captured(4).toInt());
            d.decision = d.fin + std::chrono::milliseconds(60);
            jonction.Entendre(d);
        } else if (const auto a = avance.match(pas); a.hasMatch()) {
            std::optional<Instant> commence;
            if (!a.captured(2).isEmpty())
                commence = A(a.captured(2).toInt());
            jonction.Avancer(A(a.captured(1).toInt()), commence);
        } else {
            QFAIL(qPrintable(QStringLiteral("bad step: ") + pas));
        }
        ++etape;
    }
    QCOMPARE(sorti.join(QLatin1Char(' ')), sorties);
}

void TestVoixAlterations::nomsAlteresEntendus_data()
{
    QTest::addColumn<int>("reverberance"); // sox's, 0: dry
    QTest::addColumn<bool>("bruit");
    QTest::addColumn<double>("objectif"); // share of phrases right, in percent
    // In a room, "bémol" said fast after a name may be heard unsurely: asked again, never
    // taken for a name.
    QTest::newRow("dry") << 0 << false << 100.0;
    QTest::newRow("dry, pink noise 20 dB SNR") << 0 << true << 100.0;
    QTest::newRow("room of 0.6 s") << 29 << false << 85.0;
    QTest::newRow("room of 1.0 s, pink noise") << 42 << true << 85.0;
}

void TestVoixAlterations::nomsAlteresEntendus()
{
    QFETCH(int, reverberance);
    QFETCH(bool, bruit);
    QFETCH(double, objectif);
    if (!m_disponible)
        QSKIP("espeak-ng or sox is not installed");
    // Phrases said in one breath, at speeds and pitches the takes do not have, 1.5 s apart:
    // each is one answer, "dièse" or "bémol" alone none. The takes are recorded in the same
    // room, as the learner would.
    GabaritsVoix gabarits;
    QVERIFY(Enroler(reverberance, bruit, gabarits));
    const std::array<Reglage, 2> essais = {{{125, 38}, {180, 64}}};
    Synthese::Bilan bilan;
    std::vector<qint64> ecarts;
    QStringList fautes;
    for (size_t i = 0; i < essais.size(); ++i) {
        const std::vector<Synthese::PhraseAlteree> phrases
                = Synthese::PhrasesAlterees(unsigned(5 + i));
        Synthese::Enregistrement enr;
        QString erreur;
        QVERIFY2(Synthese::DireLesPhrases(
                         Voix1, essais[i].vitesse, essais[i].hauteur, phrases, 1.5, enr, &erreur),
                 qPrintable(erreur));
        if (bruit)
            Synthese::AjouterBruitRose(enr, 20, 7);
        QVERIFY2(Synthese::Reverberer(enr.audio, reverberance, &erreur), qPrintable(erreur));
        ReconnaisseurVoix reconnaisseur(gabarits);
        bilan.Ajouter(Synthese::EcouterAlterees(reconnaisseur, enr, phrases, &ecarts, &fautes));
    }
    QStringList textes;
    for (qint64 e : ecarts)
        textes << QString::number(e);
    qInfo("%d of %d phrases right, median latency %.0f ms; gaps from a name to its accidental "
          "(ms): %s; %s",
          bilan.justes,
          bilan.Mots(),
          Synthese::Mediane(bilan.latences),
          qPrintable(textes.join(QLatin1Char(' '))),
          qPrintable(fautes.join(QStringLiteral(", "))));
    QCOMPARE(bilan.Mots(), 2 * 10);
    QVERIFY2(std::all_of(ecarts.begin(),
                         ecarts.end(),
                         [](qint64 e) { return e < AlterationsVoix::Ecart.count(); }),
             qPrintable(textes.join(QLatin1Char(' '))));
    // A lone "dièse" never answers, and no phrase is surely wrong: what is not right is asked
    // again.
    QVERIFY2(bilan.extras == 0 && bilan.fausses == 0 && bilan.manques == 0
                     && 100.0 * bilan.justes >= objectif * bilan.Mots(),
             qPrintable(fautes.join(QStringLiteral("; "))));
    // A name said alone waits for its accidental no longer than the gap, after the word's own
    // end and the echo that holds it open.
    QVERIFY2(Synthese::Centile(bilan.latences, 1)
                     <= AlterationsVoix::Ecart.count() + 150 + 10 * reverberance,
             qPrintable(QString::number(Synthese::Centile(bilan.latences, 1))));
}

void TestVoixAlterations::entreeVoixDonneLAlteration()
{
    if (!m_disponible)
        QSKIP("espeak-ng or sox is not installed");
    // "fa dièse", "la", "si bémol" through the live input, on a display with altered notes;
    // then "la" on one without, answered as soon as it is heard.
    std::vector<float> son(size_t(Voix::Frequence) / 2, 0.f);
    std::vector<qint64> fins;
    for (const char *texte : {"fa dièse", "la", "si bémol"}) {
        std::vector<float> phrase;
        QString erreur;
        QVERIFY2(Synthese::Dire(QString::fromUtf8(texte), Voix1, 140, 40, phrase, &erreur),
                 qPrintable(erreur));
        son.insert(son.end(), phrase.begin(), phrase.end());
        fins.push_back(qint64(son.size()));
        son.resize(son.size() + size_t(Voix::Frequence), 0.f);
    }
    EntreeVoix entree;
    QSignalSpy reponses(&entree, &EntreeVoix::reponse);
    QString erreur;
    QVERIFY2(entree.Entendre(m_gabarits, &erreur), qPrintable(erreur));
    entree.NouvelAffichage(true);
    const auto alimenter = [&](const std::vector<float> &s, Instant debut) {
        for (size_t n = 0; n + 160 <= s.size(); n += 160) {
            entree.Alimenter(s.data() + n,
                             160,
                             Voix::Frequence,
                             debut + std::chrono::microseconds(qint64(n) * 1000 / 16));
        }
    };
    alimenter(son, m_origine);
    QTRY_COMPARE_WITH_TIMEOUT(reponses.size(), 3, 10000);
    const std::array<std::pair<int, int>, 3> attendues = {{{3, 1}, {5, 0}, {6, -1}}};
    for (int i = 0; i < 3; ++i) {
        const Reponse r = reponses[i][0].value<Reponse>();
        QCOMPARE(r.genre, Reponse::Genre::nom);
        QCOMPARE(std::pair(int(r.valeur), int(r.alteration)), attendues[size_t(i)]);
    }

    entree.NouvelAffichage(false);
    std::vector<float> la;
    QVERIFY(Synthese::Dire(QStringLiteral("la"), Voix1, 140, 40, la, &erreur));
    // The word, then only as much quiet as the recogniser needs to close it: no waiting for an
    // accidental would fit in it.
    la.insert(la.begin(), size_t(Voix::Frequence) / 2, 0.f);
    la.resize(la.size() + size_t(Voix::Frequence) / 10, 0.f);
    alimenter(la, m_origine + std::chrono::seconds(30));
    QTRY_COMPARE_WITH_TIMEOUT(reponses.size(), 4, 10000);
    const Reponse r = reponses[3][0].value<Reponse>();
    QCOMPARE(std::pair(int(r.valeur), int(r.alteration)), std::pair(5, 0));

    // A name still waiting for its accidental when the display changes answers the display it
    // was said for, before the change.
    entree.NouvelAffichage(true);
    alimenter(la, m_origine + std::chrono::seconds(40));
    QTRY_VERIFY_WITH_TIMEOUT(entree.NomEnAttente(), 10000);
    QCOMPARE(reponses.size(), 4);
    entree.NouvelAffichage(false);
    QCOMPARE(reponses.size(), 5);
    QCOMPARE(int(reponses[4][0].value<Reponse>().valeur), 5);
    entree.Fermer();
}

void TestVoixAlterations::anciennesPrisesSansLesDeuxMots()
{
    if (!m_disponible)
        QSKIP("espeak-ng or sox is not installed");
    // Takes recorded before "dièse" and "bémol" were asked for: the names still work, and a
    // key in force asks for the two words, by name.
    QTemporaryDir dossier;
    QString erreur;
    for (int p = 0; p < 3; ++p) {
        for (int nom = 0; nom < Voix::NbNoms; ++nom) {
            const std::vector<float> prise = Synthese::AvecSilence(m_prises[size_t(p)].mots[nom]);
            QVERIFY(EcrirePrise(CheminDePrise(dossier.path(), nom, p + 1),
                                prise.data(),
                                int(prise.size()),
                                &erreur));
        }
    }
    QVERIFY(VoixPrete(&erreur, dossier.path()));
    // What Préférences says of them once a key is chosen: not ready, and why.
    QVERIFY(!VoixPrete(&erreur, dossier.path(), true));
    QVERIFY2(erreur.contains(QStringLiteral("« dièse » et « bémol »")), qPrintable(erreur));
    const ChargementVoix anciennes = ChargerPrises(dossier.path(), true);
    QVERIFY(anciennes.erreurs.isEmpty());
    QCOMPARE(anciennes.gabarits.gabarits.size(), size_t(21));
    QVERIFY(anciennes.gabarits.Complets());
    QVERIFY(!anciennes.gabarits.AlterationsCompletes(&erreur));
    QVERIFY2(erreur.contains(QStringLiteral("pas encore de prise pour « dièse » et « bémol » : "
                                            "enregistrez ces mots dans « Ma voix… »")),
             qPrintable(erreur));

    Extras extras;
    extras.Armure = -3;
    EntreeVoix entree;
    entree.setDossier(dossier.path());
    erreur.clear();
    QVERIFY(!entree.Ouvrir(extras, &erreur));
    QVERIFY(!entree.Ouverte());
    QVERIFY2(erreur.contains(QStringLiteral("« dièse » et « bémol »")), qPrintable(erreur));

    // With "bémol" alone recorded, "dièse" is still asked for; with both, the input opens as
    // far as the takes go, and without a key nothing of them is even loaded.
    for (int p = 0; p < 3; ++p) {
        const std::vector<float> prise
                = Synthese::AvecSilence(m_prises[size_t(p)].mots[Voix::Bemol]);
        QVERIFY(EcrirePrise(CheminDePrise(dossier.path(), Voix::Bemol, p + 1),
                            prise.data(),
                            int(prise.size()),
                            &erreur));
    }
    QVERIFY(!ChargerPrises(dossier.path(), true).gabarits.AlterationsCompletes(&erreur));
    QVERIFY2(erreur.contains(QStringLiteral("pour « dièse » :")), qPrintable(erreur));
    for (int p = 0; p < 3; ++p) {
        const std::vector<float> prise
                = Synthese::AvecSilence(m_prises[size_t(p)].mots[Voix::Diese]);
        QVERIFY(EcrirePrise(CheminDePrise(dossier.path(), Voix::Diese, p + 1),
                            prise.data(),
                            int(prise.size()),
                            &erreur));
    }
    QCOMPARE(CheminDePrise(dossier.path(), Voix::Diese, 2),
             dossier.path() + QStringLiteral("/diese-2.wav"));
    const ChargementVoix toutes = ChargerPrises(dossier.path(), true);
    QCOMPARE(toutes.gabarits.gabarits.size(), size_t(27));
    QVERIFY(toutes.gabarits.AlterationsCompletes());
    QVERIFY(VoixPrete(&erreur, dossier.path(), true));
    QCOMPARE(ChargerPrises(dossier.path()).gabarits.gabarits.size(), size_t(21));
}

QTEST_GUILESS_MAIN(TestVoixAlterations)
#include "tst_voixalterations.moc"
