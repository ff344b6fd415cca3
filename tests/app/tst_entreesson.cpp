#include "../inputs/bancmicro.h"
#include "../inputs/sonsmicro.h"
#include "../inputs/voixsynthese.h"
#include "fenetreverifiee.h"
#include "inputs/detecteurnotes.h"
#include "inputs/voixgabarits.h"
#include "maison.h"
#include "ui/enrolement.h"

#include <QMessageBox>
#include <QPushButton>

// The main window checking answers heard through a private sound server: notes played and
// names said into the sink whose monitor is the program's microphone, marked on the staff.
namespace {

// The text of the warning box that the window shows; empty when there is none.
QString Avertissement(TPortelecteurForm &f)
{
    const auto *boite = f.findChild<QMessageBox *>();
    return boite ? boite->text() : QString();
}

// Mi4, Ré4, Mi4 heard for the display's three Mi4: green, red, green, and nothing else heard
// (an extra answer would count among the wrong ones). Empty when so; otherwise what was seen.
QString FauteMiReMi(Fenetre &w)
{
    // Waited for, then judged with the rest: a head left black is said below.
    static_cast<void>(QTest::qWaitFor([&] { return w.Repondue(2); }, 5000));
    const bool marques = w.Tete(0) == CouleurDeMarque(Marque::juste)
                         && w.Tete(1) == CouleurDeMarque(Marque::fausse)
                         && w.Tete(2) == CouleurDeMarque(Marque::juste);
    if (marques && w.Score().startsWith(QStringLiteral("Justes 2 · Fausses 1 · Manquées 0 · ")))
        return {};
    return QStringLiteral("heads %1 %2 %3, score « %4 »")
            .arg(w.Tete(0).name(), w.Tete(1).name(), w.Tete(2).name(), w.Score());
}

} // namespace

class TestEntreesSon : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void lesNotesJoueesSontMarquees();
    void lesNomsDitsSontMarques();
    void lesNomsDitsDansUneSalleSontMarques_data();
    void lesNomsDitsDansUneSalleSontMarques();
    void sansPriseLaVoixDemandeAvantDeLancer();
    void uneEntreeAbsenteDemandeAvantDeLancer();
    void maVoixEnregistreDuMicro();
    void lesClicsDuMetronomeNeRepondentPas();
    void laNoteJusteSonneALaHauteurEcrite_data();
    void laNoteJusteSonneALaHauteurEcrite();
    void laNoteJusteNeRepondPasAuMicro();

private:
    // Plays `audio` (mono float samples at `frequence`) into the microphone's sink.
    void Jouer(const std::vector<float> &audio, int frequence);
    // pactl on the test's server: its output, empty when it failed.
    QString Pactl(const QStringList &arguments);
    // The program's output led into the microphone's sink, as a room does: the module's index.
    QString BoucleDeLaSalle();
    // Records `source` as parec gives it: mono float samples at 48 kHz.
    void Ecouter(QProcess &parec, const QString &source);

    BancMicro::Serveur m_serveur;
    std::unique_ptr<QTemporaryDir> m_dossier;
};

void TestEntreesSon::initTestCase()
{
    for (const char *programme : {"pulseaudio", "pactl", "pacat", "parec"}) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(programme)).isEmpty())
            QSKIP(qPrintable(QStringLiteral("%1 is not installed").arg(programme)));
    }
    // Before any use of Qt Multimedia: it connects to the sound server once per process.
    const QString erreur = m_serveur.Preparer();
    QVERIFY2(erreur.isEmpty(), qPrintable(erreur));
}

void TestEntreesSon::cleanupTestCase()
{
    m_serveur.Finir();
}

void TestEntreesSon::init()
{
    m_dossier = std::make_unique<QTemporaryDir>();
    Habiter(m_dossier->path());
}

void TestEntreesSon::cleanup()
{
    m_dossier.reset();
}

void TestEntreesSon::Jouer(const std::vector<float> &audio, int frequence)
{
    QProcess pacat;
    pacat.setProcessEnvironment(m_serveur.son.Environnement());
    // A roomy buffer: on a busy machine a short one runs dry, and a held note cut by a quarter
    // second of silence is two attacks, or two takes. Latency is not what these tests look at.
    pacat.start(QStringLiteral("pacat"),
                {QStringLiteral("--latency-msec=1000"),
                 QStringLiteral("--device=") + BancMicro::Puits,
                 QStringLiteral("--format=float32le"),
                 QStringLiteral("--rate=%1").arg(frequence),
                 QStringLiteral("--channels=1")});
    QVERIFY(pacat.waitForStarted(5000));
    pacat.write(reinterpret_cast<const char *>(audio.data()), qint64(audio.size() * sizeof(float)));
    pacat.closeWriteChannel();
    // The window's event loop runs meanwhile: the answers arrive as they are heard.
    QTRY_VERIFY_WITH_TIMEOUT(pacat.state() == QProcess::NotRunning,
                             int(audio.size() * 1000 / size_t(frequence)) + 10000);
    QTest::qWait(300);
}

