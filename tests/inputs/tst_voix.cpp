#include "inputs/voixentree.h"
#include "inputs/voixgabarits.h"
#include "inputs/voixreconnaisseur.h"
#include "voixsynthese.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <cstdlib>
#include <new>
#include <thread>

// Allocations made by this thread while `t_compter` is set: the recogniser must make none once
// built, however long it hears.
namespace {
thread_local bool t_compter = false;
std::atomic<long> g_allocations = 0;
} // namespace

void *operator new(std::size_t taille)
{
    if (t_compter)
        ++g_allocations;
    if (void *p = std::malloc(taille ? taille : 1))
        return p;
    throw std::bad_alloc();
}
void operator delete(void *p) noexcept
{
    std::free(p);
}
void operator delete(void *p, std::size_t) noexcept
{
    std::free(p);
}

// Names said by one synthetic voice, enrolled with three takes at settings that the hearing
// never uses, then heard at other speeds and pitches.
class TestVoix : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void prisesSurDisque();
    void prisesInutilisables_data();
    void prisesInutilisables();
    void voixPreteQuandChaqueNomASaPrise();

    void nomsEntendus_data();
    void nomsEntendus();
    void latenceEtFaussesSurLEnsemble();
    void riensNEstUnNom_data();
    void riensNEstUnNom();
    void deuxNomsQuiSeValentRestentIncertains();
    void uneVoixBienPlusFaibleResteEntendue_data();
    void uneVoixBienPlusFaibleResteEntendue();
    void dansUneSalleLEchoNEstPasUnNom_data();
    void dansUneSalleLEchoNEstPasUnNom();
    void lEchoDUnNomNEstPasRedemande();
    void unNomDitAuRythmeDeCeuxDAvant();
    void lesNomsJustesAffinentLesPrisesSiPermis();
    void rienNAlloueEnEcoutant();

    void entreeVoixA48kHz();
    void entreeVoixRefuseSansPrises();

private:
    // The takes as recorded in a room of sox's `reverberance` (0: dry), with or without noise.
    bool PrisesDansLaSalle(int reverberance, bool bruit, GabaritsVoix &gabarits);
    // The takes of another voice, said and recorded in the room.
    static bool
    PrisesDUneVoixDansLaSalle(const QString &voix, int reverberance, GabaritsVoix &gabarits);

    bool m_disponible = false;
    GabaritsVoix m_gabarits;
    std::vector<Synthese::Noms> m_prises;
    std::array<Synthese::Noms, 2> m_essais;
    std::array<Synthese::Noms, 2> m_essaisRapides;
    std::vector<float> m_clic;
    Synthese::Bilan m_total;
};

namespace {

using Synthese::Reglage;
constexpr std::array<Reglage, 2> Essais = {{{122, 36}, {182, 66}}};
constexpr std::array<Reglage, 2> EssaisRapides = {{{165, 38}, {190, 64}}};
const QString Voix1 = QStringLiteral("fr+f2");

// What a test heard, for its failure message.
QString Resume(const Synthese::Bilan &b)
{
    return QStringLiteral("%1 right, %2 wrong, %3 unsure, %4 missed, %5 extra")
            .arg(b.justes)
            .arg(b.fausses)
            .arg(b.incertains)
            .arg(b.manques)
            .arg(b.extras);
}

} // namespace

void TestVoix::initTestCase()
{
    if (!Synthese::Disponible())
        return; // the cases that need speech skip, each saying why
    QString erreur;
    QVERIFY2(Synthese::DireLesPrises(Voix1, m_prises, &erreur), qPrintable(erreur));
    for (size_t e = 0; e < Essais.size(); ++e) {
        QVERIFY2(Synthese::DireLesNoms(
                         Voix1, Essais[e].vitesse, Essais[e].hauteur, m_essais[e], &erreur),
                 qPrintable(erreur));
        QVERIFY2(Synthese::DireLesNoms(Voix1,
                                       EssaisRapides[e].vitesse,
                                       EssaisRapides[e].hauteur,
                                       m_essaisRapides[e],
                                       &erreur,
                                       4),
                 qPrintable(erreur));
    }
    QStringList erreurs;
    m_gabarits = Synthese::Enroler(m_prises, &erreurs);
    QVERIFY2(erreurs.isEmpty(), qPrintable(erreurs.join(QLatin1Char('\n'))));
    QCOMPARE(int(m_gabarits.gabarits.size()), 21);
    m_clic = Synthese::LireA16kHz(
            QStringLiteral(PORTELECTEUR_SOURCES "/resources/sons/SonMetronome0.wav"));
    QVERIFY(!m_clic.empty());
    m_disponible = true;
}

