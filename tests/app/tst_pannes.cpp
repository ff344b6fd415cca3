#include "../inputs/sonsmicro.h"
#include "../inputs/voixsynthese.h"
#include "../journal/outils.h"
#include "commun/ecoute.h"
#include "commun/factices.h"
#include "commun/serveurjack.h"
#include "commun/serveurson.h"
#include "fenetreverifiee.h"
#include "inputs/capture.h"
#include "maison.h"
#include "sound/connexionpulse.h"
#include "sound/notejuste.h"

#include <QElapsedTimer>
#include <QMessageBox>
#include <QSignalSpy>

#include <rtmidi/RtMidi.h>

using namespace std::chrono_literals;

// The faults a learner meets in daily use, each made for real on servers the test starts: the
// sound server killed or restarted, the chosen source taken away, JACK killed, a message shown
// while keys are typed. Each says what the learner sees, and that the journal keeps no row of a
// display shown while the input could not answer.
namespace {

const QString Puits = QStringLiteral("entree"); // what the microphone hears
const QString Micro = QStringLiteral("micro");
const QString Sortie = QStringLiteral("sortie"); // the loudspeakers

// The goals: a fault said within a second, an input taken back within two seconds of its return.
constexpr int DelaiMessageMs = 1000;
constexpr int DelaiRepriseMs = 2000;
// What the tests allow beyond the goals on a busy machine, before calling them missed.
constexpr int DelaiMaxMs = 5000;

// Whether a fault made when `depuis` started was said within the goal; the delay is printed.
bool DiteATemps(const QElapsedTimer &depuis, const char *panne)
{
    const qint64 ms = depuis.elapsed();
    qInfo("said %lld ms after %s", ms, panne);
    return ms <= DelaiMessageMs + 500;
}

// What the box adds to the news of an input lost: the exercise goes on.
const QString SansVerification
        = QStringLiteral("\nL’exercice continue sans vérifier les réponses.");

// The boxes on screen, and the texts they say.
QList<QMessageBox *> Boites()
{
    QList<QMessageBox *> boites;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (auto *b = qobject_cast<QMessageBox *>(w); b && b->isVisible())
            boites << b;
    }
    return boites;
}

QString TexteDesBoites()
{
    QStringList textes;
    for (const QMessageBox *b : Boites())
        textes << b->text();
    return textes.join(QStringLiteral(" | "));
}

void FermerLesBoites()
{
    for (QMessageBox *b : Boites())
        b->close();
}

// The journal's rows: the display each belongs to, and whether it was answered.
struct LigneLue
{
    int affichage = 0;
    bool repondue = false;
};

QList<LigneLue> LignesDuJournal(TPortelecteurForm &f)
{
    f.reponses().journal().Attendre();
    BaseDeTest base(CheminDuJournal(), true);
    QList<LigneLue> lignes;
    for (const QVariantList &l :
         base.Lignes(QStringLiteral("SELECT affichage, genre IS NOT NULL FROM reponses"))) {
        lignes.append({l[0].toInt(), l[1].toBool()});
    }
    return lignes;
}

QString Texte(const QList<LigneLue> &lignes)
{
    QStringList t;
    for (const LigneLue &l : lignes)
        t << QStringLiteral("%1%2").arg(l.affichage).arg(l.repondue ? "" : "?");
    return t.join(QLatin1Char(' '));
}

// A keyboard as another program plays it: an RtMidi output port on JACK.
class ClavierJack
{
public:
    ClavierJack()
        : m_sortie(RtMidi::UNIX_JACK, "clavier-panne")
    {
        m_sortie.openVirtualPort("sortie");
    }
    void Jouer(int midi)
    {
        std::vector<unsigned char> message = {0x90, static_cast<unsigned char>(midi), 100};
        m_sortie.sendMessage(&message);
    }

private:
    RtMidiOut m_sortie;
};

} // namespace