QString TestEntreesSon::Pactl(const QStringList &arguments)
{
    QProcess p;
    p.setProcessEnvironment(m_serveur.son.Environnement());
    p.start(QStringLiteral("pactl"), arguments);
    p.waitForFinished(5000);
    return p.exitCode() == 0 ? QString::fromUtf8(p.readAllStandardOutput()).trimmed() : QString();
}

QString TestEntreesSon::BoucleDeLaSalle()
{
    return Pactl({QStringLiteral("load-module"),
                  QStringLiteral("module-loopback"),
                  QStringLiteral("source=sortie.monitor"),
                  QStringLiteral("sink=") + BancMicro::Puits,
                  QStringLiteral("latency_msec=10")});
}

void TestEntreesSon::Ecouter(QProcess &parec, const QString &source)
{
    parec.setProcessEnvironment(m_serveur.son.Environnement());
    parec.start(QStringLiteral("parec"),
                {QStringLiteral("--device=") + source,
                 QStringLiteral("--format=float32le"),
                 QStringLiteral("--rate=48000"),
                 QStringLiteral("--channels=1"),
                 QStringLiteral("--latency-msec=10")});
    QVERIFY(parec.waitForStarted(5000));
}

namespace {

// The notes that the program's detector hears in parec's recording.
std::vector<int> NotesEntendues(const QByteArray &brut)
{
    DetecteurNotes detecteur(48000);
    std::vector<int> notes;
    detecteur.Analyser(reinterpret_cast<const float *>(brut.constData()),
                       brut.size() / qsizetype(sizeof(float)),
                       Instant{},
                       [&](const NoteEntendue &n) { notes.push_back(n.midi); });
    return notes;
}

} // namespace

void TestEntreesSon::lesNotesJoueesSontMarquees()
{
    Fenetre w(Verification::micro);
    QVERIFY(w.Active());
    w.f.extras().Micro = BancMicro::Micro;
    w.f.extras().MicroMode = ModeMicro::instrument;
    w.Lancer();
    QCOMPARE(Avertissement(w.f), QString());

    // Mi4, Ré4, Mi4 on a flute: the display's three Mi4, the second one misread.
    const SonsMicro::Rendu notes = SonsMicro::Rendre(
            {{64, 0.3, 0.5}, {62, 1.0, 0.5}, {64, 1.7, 0.5}}, SonsMicro::Timbre::flute, 48000, 2.6);
    Jouer(notes.echantillons, notes.frequence);
    const QString faute = FauteMiReMi(w);
    QVERIFY2(faute.isEmpty(), qPrintable(faute));

    // "Stopper" lets the microphone go: what is played afterwards is not an answer.
    w.f.btLancerClick();
    const QString score = w.Score();
    Jouer(notes.echantillons, notes.frequence);
    QCOMPARE(w.Score(), score);
}

void TestEntreesSon::lesNomsDitsSontMarques()
{
    if (!Synthese::Disponible())
        QSKIP("espeak-ng or sox is not installed");
    // The learner's takes, where "Ma voix…" leaves them.
    QString erreur;
    QVERIFY(QDir().mkpath(DossierDesPrises()));
    QVERIFY2(Synthese::EcrirePrises(DossierDesPrises(), &erreur), qPrintable(erreur));

    Fenetre w(Verification::voix);

    QVERIFY(w.Active());
    w.f.extras().Micro = BancMicro::Micro;
    w.Lancer();
    QCOMPARE(Avertissement(w.f), QString());

    // "mi", "ré", "mi", said in another voice than the takes', one name a second.
    Synthese::Noms noms;
    QVERIFY(Synthese::DireLesNoms(QStringLiteral("fr+m3"), 122, 36, noms, &erreur));
    const Synthese::Enregistrement dit = Synthese::Composer(noms, {2, 1, 2}, 1);
    Jouer(dit.audio, Voix::Frequence);
    const QString faute = FauteMiReMi(w);
    QVERIFY2(faute.isEmpty(), qPrintable(faute));
    w.f.btLancerClick();
}