void TestVoix::prisesSurDisque()
{
    QTemporaryDir dossier;
    std::vector<float> son(4000);
    for (size_t n = 0; n < son.size(); ++n)
        son[n] = float(0.5 * std::sin(0.05 * double(n)));
    son[10] = 3.f; // beyond full scale: clipped, not wrapped round
    const QString chemin = CheminDePrise(dossier.path() + QStringLiteral("/voix"), 1, 2);
    QCOMPARE(chemin, dossier.path() + QStringLiteral("/voix/re-2.wav"));
    QString erreur;
    QVERIFY2(EcrirePrise(chemin, son.data(), int(son.size()), &erreur), qPrintable(erreur));

    std::vector<float> relu;
    QVERIFY2(LirePrise(chemin, relu, &erreur), qPrintable(erreur));
    QCOMPARE(relu.size(), son.size());
    QVERIFY(relu[10] > 0.99f);
    for (size_t n = 20; n < son.size(); n += 97)
        QVERIFY(std::abs(relu[n] - son[n]) < 1e-4f);
    QCOMPARE(QDir(dossier.path() + QStringLiteral("/voix")).entryList(QDir::Files),
             QStringList{QStringLiteral("re-2.wav")}); // no temporary file left behind
}

void TestVoix::prisesInutilisables_data()
{
    QTest::addColumn<QByteArray>("contenu"); // empty: no file; "sox:…": sox arguments
    QTest::addColumn<QString>("raison");

    QTest::newRow("missing") << QByteArray() << QStringLiteral("absent");
    QTest::newRow("not a sound") << QByteArray("RIFF, mais rien de plus")
                                 << QStringLiteral("pas un son lisible");
    QTest::newRow("empty file") << QByteArray("") << QStringLiteral("pas un son lisible");
    QTest::newRow("stereo") << QByteArray("sox:-r 16000 -c 2")
                            << QStringLiteral("mono à 16 kHz (2 voie(s) à 16000 Hz)");
    QTest::newRow("44.1 kHz") << QByteArray("sox:-r 44100 -c 1")
                              << QStringLiteral("(1 voie(s) à 44100 Hz)");
}

void TestVoix::prisesInutilisables()
{
    QFETCH(QByteArray, contenu);
    QFETCH(QString, raison);
    QTemporaryDir dossier;
    const QString chemin = dossier.filePath(QStringLiteral("la-1.wav"));
    if (contenu.startsWith("sox:")) {
        if (QStandardPaths::findExecutable(QStringLiteral("sox")).isEmpty())
            QSKIP("sox is not installed");
        QStringList arguments = {QStringLiteral("-n")};
        arguments << QString::fromLatin1(contenu.mid(4)).split(QLatin1Char(' '));
        arguments << chemin << QStringLiteral("synth") << QStringLiteral("0.5")
                  << QStringLiteral("sine") << QStringLiteral("440");
        QCOMPARE(QProcess::execute(QStringLiteral("sox"), arguments), 0);
    } else if (!contenu.isNull()) {
        QFile f(chemin);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(contenu);
    }
    std::vector<float> echantillons;
    QString erreur;
    QVERIFY(!LirePrise(chemin, echantillons, &erreur));
    QVERIFY2(erreur.contains(raison), qPrintable(erreur));
}