class TestPannes : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void serveurTueEnCoursDExercice_data();
    void serveurTueEnCoursDExercice();
    void sourceRetireeNiReponseNiMoniteur();
    void captureSansRepliSurLeMoniteur();
    void metronomeTueEnCoursDExercice();
    void noteJusteTueeEnCoursDExercice();
    void serveurRedemarreEtLancerDeNouveau();
    void jackTueEnCoursDExercice();
    void boitePendantLesReponsesAuClavier();
    void dossierDesPrisesQuiEstUnFichier();

private:
    // The server, the microphone on it and the silence that keeps it running, as after a start.
    bool Preparer(QString *erreur);
    // Plays mono float samples into `puits`, and waits until it is played.
    void Jouer(const SonsMicro::Rendu &son, const QString &puits = Puits);
    // Mi4 three times, as a flute or said, for a display of three Mi4.
    SonsMicro::Rendu TroisMi(Verification verification);

    ServeurSon m_son;
    QProcess m_silence;
    std::unique_ptr<QTemporaryDir> m_maison;
    QString m_prises; // the learner's takes of their voice
    bool m_voix = false;
    bool m_demarre = false;
};

void TestPannes::initTestCase()
{
    for (const char *programme : {"pulseaudio", "pactl", "pacat", "parec"}) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(programme)).isEmpty())
            QSKIP(qPrintable(QStringLiteral("%1 is not installed").arg(programme)));
    }
    QString erreur;
    QVERIFY2(Preparer(&erreur), qPrintable(erreur));
    m_voix = Synthese::Disponible();
}

bool TestPannes::Preparer(QString *erreur)
{
    if (!m_son.Actif()) {
        const bool demarre = m_demarre ? m_son.Redemarrer(erreur)
                                       : m_son.Demarrer({Sortie, Puits},
                                                        erreur,
                                                        QStringLiteral("rate=48000 channels=1"));
        if (!demarre)
            return false;
        m_demarre = true;
    }
    if (!m_son.Pactl({QStringLiteral("set-default-sink"), Sortie})) {
        *erreur = QStringLiteral("no default sink");
        return false;
    }
    // A microphone never stops giving sound: silence flows into what it hears.
    if (m_silence.state() != QProcess::NotRunning) {
        m_silence.kill();
        m_silence.waitForFinished(3000);
    }
    m_silence.setProcessEnvironment(m_son.Environnement());
    m_silence.setStandardInputFile(QStringLiteral("/dev/zero"));
    m_silence.start(QStringLiteral("pacat"),
                    {QStringLiteral("--latency-msec=10"),
                     QStringLiteral("--device=") + Puits,
                     QStringLiteral("--format=float32le"),
                     QStringLiteral("--rate=48000"),
                     QStringLiteral("--channels=1")});
    if (!m_silence.waitForStarted(5000)) {
        *erreur = QStringLiteral("pacat did not start");
        return false;
    }
    if (!m_son.AjouterMicro(Micro, Puits)) {
        *erreur = QStringLiteral("module-remap-source refused: ") + m_son.Journal();
        return false;
    }
    return true;
}

void TestPannes::init()
{
    m_maison = std::make_unique<QTemporaryDir>();
    Habiter(m_maison->path());
}

void TestPannes::cleanup()
{
    FermerLesBoites();
    // A test that failed half-way leaves the next one a server as after a start.
    bool micro = false;
    if (m_son.Actif()) {
        for (const EntreeAudio &e : EntreesAudio())
            micro = micro || e.nom == Micro;
    }
    QString erreur;
    if (!micro)
        QVERIFY2(Preparer(&erreur), qPrintable(erreur));
    m_maison.reset();
}

void TestPannes::cleanupTestCase()
{
    if (m_silence.state() != QProcess::NotRunning) {
        m_silence.kill();
        m_silence.waitForFinished(3000);
    }
    m_son.Arreter();
}