void TestEntreesSon::lesNomsDitsDansUneSalleSontMarques_data()
{
    QTest::addColumn<int>("parSeconde");

    QTest::newRow("1 a second") << 1;
    // "ré" said into the echo of "mi": heard all the same, and "mi" marked before "ré" ends.
    QTest::newRow("3 a second") << 3;
}

// In a room with a second of echo, takes recorded there: "mi", "ré" said, the first two notes
// marked, and the echo marks nothing, not even the third note waiting.
void TestEntreesSon::lesNomsDitsDansUneSalleSontMarques()
{
    QFETCH(int, parSeconde);
    if (!Synthese::Disponible())
        QSKIP("espeak-ng or sox is not installed");
    QString erreur;
    QVERIFY(QDir().mkpath(DossierDesPrises()));
    QVERIFY2(Synthese::EcrirePrises(DossierDesPrises(), &erreur), qPrintable(erreur));
    for (int nom = 0; nom < Voix::NbNoms; ++nom) {
        for (int prise = 1; prise <= Voix::PrisesParNom; ++prise) {
            const QString chemin = CheminDePrise(DossierDesPrises(), nom, prise);
            std::vector<float> son;
            QVERIFY2(LirePrise(chemin, son, &erreur), qPrintable(erreur));
            QVERIFY(Synthese::Reverberer(son, 42));
            QVERIFY2(EcrirePrise(chemin, son.data(), int(son.size()), &erreur), qPrintable(erreur));
        }
    }

    Fenetre w(Verification::voix);
    w.f.extras().Micro = BancMicro::Micro;
    w.Lancer();
    QCOMPARE(Avertissement(w.f), QString());
    Synthese::Noms noms;
    QVERIFY(Synthese::DireLesNoms(QStringLiteral("fr+m3"), 122, 36, noms, &erreur, parSeconde));
    Synthese::Enregistrement dit = Synthese::Composer(noms, {2, 1}, parSeconde);
    dit.audio.resize(dit.audio.size() + Voix::Frequence, 0.f); // the echo dies away
    QVERIFY(Synthese::Reverberer(dit.audio, 42));
    Jouer(dit.audio, Voix::Frequence);
    QVERIFY(QTest::qWaitFor([&] { return w.Repondue(1); }, 5000));
    QCOMPARE(w.Tete(0), CouleurDeMarque(Marque::juste));
    QCOMPARE(w.Tete(1), CouleurDeMarque(Marque::fausse));
    QCOMPARE(w.Tete(2), CouleurDeMarque(Marque::prochaine));
    QVERIFY2(w.Score().startsWith(QStringLiteral("Justes 1 · Fausses 1 · Manquées 0 · ")),
             qPrintable(w.Score()));
    w.f.btLancerClick();
}

void TestEntreesSon::sansPriseLaVoixDemandeAvantDeLancer()
{
    Fenetre w(Verification::voix);
    QVERIFY(w.Active());
    w.f.extras().Micro = BancMicro::Micro;
    // Nothing starts but on the learner's word, which here is to go on without checking.
    const QString texte = w.LancerEnRepondant(QStringLiteral("Lancer sans vérifier"));
    QVERIFY2(texte.startsWith(QStringLiteral("Aucune prise utilisable pour ")), qPrintable(texte));
    QVERIFY(w.f.EnCours());
    QVERIFY(!w.f.reponses().Verifie());
    QCOMPARE(w.Score(), QString());
    QCOMPARE(w.Tete(0), QColor(Qt::black));
    QCOMPARE(Avertissement(w.f), QString());
    w.f.btLancerClick();
}

void TestEntreesSon::uneEntreeAbsenteDemandeAvantDeLancer()
{
    Fenetre w(Verification::micro);
    QVERIFY(w.Active());
    w.f.extras().Micro = QStringLiteral("débranché");
    // « Annuler »: nothing starts.
    QCOMPARE(w.LancerEnRepondant(QStringLiteral("Annuler")),
             QStringLiteral(
                     "L’entrée audio «\u00a0débranché\u00a0» est introuvable\u00a0: branchez-la, "
                     "ou choisissez-en une autre dans «\u00a0Préférences…\u00a0»."));
    QVERIFY(!w.f.EnCours());
    QVERIFY(!w.f.Timer1().isActive());
    QVERIFY(!w.f.reponses().Verifie());

    // Plugged back: the next "Lancer" checks.
    w.f.extras().Micro = BancMicro::Micro;
    w.Lancer();
    QVERIFY(w.f.reponses().Verifie());
    w.f.btLancerClick();
}