void TestVoix::voixPreteQuandChaqueNomASaPrise()
{
    if (!m_disponible)
        QSKIP("espeak-ng or sox is not installed");
    QTemporaryDir dossier;
    QString erreur;
    // One take of "do" to "sol"; "la" has only a take of silence and "si" none; "fa" has a
    // third take that is no sound.
    for (int nom = 0; nom < 5; ++nom) {
        const std::vector<float> prise = Synthese::AvecSilence(m_prises[0].mots[size_t(nom)]);
        QVERIFY(EcrirePrise(
                CheminDePrise(dossier.path(), nom, 1), prise.data(), int(prise.size()), &erreur));
    }
    const std::vector<float> silence(Voix::Frequence, 0.f);
    QVERIFY(EcrirePrise(
            CheminDePrise(dossier.path(), 5, 2), silence.data(), int(silence.size()), &erreur));
    QFile abime(CheminDePrise(dossier.path(), 3, 3));
    QVERIFY(abime.open(QIODevice::WriteOnly));
    abime.write("pas un son");
    abime.close();

    QVERIFY(!VoixPrete(&erreur, dossier.path()));
    QVERIFY2(erreur.startsWith(QStringLiteral("Aucune prise utilisable pour « la », « si » : "
                                              "enregistrez votre voix dans « Ma voix… »")),
             qPrintable(erreur));
    const ChargementVoix chargement = ChargerPrises(dossier.path());
    QCOMPARE(chargement.gabarits.gabarits.size(), size_t(5));
    QCOMPARE(chargement.erreurs.size(), 2);
    QVERIFY2(chargement.erreurs[0].startsWith(QStringLiteral("Prise « fa » n° 3 (")),
             qPrintable(chargement.erreurs[0]));
    QVERIFY2(chargement.erreurs[1].startsWith(QStringLiteral("Prise « la » n° 2 ("))
                     && chargement.erreurs[1].endsWith(
                             QStringLiteral(" : on n’y entend rien : la voix est trop faible.")),
             qPrintable(chargement.erreurs[1]));

    for (int nom = 5; nom < 7; ++nom) {
        const std::vector<float> prise = Synthese::AvecSilence(m_prises[1].mots[size_t(nom)]);
        QVERIFY(EcrirePrise(
                CheminDePrise(dossier.path(), nom, 3), prise.data(), int(prise.size()), &erreur));
    }
    QVERIFY2(VoixPrete(&erreur, dossier.path()), qPrintable(erreur));
}

void TestVoix::nomsEntendus_data()
{
    QTest::addColumn<double>("parSeconde"); // 0: one name at a time
    QTest::addColumn<int>("condition");     // 0 clean, 1 clicks, 2 noise
    QTest::addColumn<double>("objectif");   // share of names right, in percent

    const std::array<const char *, 4> rythmes
            = {"isolated", "1 a second", "2 a second", "4 a second"};
    const std::array<double, 4> parSeconde = {0, 1, 2, 4};
    const std::array<const char *, 3> conditions
            = {"clean", "clicks 6 dB under", "white noise 20 dB SNR"};
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 3; ++c) {
            QTest::addRow("%s, %s", rythmes[r], conditions[c])
                    << parSeconde[r] << c << (r == 3 ? 97.0 : 99.0);
        }
    }
}

void TestVoix::nomsEntendus()
{
    QFETCH(double, parSeconde);
    QFETCH(int, condition);
    QFETCH(double, objectif);
    if (!m_disponible)
        QSKIP("espeak-ng or sox is not installed");
    Synthese::Bilan bilan;
    for (size_t e = 0; e < Essais.size(); ++e) {
        const Synthese::Noms &noms = parSeconde >= 4 ? m_essaisRapides[e] : m_essais[e];
        Synthese::Enregistrement enr = Synthese::Composer(
                noms,
                Synthese::Suite(unsigned(17 * e + 3 * condition + int(parSeconde))),
                parSeconde);
        if (condition == 1)
            Synthese::AjouterClics(enr, m_clic, 0.25, 6);
        if (condition == 2)
            Synthese::AjouterBruit(enr, 20, unsigned(e + 1));
        ReconnaisseurVoix reconnaisseur(m_gabarits);
        bilan.Ajouter(Synthese::Ecouter(reconnaisseur, enr, condition == 1));
    }
    const QString resume = Resume(bilan);
    QCOMPARE(bilan.Mots(), 42);
    QVERIFY2(100.0 * bilan.justes / bilan.Mots() >= objectif, qPrintable(resume));
    QVERIFY2(bilan.extras == 0, qPrintable(resume));
    m_total.Ajouter(bilan);
}

void TestVoix::latenceEtFaussesSurLEnsemble()
{
    if (!m_disponible || m_total.Mots() == 0)
        QSKIP("no names were heard");
    // A name counted wrong when it was right costs the learner more than a "say it again".
    QVERIFY2(m_total.fausses * 100 <= m_total.Mots(),
             qPrintable(QStringLiteral("%1 wrong of %2").arg(m_total.fausses).arg(m_total.Mots())));
    const double mediane = Synthese::Mediane(m_total.latences);
    QVERIFY2(mediane < 100, qPrintable(QStringLiteral("median latency %1 ms").arg(mediane)));
    qInfo("%d names, median latency %.0f ms from a word's end to its answer",
          m_total.Mots(),
          mediane);
}