void TestPannes::Jouer(const SonsMicro::Rendu &son, const QString &puits)
{
    QProcess pacat;
    pacat.setProcessEnvironment(m_son.Environnement());
    pacat.start(QStringLiteral("pacat"),
                {QStringLiteral("--latency-msec=100"),
                 QStringLiteral("--device=") + puits,
                 QStringLiteral("--format=float32le"),
                 QStringLiteral("--rate=%1").arg(son.frequence),
                 QStringLiteral("--channels=1")});
    QVERIFY(pacat.waitForStarted(5000));
    pacat.write(reinterpret_cast<const char *>(son.echantillons.data()),
                qint64(son.echantillons.size() * sizeof(float)));
    pacat.closeWriteChannel();
    // The window's event loop runs meanwhile: answers arrive as they are heard.
    QTRY_VERIFY_WITH_TIMEOUT(pacat.state() == QProcess::NotRunning,
                             int(son.echantillons.size() * 1000 / size_t(son.frequence)) + 10000);
}

SonsMicro::Rendu TestPannes::TroisMi(Verification verification)
{
    if (verification == Verification::micro) {
        return SonsMicro::Rendre({{64, 0.3, 0.4}, {64, 0.9, 0.4}, {64, 1.5, 0.4}},
                                 SonsMicro::Timbre::flute,
                                 48000,
                                 2.2);
    }
    // "mi" three times, in another voice than the takes'.
    SonsMicro::Rendu rendu;
    Synthese::Noms noms;
    QString erreur;
    if (Synthese::DireLesNoms(QStringLiteral("fr+m3"), 122, 36, noms, &erreur)) {
        rendu.frequence = Voix::Frequence;
        rendu.echantillons = Synthese::Composer(noms, {2, 2, 2}, 1).audio;
    }
    return rendu;
}

// Killed mid-exercise, the sound server stops the microphone (or the voice) in its tracks: the
// learner is told once, within a second; the displays go on unchecked and nothing of them
// reaches the journal. The server back, the input is heard again within two seconds, said once,
// and the next display is checked.
void TestPannes::serveurTueEnCoursDExercice_data()
{
    QTest::addColumn<Verification>("verification");
    QTest::newRow("microphone") << Verification::micro;
    QTest::newRow("voice") << Verification::voix;
}

void TestPannes::serveurTueEnCoursDExercice()
{
    QFETCH(Verification, verification);
    if (verification == Verification::voix) {
        if (!m_voix)
            QSKIP("espeak-ng or sox is not installed");
        QString erreur;
        QVERIFY(QDir().mkpath(DossierDesPrises()));
        QVERIFY2(Synthese::EcrirePrises(DossierDesPrises(), &erreur), qPrintable(erreur));
    }
    const SonsMicro::Rendu troisMi = TroisMi(verification);
    QVERIFY(!troisMi.echantillons.empty());

    Fenetre w(verification, true);
    QVERIFY(w.Active());
    w.f.extras().Micro = Micro;
    w.f.parametres().Intervalle = 400;
    w.f.exercice().Initialiser();
    int affichages = 0;
    connect(&w.f, &TPortelecteurForm::affichageMontre, this, [&] { ++affichages; });
    QSignalSpy avertissements(&w.f.reponses(), &GestionDesReponses::avertissement);
    w.Lancer();
    QVERIFY2(Boites().isEmpty(), qPrintable(TexteDesBoites()));

    m_son.Tuer();
    QElapsedTimer depuis;
    depuis.start();
    QTRY_VERIFY_WITH_TIMEOUT(!Boites().isEmpty(), DelaiMaxMs);
    QVERIFY(DiteATemps(depuis, "the server died"));
    const QString perdue = QStringLiteral("Le serveur de son s’est arrêté\u00a0: l’entrée audio "
                                          "«\u00a0micro\u00a0» n’est plus écoutée. Elle le sera de "
                                          "nouveau dès qu’il redémarrera.");
    QCOMPARE(TexteDesBoites(), perdue + SansVerification);
    QCOMPARE(w.Score(), perdue);
    // The displays go on, unchecked, and the loss is said no more.
    const int avant = affichages;
    QTRY_VERIFY_WITH_TIMEOUT(affichages >= avant + 3, DelaiMaxMs);
    QCOMPARE(avertissements.count(), 1);
    QCOMPARE(w.Tete(0), QColor(Qt::black));

    QString erreur;
    QVERIFY2(Preparer(&erreur), qPrintable(erreur));
    depuis.restart();
    QTRY_VERIFY_WITH_TIMEOUT(avertissements.count() == 2, DelaiMaxMs);
    qInfo("heard again %lld ms after the server came back", qint64(depuis.elapsed()));
    QVERIFY2(depuis.elapsed() <= DelaiRepriseMs, qPrintable(QString::number(depuis.elapsed())));
    QCOMPARE(TexteDesBoites(),
             QStringLiteral("L’entrée audio «\u00a0micro\u00a0» est de nouveau écoutée. Les "
                            "réponses sont de nouveau vérifiées dès l’affichage suivant."));

    // The next display waits for its notes, which are checked again.
    const int repris = affichages;
    QTRY_VERIFY_WITH_TIMEOUT(affichages > repris, DelaiMaxMs);
    QVERIFY(w.Score().startsWith(QStringLiteral("Justes 0 · ")));
    Jouer(troisMi);
    QTRY_VERIFY_WITH_TIMEOUT(w.Score().startsWith(QStringLiteral("Justes 3 · ")), DelaiMaxMs);
    w.f.btLancerClick();

    // In the journal: the display on screen when the server died (its notes missed), the
    // display after its return (answered), and the one that came then, cut short by
    // « Stopper ». Nothing of the displays between.
    QCOMPARE(Texte(LignesDuJournal(w.f)), QStringLiteral("1? 1? 1? 2 2 2 3? 3? 3?"));
}