// "Ma voix…" records its takes from the microphone chosen; an input that is gone is said in the
// window, and the take can be recorded again.
void TestEntreesSon::maVoixEnregistreDuMicro()
{
    QTemporaryDir prises;
    FenetreEnrolement fenetre(nullptr, prises.path());
    fenetre.show();
    {
        MicroEnrolement absent(fenetre, QStringLiteral("débranché"));
        fenetre.Selectionner(0, 1);
        fenetre.Enregistrer();
        QCOMPARE(fenetre.Message(),
                 QStringLiteral("L’entrée audio «\u00a0débranché\u00a0» est introuvable\u00a0: "
                                "branchez-la, ou choisissez-en une autre dans "
                                "«\u00a0Préférences…\u00a0»."));
        QVERIFY(fenetre.findChild<QPushButton *>(QStringLiteral("boutonEnregistrer"))->isEnabled());
    }

    MicroEnrolement micro(fenetre, BancMicro::Micro);
    fenetre.Selectionner(0, 1);
    fenetre.Enregistrer();
    // A tone stands for the voice: the take is cut from what the microphone heard, and the
    // window asks for the next name.
    const SonsMicro::Rendu son
            = SonsMicro::Rendre({{60, 0.5, 0.8}}, SonsMicro::Timbre::flute, 48000, 2.5);
    Jouer(son.echantillons, son.frequence);
    QTRY_VERIFY_WITH_TIMEOUT(fenetre.Modele().PriseDe(0, 1).etat != ModeleEnrolement::Etat::absente,
                             5000);
    std::vector<float> prise;
    QString erreur;
    QVERIFY2(LirePrise(CheminDePrise(prises.path(), 0, 1), prise, &erreur), qPrintable(erreur));
    const double secondes = double(prise.size()) / Voix::Frequence;
    QVERIFY2(secondes > 0.8 && secondes < 2, qPrintable(QString::number(secondes)));
    const float crete
            = std::abs(*std::max_element(prise.begin(), prise.end(), [](float a, float b) {
                  return std::abs(a) < std::abs(b);
              }));
    QVERIFY2(crete > 0.1f, qPrintable(QString::number(crete))); // the tone, not silence
    QCOMPARE(fenetre.NomChoisi(), 1);
    QVERIFY(fenetre.Ecoute());
}

// The integrated metronome clicks into the microphone's sink, four times a second, while the
// microphone checks answers: no click is an answer.
void TestEntreesSon::lesClicsDuMetronomeNeRepondentPas()
{
    // The output (the default sink) led into the microphone's sink.
    const QString boucle = BoucleDeLaSalle();
    QVERIFY(!boucle.isEmpty());
    QProcess oreille; // what the microphone hears meanwhile
    Ecouter(oreille, BancMicro::Micro);

    Fenetre w(Verification::micro);

    QVERIFY(w.Active());
    Parametres &p = w.f.parametres();
    p.UseMetronome = true;
    p.DureeMetronome = 250;
    p.fPathToSoundFile = QStringLiteral(SON_METRONOME);
    w.f.exercice().Initialiser();
    w.f.extras().Metronome = SortieMetronome::integre;
    w.f.extras().Micro = BancMicro::Micro;
    w.Lancer();
    QTest::qWait(4000);
    QVERIFY(w.f.metronome() && w.f.metronome()->Actif());
    QCOMPARE(Avertissement(w.f), QString());
    w.f.btLancerClick();
    oreille.terminate();
    QVERIFY(oreille.waitForFinished(5000));
    Pactl({QStringLiteral("unload-module"), boucle});

    const QByteArray brut = oreille.readAllStandardOutput();
    const auto *echantillons = reinterpret_cast<const float *>(brut.constData());
    float crete = 0;
    for (qsizetype i = 0; i < brut.size() / qsizetype(sizeof(float)); ++i)
        crete = std::max(crete, std::abs(echantillons[i]));
    QVERIFY2(crete > 0.1f, qPrintable(QString::number(crete))); // the clicks were heard
    QVERIFY2(w.Score().startsWith(QStringLiteral("Justes 0 · Fausses 0 · Manquées ")),
             qPrintable(w.Score()));
}