void TestVoix::riensNEstUnNom_data()
{
    QTest::addColumn<int>("condition"); // 0 silence, 1 noise, 2 clicks heard, 3 clicks gated

    QTest::newRow("digital silence") << 0;
    QTest::newRow("white noise") << 1;
    QTest::newRow("clicks, external metronome") << 2;
    QTest::newRow("clicks, integrated metronome") << 3;
}

void TestVoix::riensNEstUnNom()
{
    QFETCH(int, condition);
    if (!m_disponible)
        QSKIP("espeak-ng or sox is not installed");
    // Ten seconds without a word; a word said at 1 a second sets the level of the noise and
    // of the clicks.
    const Synthese::Enregistrement mot = Synthese::Composer(m_essais[0], {3}, 1);
    Synthese::Enregistrement enr;
    enr.audio.assign(size_t(10 * Voix::Frequence), 0.f);
    if (condition == 1) {
        std::mt19937 generateur(9);
        std::normal_distribution<float> loi(0.f, float(Synthese::RmsDesMots(mot) * 0.1));
        for (float &x : enr.audio)
            x = loi(generateur);
    }
    if (condition >= 2) {
        enr.audio[0] = float(Synthese::Crete(mot.audio));
        Synthese::AjouterClics(enr, m_clic, 0.25, 6);
        enr.audio[0] = 0;
    }
    ReconnaisseurVoix reconnaisseur(m_gabarits);
    const Synthese::Bilan bilan = Synthese::Ecouter(reconnaisseur, enr, condition == 3);
    QCOMPARE(bilan.extras, 0);
}

void TestVoix::deuxNomsQuiSeValentRestentIncertains()
{
    if (!m_disponible)
        QSKIP("espeak-ng or sox is not installed");
    // "mi" enrolled with the takes of "ré": a "ré" said then matches two names as well, and
    // no guess is ever given as an answer.
    std::vector<Synthese::Noms> prises = m_prises;
    for (Synthese::Noms &p : prises)
        p.mots[2] = p.mots[1];
    ReconnaisseurVoix reconnaisseur(Synthese::Enroler(prises));
    const Synthese::Enregistrement enr = Synthese::Composer(m_essais[0], {1, 4, 1, 6, 1}, 1);
    const Synthese::Bilan bilan = Synthese::Ecouter(reconnaisseur, enr, false);
    QCOMPARE(bilan.justes, 2); // "sol" and "si"
    QCOMPARE(bilan.incertains, 3);
    QCOMPARE(bilan.fausses, 0);
}

bool TestVoix::PrisesDUneVoixDansLaSalle(const QString &voix,
                                         int reverberance,
                                         GabaritsVoix &gabarits)
{
    std::vector<Synthese::Noms> prises;
    QString erreur;
    if (!Synthese::DireLesPrises(voix, prises, &erreur)) {
        qWarning("%s", qPrintable(erreur));
        return false;
    }
    return Synthese::EnrolerDansLaSalle(prises, reverberance, false, gabarits);
}

bool TestVoix::PrisesDansLaSalle(int reverberance, bool bruit, GabaritsVoix &gabarits)
{
    return Synthese::EnrolerDansLaSalle(m_prises, reverberance, bruit, gabarits);
}

void TestVoix::uneVoixBienPlusFaibleResteEntendue_data()
{
    QTest::addColumn<int>("reverberance");

    QTest::newRow("dry room") << 0;
    QTest::newRow("1 s of echo") << 42;
}

void TestVoix::uneVoixBienPlusFaibleResteEntendue()
{
    QFETCH(int, reverberance);
    if (!m_disponible)
        QSKIP("espeak-ng or sox is not installed");
    // The names said 30 dB under the takes, at another speed and pitch: as unlike the takes in
    // level and speed as the echo of a word is, but no word's echo, since none follows a louder
    // one. Each is heard, none wrong, whatever the room.
    GabaritsVoix gabarits;
    QVERIFY(PrisesDansLaSalle(reverberance, false, gabarits));
    Synthese::Enregistrement enr = Synthese::Composer(m_essais[1], Synthese::Suite(5), 1);
    for (float &x : enr.audio)
        x *= 0.0316f;
    if (reverberance > 0)
        QVERIFY(Synthese::Reverberer(enr.audio, reverberance));
    ReconnaisseurVoix reconnaisseur(gabarits);
    const Synthese::Bilan bilan = Synthese::Ecouter(reconnaisseur, enr, false);
    const QString resume = Resume(bilan);
    QVERIFY2(bilan.fausses == 0 && bilan.extrasSurs == 0, qPrintable(resume));
    QVERIFY2(bilan.manques <= 1, qPrintable(resume));
}