// The chosen source taken away, as a USB microphone unplugged: the server falls back on the
// loudspeakers' monitor, and what they play is no answer. Plugged back, it answers again.
void TestPannes::sourceRetireeNiReponseNiMoniteur()
{
    Fenetre w(Verification::micro, true);
    QVERIFY(w.Active());
    w.f.extras().Micro = Micro;
    w.f.parametres().Intervalle = 400;
    w.f.exercice().Initialiser();
    QSignalSpy avertissements(&w.f.reponses(), &GestionDesReponses::avertissement);
    w.Lancer();

    QVERIFY(m_son.RetirerMicro(Micro));
    QTRY_VERIFY_WITH_TIMEOUT(avertissements.count() == 1, DelaiMessageMs + 500);
    const QString perdue = QStringLiteral("L’entrée audio «\u00a0micro\u00a0» a disparu "
                                          "(débranchée\u00a0?)\u00a0: rebranchez-la. Elle sera de "
                                          "nouveau écoutée dès son retour.");
    QCOMPARE(TexteDesBoites(), perdue + SansVerification);
    QCOMPARE(w.Score(), perdue);

    // Played to the loudspeakers, and to what the microphone heard: no answer.
    const SonsMicro::Rendu troisMi = TroisMi(Verification::micro);
    Jouer(troisMi, Sortie);
    Jouer(troisMi, Puits);
    QCOMPARE(w.Score(), perdue);
    QCOMPARE(w.Tete(0), QColor(Qt::black));
    QCOMPARE(avertissements.count(), 1);

    QVERIFY(m_son.AjouterMicro(Micro, Puits));
    QTRY_VERIFY_WITH_TIMEOUT(avertissements.count() == 2, DelaiRepriseMs + 500);
    // Checked again from the next display on, which the reader's pace holds for its answers: a
    // display that came between the return and its news is not.
    QTRY_VERIFY_WITH_TIMEOUT(!w.f.reponses().AffichageAuTop(), DelaiMaxMs);
    Jouer(troisMi);
    QTRY_VERIFY_WITH_TIMEOUT(w.Score().startsWith(QStringLiteral("Justes 3 · ")), DelaiMaxMs);
    w.f.btLancerClick();
    QCOMPARE(Texte(LignesDuJournal(w.f)), QStringLiteral("1? 1? 1? 2 2 2 3? 3? 3?"));
}