void TestEntreesSon::laNoteJusteSonneALaHauteurEcrite_data()
{
    QTest::addColumn<TypeDeCle>("cle");
    QTest::addColumn<int>("note");
    QTest::addColumn<int>("transposition");
    QTest::addColumn<int>("entendue");
    QTest::addColumn<bool>("piano");
    // The only note of the exercise, answered « Ré »: the note written is played as it sounds.
    QTest::newRow("sol, Mi4") << TypeDeCle::sol << 30 << 0 << 64 << false;
    QTest::newRow("fa, its bottom line: G2") << TypeDeCle::fa << 32 << 0 << 43 << false;
    // A B-flat clarinet's written Mi4 sounds Ré4.
    QTest::newRow("sol, Mi4 on a B-flat instrument") << TypeDeCle::sol << 30 << 2 << 62 << false;
    // Both staves of the grand staff hold middle C alone, written Do6 on the bass staff: either
    // way it sounds C4.
    QTest::newRow("grand staff, Do4 on either staff") << TypeDeCle::sol << 28 << 0 << 60 << true;
}

void TestEntreesSon::laNoteJusteSonneALaHauteurEcrite()
{
    QFETCH(TypeDeCle, cle);
    QFETCH(int, note);
    QFETCH(int, transposition);
    QFETCH(int, entendue);
    QFETCH(bool, piano);
    QProcess sortie; // what the program plays
    Ecouter(sortie, QStringLiteral("sortie.monitor"));

    Fenetre w(Verification::clavier);
    QVERIFY(w.Active());
    Parametres &p = w.f.parametres();
    p.MonTypeDeCle = cle;
    p.NoteBasse = note;
    p.NoteHaute = note;
    w.f.exercice().Initialiser();
    w.f.extras().EntendreNote = true;
    w.f.extras().Instrument = InstrumentNote::piano;
    w.f.extras().Transposition = transposition;
    if (piano) {
        w.f.extras().Cle = CleChoisie::piano;
        w.f.extras().EtendueSol = {28, 28};
        w.f.extras().EtendueFa = {42, 42};
    }
    w.Lancer();
    QCOMPARE(w.question, QString());
    QByteArray brut = sortie.readAllStandardOutput(); // silence, before the answer
    QTest::keyClick(&w.f, Qt::Key_R);
    QCOMPARE(w.Tete(0), CouleurDeMarque(Marque::fausse));
    // The note and a second of silence after it.
    QTRY_VERIFY_WITH_TIMEOUT((brut += sortie.readAllStandardOutput()).size() >= 2 * 48000 * 4,
                             20000);
    w.f.btLancerClick();
    sortie.terminate();
    QVERIFY(sortie.waitForFinished(5000));
    QCOMPARE(NotesEntendues(brut), std::vector<int>{entendue});
}

void TestEntreesSon::laNoteJusteNeRepondPasAuMicro()
{
    // The program's output led into the microphone's sink: the room hears the right note.
    const QString boucle = BoucleDeLaSalle();
    QVERIFY(!boucle.isEmpty());
    QProcess sortie;
    Ecouter(sortie, QStringLiteral("sortie.monitor"));

    Fenetre w(Verification::micro);
    QVERIFY(w.Active());
    w.f.extras().Micro = BancMicro::Micro;
    w.f.extras().MicroMode = ModeMicro::instrument;
    w.f.extras().EntendreNote = true;
    w.f.extras().Instrument = InstrumentNote::flute;
    w.Lancer();
    QCOMPARE(w.question, QString());
    QCOMPARE(Avertissement(w.f), QString());

    // Mi4, Ré4 (wrong: the program plays Mi4), then Mi4 once the program's note has ended.
    const SonsMicro::Rendu notes = SonsMicro::Rendre(
            {{64, 0.3, 0.5}, {62, 1.0, 0.5}, {64, 3.0, 0.5}}, SonsMicro::Timbre::flute, 48000, 4.0);
    Jouer(notes.echantillons, notes.frequence);
    const QString faute = FauteMiReMi(w);
    w.f.btLancerClick();
    sortie.terminate();
    QVERIFY(sortie.waitForFinished(5000));
    Pactl({QStringLiteral("unload-module"), boucle});
    // Heard by the microphone, the program's Mi4 would have answered the third note, and the
    // learner's own Mi4 would then count as an extra, wrong answer.
    QVERIFY2(faute.isEmpty(), qPrintable(faute));
    QCOMPARE(NotesEntendues(sortie.readAllStandardOutput()), std::vector<int>{64});
}

QTEST_MAIN(TestEntreesSon)
#include "tst_entreesson.moc"