void TestVoix::dansUneSalleLEchoNEstPasUnNom_data()
{
    QTest::addColumn<int>("reverberance"); // sox's reverb: 29 is about 0.6 s, 42 about 1 s
    QTest::addColumn<bool>("bruit");
    QTest::addColumn<int>("parSeconde");

    QTest::newRow("0.6 s of echo") << 29 << false << 1;
    QTest::newRow("1 s of echo") << 42 << false << 1;
    QTest::newRow("1 s of echo and pink noise") << 42 << true << 1;
    // Each name said into the echo of the one before: still heard, and answered before the
    // next one ends.
    QTest::newRow("1 s of echo, 3 a second") << 42 << false << 3;
    QTest::newRow("1 s of echo and pink noise, 3 a second") << 42 << true << 3;
}

void TestVoix::dansUneSalleLEchoNEstPasUnNom()
{
    QFETCH(int, reverberance);
    QFETCH(bool, bruit);
    QFETCH(int, parSeconde);
    if (!m_disponible)
        QSKIP("espeak-ng or sox is not installed");
    // The takes recorded in the room, as « Ma voix… » asks; the names said there, one a second.
    GabaritsVoix gabarits;
    QVERIFY(PrisesDansLaSalle(reverberance, bruit, gabarits));
    Synthese::Noms rapides;
    if (parSeconde > 1) {
        QString erreur;
        QVERIFY2(Synthese::DireLesNoms(
                         Voix1, Essais[0].vitesse, Essais[0].hauteur, rapides, &erreur, parSeconde),
                 qPrintable(erreur));
    }
    Synthese::Enregistrement enr = Synthese::Composer(
            parSeconde > 1 ? rapides : m_essais[0], Synthese::Suite(21), parSeconde);
    QVERIFY(Synthese::DansLaSalle(enr, reverberance, bruit, 8));
    ReconnaisseurVoix reconnaisseur(gabarits);
    const Synthese::Bilan bilan = Synthese::Ecouter(reconnaisseur, enr, false);
    const QString resume
            = Resume(bilan)
              + QStringLiteral(" (%1 given as answers), median latency %2 ms, at most %3 ms")
                        .arg(bilan.extrasSurs)
                        .arg(Synthese::Mediane(bilan.latences))
                        .arg(Synthese::Centile(bilan.latences, 1));
    // No echo is an answer, no answer is wrong, and the answer waits neither for the echo nor
    // for the name after it.
    QVERIFY2(bilan.extrasSurs == 0 && bilan.fausses == 0, qPrintable(resume));
    QVERIFY2(bilan.justes >= 20, qPrintable(resume));
    QVERIFY2(Synthese::Mediane(bilan.latences) < 200, qPrintable(resume));
    QVERIFY2(Synthese::Centile(bilan.latences, 1) < 300, qPrintable(resume));
}

void TestVoix::lEchoDUnNomNEstPasRedemande()
{
    if (!m_disponible)
        QSKIP("espeak-ng or sox is not installed");
    // A voice whose names leave a long vowel ringing: in a room of 1 s, at 2 names a second,
    // the echo after a name is heard as a soft « fa ». It is answered neither surely nor as
    // « ? ».
    const QString voix = QStringLiteral("fr-be+m2");
    GabaritsVoix gabarits;
    QVERIFY(PrisesDUneVoixDansLaSalle(voix, 42, gabarits));
    Synthese::Noms noms;
    QString erreur;
    QVERIFY2(Synthese::DireLesNoms(voix, 195, 45, noms, &erreur, 2), qPrintable(erreur));
    Synthese::Bilan bilan;
    for (unsigned graine = 1; graine <= 6; ++graine) {
        Synthese::Enregistrement enr = Synthese::Composer(noms, Synthese::Suite(graine), 2);
        QVERIFY(Synthese::Reverberer(enr.audio, 42));
        ReconnaisseurVoix reconnaisseur(gabarits);
        bilan.Ajouter(Synthese::Ecouter(reconnaisseur, enr, false));
    }
    const QString resume = Resume(bilan);
    QVERIFY2(bilan.extras == 0 && bilan.fausses == 0, qPrintable(resume));
    QVERIFY2(bilan.justes >= bilan.Mots() - 1, qPrintable(resume));
}