// Below the window: once its source is gone the capture hands over nothing at all, whatever the
// server's fallback plays; the default input is refused when it is a monitor.
void TestPannes::captureSansRepliSurLeMoniteur()
{
    std::atomic<int> blocs = 0;
    CaptureAudio capture;
    capture.setConsommateur([&blocs](const BlocAudio &) { ++blocs; });
    QSignalSpy erreurs(&capture, &CaptureAudio::erreur);
    QSignalSpy retablies(&capture, &CaptureAudio::retablie);
    CaptureAudio::Options options;
    options.source = Micro;
    options.reprendre = true;
    QString erreur;
    QVERIFY2(capture.Demarrer(options, &erreur), qPrintable(erreur));
    QTRY_VERIFY(blocs > 10);

    QVERIFY(m_son.RetirerMicro(Micro));
    QTRY_COMPARE_WITH_TIMEOUT(erreurs.count(), 1, DelaiMessageMs + 500);
    QVERIFY(capture.Perdue());
    const int apres = blocs;
    Jouer(TroisMi(Verification::micro), Sortie);
    QCOMPARE(blocs.load(), apres);
    QCOMPARE(erreurs.count(), 1);

    // With no choice made, the server's default is taken, unless it is a monitor.
    QVERIFY(m_son.Pactl(
            {QStringLiteral("set-default-source"), Sortie + QStringLiteral(".monitor")}));
    CaptureAudio parDefaut;
    QVERIFY(!parDefaut.Demarrer({}, &erreur));
    QCOMPARE(erreur,
             QStringLiteral(
                     "L’entrée par défaut du serveur de son, «\u00a0Monitor of Null "
                     "Output\u00a0», répète ce que joue une sortie\u00a0: ce n’est pas un "
                     "microphone. Choisissez l’entrée à écouter dans «\u00a0Préférences…\u00a0»."));
    // It is still listed, after the microphones, for whoever chooses it.
    const QList<EntreeAudio> entrees = EntreesAudio();
    QVERIFY(!entrees.isEmpty() && entrees.last().moniteur);

    QVERIFY(m_son.AjouterMicro(Micro, Puits));
    QTRY_COMPARE_WITH_TIMEOUT(retablies.count(), 1, DelaiRepriseMs + 500);
    QVERIFY(!capture.Perdue());
    const int repris = blocs;
    QTRY_VERIFY(blocs > repris + 10);
    QCOMPARE(capture.Source(), Micro);
}

// The integrated metronome loses its server mid-exercise: said once, the displays go on at
// their pace and the keys still answer; the server back, the clicks come again on their grid.
void TestPannes::metronomeTueEnCoursDExercice()
{
    Fenetre w(Verification::clavier);
    QVERIFY(w.Active());
    Parametres &p = w.f.parametres();
    p.Intervalle = 250;
    p.DureeMetronome = 250;
    p.UseMetronome = true;
    p.fPathToSoundFile = QStringLiteral(SON_METRONOME);
    w.f.exercice().Initialiser();
    w.f.extras().Metronome = SortieMetronome::integre;
    // Each display is answered as it comes: Mi, Mi, Mi.
    int affichages = 0;
    connect(&w.f, &TPortelecteurForm::affichageMontre, this, [&] {
        ++affichages;
        for (int i = 0; i < 3; ++i)
            QTest::keyClick(QApplication::activeWindow(), Qt::Key_M);
    });
    w.f.btLancerClick();
    QTRY_VERIFY_WITH_TIMEOUT(affichages >= 4, DelaiMaxMs);
    QVERIFY2(Boites().isEmpty(), qPrintable(TexteDesBoites()));
    QVERIFY(w.f.metronome() && w.f.metronome()->Actif());

    m_son.Tuer();
    QElapsedTimer depuis;
    depuis.start();
    QTRY_VERIFY_WITH_TIMEOUT(!Boites().isEmpty(), DelaiMaxMs);
    QVERIFY(DiteATemps(depuis, "the server died"));
    QCOMPARE(TexteDesBoites(), MetronomeIntegre::MessagePanne());
    const int avant = affichages;
    QTRY_VERIFY_WITH_TIMEOUT(affichages >= avant + 4, DelaiMaxMs);
    QVERIFY(!w.f.metronome()->ClicEntendu(Horloge::now() - 500ms, Horloge::now()));

    qint64 retabli = -1;
    connect(&w.f.conduite(), &ConduiteExercice::erreurSon, this, [&](const QString &message) {
        if (message == MetronomeIntegre::MessageRetablie())
            retabli = depuis.elapsed();
    });
    QString erreur;
    QVERIFY2(Preparer(&erreur), qPrintable(erreur));
    depuis.restart();
    QTRY_COMPARE_WITH_TIMEOUT(TexteDesBoites(), MetronomeIntegre::MessageRetablie(), DelaiMaxMs);
    qInfo("heard again %lld ms after the server came back", retabli);
    QVERIFY2(retabli <= DelaiRepriseMs, qPrintable(QString::number(retabli)));
    // The recorder starts only now: it holds the event loop until the monitor's data flow.
    Enregistreur enregistreur;
    QVERIFY(enregistreur.Demarrer(m_son.Environnement(), Sortie + QStringLiteral(".monitor")));
    // From here on the recording holds the clicks again, a quarter of a second apart.
    const auto attaques = [&] {
        return Attaques(enregistreur.Copie(), 0.2, enregistreur.Taux() / 20).size();
    };
    QTRY_VERIFY_WITH_TIMEOUT(attaques() >= 6, DelaiMaxMs);
    enregistreur.Arreter();
    const Grille grille = AjusterGrille(Attaques(enregistreur.Son(), 0.2, enregistreur.Taux() / 20),
                                        0.25 * enregistreur.Taux());
    QVERIFY2(std::abs(grille.periode / enregistreur.Taux() - 0.25) < 0.001,
             qPrintable(QString::number(grille.periode)));
    w.f.btLancerClick();

    // Every display was answered, the keys were never lost to the box.
    const QList<LigneLue> lignes = LignesDuJournal(w.f);
    QVERIFY(lignes.size() >= 3 * 8);
    for (const LigneLue &l : lignes)
        QVERIFY2(l.repondue, qPrintable(Texte(lignes)));
}

// The server gone between two exercises: « Lancer » says that no server answers. Started again,
// the next « Lancer » hears the microphone and plays the integrated metronome, the program
// still running.
// The right note's output lost mid-run: said once, and the answers are still checked.
void TestPannes::noteJusteTueeEnCoursDExercice()
{
    Fenetre w(Verification::clavier);
    QVERIFY(w.Active());
    w.f.extras().EntendreNote = true;
    w.Lancer();
    QCOMPARE(w.question, QString());
    QVERIFY2(Boites().isEmpty(), qPrintable(TexteDesBoites()));
    QTest::keyClick(QApplication::activeWindow(), Qt::Key_R); // wrong: Mi4 sounds
    QCOMPARE(w.Tete(0), CouleurDeMarque(Marque::fausse));

    m_son.Tuer();
    QTRY_VERIFY_WITH_TIMEOUT(!Boites().isEmpty(), DelaiMaxMs);
    QCOMPARE(TexteDesBoites(), NoteJuste::MessagePanne());
    QTRY_VERIFY(QApplication::focusWidget());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_R); // wrong again, nothing to sound
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_M);
    QCOMPARE(w.Tete(1), CouleurDeMarque(Marque::fausse));
    QCOMPARE(w.Tete(2), CouleurDeMarque(Marque::juste));
    QVERIFY2(w.Score().startsWith(QStringLiteral("Justes 1 · Fausses 2 · ")),
             qPrintable(w.Score()));
    QCOMPARE(Boites().size(), 1);
    w.f.btLancerClick();
}