void TestVoix::unNomDitAuRythmeDeCeuxDAvant()
{
    if (!m_disponible)
        QSKIP("espeak-ng or sox is not installed");
    // Three names a second in a room of 1 s: each name is about half as long as its takes, and
    // said into the echo of the one before. Asked the margin of a voice unlike the takes, some
    // were asked again; said at the pace of the names before them, they are sure, and right.
    const QString voix = QStringLiteral("fr-ch+f5");
    GabaritsVoix gabarits;
    QVERIFY(PrisesDUneVoixDansLaSalle(voix, 42, gabarits));
    ReglagesVoix sansRythme;
    sansRythme.partRythme = 0;
    Synthese::Bilan avecLui;
    Synthese::Bilan sansLui;
    for (const Reglage &r : {Reglage{150, 60}, Reglage{195, 45}}) {
        Synthese::Noms noms;
        QString erreur;
        QVERIFY2(Synthese::DireLesNoms(voix, r.vitesse, r.hauteur, noms, &erreur, 3),
                 qPrintable(erreur));
        for (unsigned graine = 1; graine <= 4; ++graine) {
            Synthese::Enregistrement enr = Synthese::Composer(noms, Synthese::Suite(graine), 3);
            QVERIFY(Synthese::Reverberer(enr.audio, 42));
            ReconnaisseurVoix reconnaisseur(gabarits);
            avecLui.Ajouter(Synthese::Ecouter(reconnaisseur, enr, false));
            ReconnaisseurVoix sansLeRythme(gabarits, sansRythme);
            sansLui.Ajouter(Synthese::Ecouter(sansLeRythme, enr, false));
        }
    }
    const QString lesDeux
            = Resume(avecLui) + QStringLiteral("; without the pace: ") + Resume(sansLui);
    QVERIFY2(avecLui.fausses == 0 && avecLui.extrasSurs == 0, qPrintable(lesDeux));
    QVERIFY2(avecLui.justes > sansLui.justes, qPrintable(lesDeux));
    QVERIFY2(avecLui.justes >= avecLui.Mots() - 1, qPrintable(lesDeux));
    qInfo("%s", qPrintable(lesDeux));
}

void TestVoix::lesNomsJustesAffinentLesPrisesSiPermis()
{
    if (!m_disponible)
        QSKIP("espeak-ng or sox is not installed");
    const Synthese::Enregistrement enr = Synthese::Composer(m_essais[1], {4}, 1);
    for (const bool permis : {false, true}) {
        ReconnaisseurVoix reconnaisseur(m_gabarits);
        reconnaisseur.setAdaptation(permis);
        std::vector<DecisionVoix> decisions;
        reconnaisseur.setSortie([&](const DecisionVoix &d) { decisions.push_back(d); });
        const Instant origine = Horloge::now();
        for (size_t n = 0; n + Voix::Pas <= enr.audio.size(); n += Voix::Pas) {
            reconnaisseur.Ecrire(enr.audio.data() + n,
                                 Voix::Pas,
                                 origine + std::chrono::microseconds(qint64(n) * 1000 / 16));
        }
        reconnaisseur.Terminer();
        QCOMPARE(decisions.size(), size_t(1));
        QVERIFY(decisions[0].sur && decisions[0].nom == 4);
        const std::vector<GabaritVoix> avant = reconnaisseur.Gabarits().gabarits;
        // A name that was not answered refines nothing; the one answered does, when allowed.
        QVERIFY(!reconnaisseur.Affiner(3, decisions[0].debut));
        QCOMPARE(reconnaisseur.Affiner(4, decisions[0].debut), permis);
        int changees = 0;
        for (size_t k = 0; k < avant.size(); ++k) {
            const GabaritVoix &g = reconnaisseur.Gabarits().gabarits[k];
            if (g.longueur == avant[k].longueur && g.spectres == avant[k].spectres)
                continue;
            QCOMPARE(g.nom, 4); // the take of the name said, and no other
            ++changees;
        }
        QCOMPARE(changees, permis ? 1 : 0);
        // Once only.
        QVERIFY(!reconnaisseur.Affiner(4, decisions[0].debut));
    }
}