void TestPannes::serveurRedemarreEtLancerDeNouveau()
{
    Fenetre w(Verification::micro);
    QVERIFY(w.Active());
    Parametres &p = w.f.parametres();
    p.UseMetronome = true;
    p.DureeMetronome = 250;
    p.fPathToSoundFile = QStringLiteral(SON_METRONOME);
    w.f.exercice().Initialiser();
    w.f.extras().Metronome = SortieMetronome::integre;
    w.f.extras().Micro = Micro;
    LecteurFactice externe;
    w.f.setLecteur(&externe);

    w.Lancer();
    QVERIFY2(Boites().isEmpty(), qPrintable(TexteDesBoites()));
    QVERIFY(w.f.reponses().Verifie());
    w.f.btLancerClick();

    // No server: « Lancer » says why the microphone cannot answer, and goes on only if asked.
    m_son.Tuer();
    const QString question = w.LancerEnRepondant(QStringLiteral("Lancer sans vérifier"));
    QVERIFY2(question.contains(MessageServeurSonAbsent()), qPrintable(question));
    QVERIFY(w.f.EnCours());
    QVERIFY(!w.f.reponses().Verifie());
    w.f.btLancerClick();
    FermerLesBoites();

    QString erreur;
    QVERIFY2(Preparer(&erreur), qPrintable(erreur));
    w.Lancer();
    QVERIFY2(Boites().isEmpty(), qPrintable(TexteDesBoites()));
    QVERIFY(w.f.reponses().Verifie());
    QVERIFY(w.f.metronome()->Actif());
    QTRY_VERIFY_WITH_TIMEOUT(w.f.metronome()->ClicEntendu(Horloge::now() - 300ms, Horloge::now()),
                             DelaiMaxMs);
    Jouer(TroisMi(Verification::micro));
    QTRY_VERIFY_WITH_TIMEOUT(w.Score().startsWith(QStringLiteral("Justes 3 · ")), DelaiMaxMs);
    w.f.btLancerClick();
    QCOMPARE(Texte(LignesDuJournal(w.f)), QStringLiteral("1 1 1"));
}

// JACK killed mid-exercise: the MIDI keyboard is said lost within a second, the displays go on
// unchecked; JACK back, the next « Lancer » takes the keyboard again.
void TestPannes::jackTueEnCoursDExercice()
{
    if (!ServeurJack::Disponible())
        QSKIP("jackd is not installed (tools/dependances.sh installs jackd2)");
    ServeurJack jack;
    QString erreur;
    QVERIFY2(jack.Demarrer(1024, &erreur), qPrintable(erreur));
    std::optional<ClavierJack> clavier;
    clavier.emplace();

    Fenetre w(Verification::midi, true);
    QVERIFY(w.Active());
    w.f.extras().ClavierMidi = QStringLiteral("clavier-panne:sortie");
    w.f.parametres().Intervalle = 400;
    w.f.exercice().Initialiser();
    int affichages = 0;
    connect(&w.f, &TPortelecteurForm::affichageMontre, this, [&] { ++affichages; });
    QSignalSpy avertissements(&w.f.reponses(), &GestionDesReponses::avertissement);
    w.Lancer();
    QVERIFY(w.Score().startsWith(QStringLiteral("Justes 0 · ")));
    const int premier = affichages;
    for (int i = 0; i < 3; ++i)
        clavier->Jouer(64);
    QTRY_VERIFY_WITH_TIMEOUT(w.Score().startsWith(QStringLiteral("Justes 3 · ")), DelaiMaxMs);
    // The last mark stays a moment before the second display comes.
    QTRY_VERIFY_WITH_TIMEOUT(affichages > premier, DelaiMaxMs);

    // The second display waits for its notes when JACK dies.
    jack.Tuer();
    QElapsedTimer depuis;
    depuis.start();
    QTRY_COMPARE_WITH_TIMEOUT(avertissements.count(), 1, DelaiMaxMs);
    QVERIFY(DiteATemps(depuis, "JACK died"));
    const QString perdue = QStringLiteral("Le serveur JACK s'est arrêté : le clavier MIDI "
                                          "« clavier-panne:sortie » ne répond plus. Redémarrez "
                                          "JACK, puis relancez l'exercice.");
    QCOMPARE(TexteDesBoites(), perdue + SansVerification);
    QCOMPARE(w.Score(), perdue);
    const int avant = affichages;
    QTRY_VERIFY_WITH_TIMEOUT(affichages >= avant + 3, DelaiMaxMs);
    QCOMPARE(avertissements.count(), 1);
    w.f.btLancerClick();
    clavier.reset();
    QCOMPARE(Texte(LignesDuJournal(w.f)), QStringLiteral("1 1 1 2? 2? 2?"));
    FermerLesBoites();

    QVERIFY2(jack.Demarrer(1024, &erreur), qPrintable(erreur));
    clavier.emplace();
    w.Lancer();
    QVERIFY2(Boites().isEmpty(), qPrintable(TexteDesBoites()));
    QVERIFY(w.Score().startsWith(QStringLiteral("Justes 0 · ")));
    for (int i = 0; i < 3; ++i)
        clavier->Jouer(64);
    QTRY_VERIFY_WITH_TIMEOUT(w.Score().startsWith(QStringLiteral("Justes 3 · ")), DelaiMaxMs);
    w.f.btLancerClick();
    clavier.reset();
}