void TestVoix::rienNAlloueEnEcoutant()
{
    if (!m_disponible)
        QSKIP("espeak-ng or sox is not installed");
    Synthese::Enregistrement enr = Synthese::Composer(m_essais[1], Synthese::Suite(4), 2);
    Synthese::AjouterBruit(enr, 20, 3);
    ReconnaisseurVoix reconnaisseur(m_gabarits);
    int decisions = 0;
    reconnaisseur.setSortie([&decisions](const DecisionVoix &d) { decisions += d.sur; });
    const Instant origine = Horloge::now();
    g_allocations = 0;
    t_compter = true;
    for (size_t n = 0; n + 333 <= enr.audio.size(); n += 333)
        reconnaisseur.Ecrire(enr.audio.data() + n, 333, origine);
    reconnaisseur.Terminer();
    t_compter = false;
    QCOMPARE(g_allocations.load(), 0L);
    QCOMPARE(decisions, 21);
}

void TestVoix::entreeVoixA48kHz()
{
    if (!m_disponible)
        QSKIP("espeak-ng or sox is not installed");
    // A microphone at 48 kHz, its blocks handed over from a thread of its own.
    const std::vector<int> suite = {0, 3, 6, 2, 5};
    const Synthese::Enregistrement enr = Synthese::Composer(m_essais[0], suite, 2);
    std::vector<float> a48(enr.audio.size() * 3);
    for (size_t n = 0; n + 1 < enr.audio.size(); ++n) {
        for (int k = 0; k < 3; ++k)
            a48[3 * n + k] = enr.audio[n] + (enr.audio[n + 1] - enr.audio[n]) * float(k) / 3;
    }
    EntreeVoix entree;
    QSignalSpy reponses(&entree, &EntreeVoix::reponse);
    QSignalSpy incertains(&entree, &EntreeVoix::incertain);
    QString erreur;
    QVERIFY2(entree.Entendre(m_gabarits, &erreur), qPrintable(erreur));
    const Instant origine = Horloge::now();
    std::thread capture([&] {
        for (size_t n = 0; n + 480 <= a48.size(); n += 480) {
            entree.Alimenter(a48.data() + n,
                             480,
                             48000,
                             origine + std::chrono::microseconds(qint64(n) * 1000 / 48));
            if (n % 48000 == 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    capture.join();
    QTRY_COMPARE_WITH_TIMEOUT(reponses.size(), int(suite.size()), 10000);
    QCOMPARE(incertains.size(), 0);
    for (size_t i = 0; i < suite.size(); ++i) {
        const Reponse r = reponses[int(i)][0].value<Reponse>();
        QCOMPARE(r.genre, Reponse::Genre::nom);
        QCOMPARE(r.entree, EntreeReponse::voix);
        QCOMPARE(int(r.valeur), suite[i]);
        // Stamped when the word began, on the capture's clock.
        const auto debut
                = std::chrono::duration_cast<std::chrono::milliseconds>(r.instant - origine);
        QVERIFY2(std::abs(debut.count() - enr.mots[i].debut / 16) < 80,
                 qPrintable(QString::number(debut.count())));
    }
    QCOMPARE(entree.BlocsPerdus(), 0);
    entree.Fermer();
    QVERIFY(!entree.Ouverte());
    // Closed, it hears nothing.
    entree.Alimenter(a48.data(), 480, 48000, origine);
    QTest::qWait(50);
    QCOMPARE(reponses.size(), int(suite.size()));
}

void TestVoix::entreeVoixRefuseSansPrises()
{
    QTemporaryDir vide;
    EntreeVoix entree;
    QString erreur;
    QVERIFY(!entree.Entendre(&erreur, vide.path()));
    QVERIFY(!entree.Ouverte());
    QVERIFY2(erreur.startsWith(QStringLiteral("Aucune prise utilisable pour « do », « ré », "
                                              "« mi », « fa », « sol », « la », « si »")),
             qPrintable(erreur));
}

QTEST_GUILESS_MAIN(TestVoix)
#include "tst_voix.moc"