// A message during keyboard answers leaves the keyboard to the window: the keys typed while it
// is shown still answer.
void TestPannes::boitePendantLesReponsesAuClavier()
{
    Fenetre w(Verification::clavier);
    QVERIFY(w.Active());
    LecteurFactice son;
    son.echoue = true;
    w.f.setLecteur(&son);
    w.f.parametres().UseMetronome = true;
    w.f.exercice().Initialiser();
    w.Lancer(); // its first tick fails to play, and says so
    QCOMPARE(Boites().size(), 1);
    QMessageBox *boite = Boites().first();
    QVERIFY(QTest::qWaitForWindowExposed(boite));
    // Where the keys go now depends on the desktop: the window, or the box if it gave the box
    // the keyboard all the same (as this test's platform does). Either way they answer.
    QTRY_VERIFY(QApplication::focusWidget());
    qInfo("the keys go to %s", QApplication::focusWidget()->metaObject()->className());
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_M);
    QCOMPARE(w.Tete(0), CouleurDeMarque(Marque::juste));
    QCOMPARE(w.Tete(2), CouleurDeMarque(Marque::juste));
    QVERIFY(w.Score().startsWith(QStringLiteral("Justes 3 · ")));
    QVERIFY(boite->isVisible());
    w.f.btLancerClick();
    QCOMPARE(Texte(LignesDuJournal(w.f)), QStringLiteral("1 1 1"));
}

// Takes kept where a file stands: the message names the file, not missing takes.
void TestPannes::dossierDesPrisesQuiEstUnFichier()
{
    const QString dossier = DossierDesPrises();
    QVERIFY(QDir().mkpath(QFileInfo(dossier).path()));
    QFile fichier(dossier);
    QVERIFY(fichier.open(QIODevice::WriteOnly));
    fichier.close();

    Fenetre w(Verification::voix);
    QVERIFY(w.Active());
    w.f.extras().Micro = Micro;
    QCOMPARE(w.LancerEnRepondant(QStringLiteral("Annuler")),
             QStringLiteral("Le dossier des prises de votre voix, « %1 », est un fichier : "
                            "déplacez ou renommez ce fichier, puis enregistrez votre voix dans "
                            "« Ma voix… ».")
                     .arg(QDir::toNativeSeparators(dossier)));
    QVERIFY(!w.f.EnCours());
    QVERIFY(!w.f.reponses().Verifie());
}

QTEST_MAIN(TestPannes)
#include "tst_pannes.moc"
