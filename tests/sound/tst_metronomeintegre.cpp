#include "app/portelecteurfrm.h"
#include "commun/ecoute.h"
#include "commun/factices.h"
#include "commun/serveurson.h"
#include "sound/sortieclics.h"

#include <QMessageBox>
#include <QTemporaryDir>
#include <QtTest>

using namespace std::chrono_literals;

// The integrated metronome on a real sound server: a PulseAudio of the test's own, whose null
// sink's monitor is recorded and dated on the steady clock. Qt connects to the server once per
// process, so every case here shares it, and the case that stops it comes last.
class TestMetronomeIntegre : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void soixanteClicsSurLaGrille();
    void affichagesAuMomentDesClics();
    void accentSurLesClicsDAffichage();
    void sonIllisibleUnMessageEtLesAffichagesContinuent_data();
    void sonIllisibleUnMessageEtLesAffichagesContinuent();
    void cheminExterneParAplay();
    void panneDeLaSortieUnMessageEtLesAffichagesContinuent(); // stops the server: last

private:
    // The main window, its metronome on a tick of `periode` ms and a display every
    // `intervalle` ms, through the output `sortie`.
    void Preparer(TPortelecteurForm &f,
                  int intervalle,
                  int periode,
                  SortieMetronome sortie,
                  const QString &son = QStringLiteral(SON_METRONOME));
    // The message boxes on screen.
    static QList<QMessageBox *> Boites();

    QTemporaryDir m_maison;
    ServeurSon m_serveur;
};

namespace {

double Ms(Instant::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

QString Resume(const std::vector<double> &valeurs)
{
    std::vector<double> absolues;
    for (const double v : valeurs)
        absolues.push_back(std::abs(v));
    return QStringLiteral("median %1 ms, p99 |%2| ms, max |%3| ms")
            .arg(Centile(valeurs, 0.5), 0, 'f', 2)
            .arg(Centile(absolues, 0.99), 0, 'f', 2)
            .arg(Centile(absolues, 1.0), 0, 'f', 2);
}

} // namespace

void TestMetronomeIntegre::initTestCase()
{
    if (!ServeurSon::Disponible()
        || QStandardPaths::findExecutable(QStringLiteral("parec")).isEmpty())
        QSKIP("pulseaudio, pactl or parec is not installed");
    // Settings of our own: nothing of the real user is read or written.
    QVERIFY(m_maison.isValid());
    qputenv("HOME", m_maison.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (m_maison.path() + QStringLiteral("/config")).toUtf8());
    // Before Qt Multimedia is first used: it connects once.
    QString erreur;
    QVERIFY2(m_serveur.Demarrer({QStringLiteral("puits")}, &erreur), qPrintable(erreur));
}

void TestMetronomeIntegre::Preparer(TPortelecteurForm &f,
                                    int intervalle,
                                    int periode,
                                    SortieMetronome sortie,
                                    const QString &son)
{
    f.show();
    Parametres &p = f.parametres();
    p.Intervalle = quint16(intervalle);
    p.DureeMetronome = quint16(periode);
    p.UseMetronome = true;
    p.fPathToSoundFile = son;
    f.exercice().Initialiser();
    f.extras().Metronome = sortie;
}

QList<QMessageBox *> TestMetronomeIntegre::Boites()
{
    QList<QMessageBox *> boites;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (auto *b = qobject_cast<QMessageBox *>(w); b && b->isVisible())
            boites << b;
    }
    return boites;
}

void TestMetronomeIntegre::soixanteClicsSurLaGrille()
{
    Enregistreur enregistreur;
    QVERIFY(enregistreur.Demarrer(m_serveur.Environnement(), QStringLiteral("puits.monitor")));
    SortieClics metronome;
    QString message;
    QCOMPARE(metronome.Demarrer(QStringLiteral(SON_METRONOME), {250, 1, 1}, false, &message),
             MetronomeIntegre::Demarrage::demarre);
    QVERIFY(message.isEmpty());

    // Where each click was expected to be heard, as the metronome said just before it.
    std::vector<Instant> prevus;
    while (prevus.size() < 60) {
        const Instant prevu = metronome.InstantDuClic(qint64(prevus.size()));
        if (Horloge::now() >= prevu - 20ms) {
            QVERIFY(metronome.ClicEntendu(prevu, prevu + 1ms));
            QVERIFY(!metronome.ClicEntendu(prevu - 100ms, prevu - 1ms));
            prevus.push_back(prevu);
            continue;
        }
        QTest::qWait(2);
    }
    QTest::qWait(150); // the last click plays out, the next one has not begun
    qInfo("gaps in the output: %d", metronome.Interruptions());
    metronome.Arreter();
    QVERIFY(!metronome.ClicEntendu(Horloge::now() - 1h, Horloge::now() + 1h));
    enregistreur.Arreter();

    const int taux = enregistreur.Taux();
    const std::vector<qint64> attaques = Attaques(enregistreur.Son(), 0.2, taux / 20);
    QCOMPARE(attaques.size(), std::size_t(60));
    const Grille grille = AjusterGrille(attaques, 0.25 * taux);
    QCOMPARE(grille.places, 60);
    std::vector<double> ecarts;
    for (const double e : grille.ecarts)
        ecarts.push_back(e * 1000 / taux);
    const double periode = grille.periode * 1000 / taux;
    std::vector<double> decalages;
    for (std::size_t k = 0; k < attaques.size(); ++k)
        decalages.push_back(Ms(prevus[k] - enregistreur.InstantDe(double(attaques[k]))));
    qInfo("distance from the grid: %s; period %.4f ms; announced - recorded: %s",
          qPrintable(Resume(ecarts)),
          periode,
          qPrintable(Resume(decalages)));
    QVERIFY2(Centile(ecarts, 0.99) <= 1.0, qPrintable(Resume(ecarts)));
    QVERIFY2(std::abs(periode - 250) <= 0.1, qPrintable(QString::number(periode)));
}

void TestMetronomeIntegre::affichagesAuMomentDesClics()
{
    TPortelecteurForm f;
    Preparer(f, 250, 250, SortieMetronome::integre);
    std::vector<Instant> affichages;
    connect(&f, &TPortelecteurForm::affichageMontre, this, [&](Instant quand) {
        affichages.push_back(quand);
    });
    Enregistreur enregistreur;
    QVERIFY(enregistreur.Demarrer(m_serveur.Environnement(), QStringLiteral("puits.monitor")));
    f.btLancerClick();
    QVERIFY(f.Timer1().isSingleShot());
    QTRY_VERIFY_WITH_TIMEOUT(affichages.size() >= 60, 30000);
    qInfo("gaps in the output: %d", f.metronome()->Interruptions());
    f.btLancerClick();
    QVERIFY(!f.Timer1().isActive());
    QVERIFY(!f.Timer1().isSingleShot());
    QTest::qWait(100);
    enregistreur.Arreter();
    QVERIFY(Boites().isEmpty());

    const int taux = enregistreur.Taux();
    const std::vector<qint64> attaques = Attaques(enregistreur.Son(), 0.2, taux / 20);
    QVERIFY2(attaques.size() >= 60, qPrintable(QString::number(attaques.size())));
    const Grille grille = AjusterGrille(attaques, 0.25 * taux);
    std::vector<double> ecarts;
    for (const double e : grille.ecarts)
        ecarts.push_back(e * 1000 / taux);
    // Display k opens with click k.
    std::vector<double> decalages;
    for (std::size_t k = 0; k < 60; ++k)
        decalages.push_back(Ms(affichages[k] - enregistreur.InstantDe(double(attaques[k]))));
    qInfo("clicks from the grid: %s; display - click: %s",
          qPrintable(Resume(ecarts)),
          qPrintable(Resume(decalages)));
    QVERIFY2(Centile(ecarts, 0.99) <= 1.0, qPrintable(Resume(ecarts)));
    // Goal: within 10 ms (the benchmark measures it); here room for a busy machine, still far
    // below what a display set by the clock alone or by the data written would be off.
    std::vector<double> absolus;
    for (const double d : decalages)
        absolus.push_back(std::abs(d));
    QVERIFY2(std::abs(Centile(decalages, 0.5)) <= 15 && Centile(absolus, 1.0) <= 60,
             qPrintable(Resume(decalages)));
}

void TestMetronomeIntegre::accentSurLesClicsDAffichage()
{
    // A tick of 250 ms and a display every 1000 ms: clicks 0, 4 and 8 open a display.
    TPortelecteurForm f;
    Preparer(f, 1000, 250, SortieMetronome::integre);
    f.extras().AccentAffichage = true;
    Enregistreur enregistreur;
    QVERIFY(enregistreur.Demarrer(m_serveur.Environnement(), QStringLiteral("puits.monitor")));
    f.btLancerClick();
    QTRY_VERIFY_WITH_TIMEOUT(Horloge::now() > f.metronome()->InstantDuClic(11) + 100ms, 10000);
    f.btLancerClick();
    enregistreur.Arreter();

    const std::vector<qint16> &son = enregistreur.Son();
    const std::vector<qint64> attaques = Attaques(son, 0.1, enregistreur.Taux() / 20);
    QVERIFY2(attaques.size() >= 12, qPrintable(QString::number(attaques.size())));
    std::vector<int> cretes;
    for (std::size_t k = 0; k < 12; ++k) {
        int crete = 0;
        for (qint64 i = attaques[k]; i < attaques[k] + enregistreur.Taux() / 20; ++i)
            crete = std::max(crete, std::abs(int(son[std::size_t(i)])));
        cretes.push_back(crete);
    }
    // Twice as loud, give or take what the server's resampling does to each peak.
    int fortMin = 65536, fortMax = 0, faibleMin = 65536, faibleMax = 0;
    QStringList texte;
    for (std::size_t k = 0; k < 12; ++k) {
        texte << QString::number(cretes[k]);
        if (k % 4 == 0) {
            fortMin = std::min(fortMin, cretes[k]);
            fortMax = std::max(fortMax, cretes[k]);
        } else {
            faibleMin = std::min(faibleMin, cretes[k]);
            faibleMax = std::max(faibleMax, cretes[k]);
        }
    }
    QVERIFY2(fortMin > 1.8 * faibleMax && fortMax < 2.2 * faibleMin, qPrintable(texte.join(' ')));
}

void TestMetronomeIntegre::sonIllisibleUnMessageEtLesAffichagesContinuent_data()
{
    QTest::addColumn<QString>("nom");
    QTest::addColumn<QByteArray>("contenu"); // null: no file
    QTest::addColumn<QString>("message");

    QTest::newRow("not a sound") << "faux.wav" << QByteArray("RIFF et rien d'autre")
                                 << "Le son du métronome « %1 » n'a pas pu être lu : ce n'est pas "
                                    "un fichier son reconnu. L'exercice continue sans métronome.";
    // Removed after the window's activation, which switches the metronome off for a file
    // already missing.
    QTest::newRow("removed since") << "parti.wav" << QByteArray()
                                   << "Le son du métronome « %1 » est introuvable. L'exercice "
                                      "continue sans métronome.";
}

void TestMetronomeIntegre::sonIllisibleUnMessageEtLesAffichagesContinuent()
{
    QFETCH(QString, nom);
    QFETCH(QByteArray, contenu);
    QFETCH(QString, message);

    const QString faux = m_maison.filePath(nom);
    if (!contenu.isNull()) {
        QFile fichier(faux);
        QVERIFY(fichier.open(QIODevice::WriteOnly));
        fichier.write(contenu);
    }

    TPortelecteurForm f;
    LecteurFactice lecteur;
    f.setLecteur(&lecteur);
    Preparer(f, 250, 250, SortieMetronome::integre, faux);
    int affichages = 0;
    connect(&f, &TPortelecteurForm::affichageMontre, this, [&] { ++affichages; });
    f.btLancerClick();
    QTRY_VERIFY_WITH_TIMEOUT(affichages >= 4, 5000);
    const QList<QMessageBox *> boites = Boites();
    QCOMPARE(boites.size(), 1);
    QCOMPARE(boites.first()->text(), message.arg(faux));
    // Neither the stream nor the external player sounds.
    QVERIFY(lecteur.joues.isEmpty());
    QVERIFY(f.metronome() && !f.metronome()->Actif());
    f.btLancerClick();
    boites.first()->close();
}

void TestMetronomeIntegre::cheminExterneParAplay()
{
    const QString aplay = QStandardPaths::findExecutable(QStringLiteral("aplay"));
    if (aplay.isEmpty())
        QSKIP("aplay is not installed");
    // The player alone on PATH, and ALSA sent to the sound server by a configuration of the
    // test's own home.
    const QString bin = m_maison.filePath(QStringLiteral("bin"));
    QVERIFY(QDir().mkpath(bin));
    QFile::remove(bin + QStringLiteral("/aplay"));
    QVERIFY(QFile::link(aplay, bin + QStringLiteral("/aplay")));
    QFile asoundrc(m_maison.filePath(QStringLiteral(".asoundrc")));
    QVERIFY(asoundrc.open(QIODevice::WriteOnly));
    asoundrc.write("pcm.!default { type pulse }\nctl.!default { type pulse }\n");
    asoundrc.close();
    Enregistreur enregistreur;
    QVERIFY(enregistreur.Demarrer(m_serveur.Environnement(), QStringLiteral("puits.monitor")));
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", bin.toLocal8Bit());
    const auto remettre = qScopeGuard([&] { qputenv("PATH", path); });

    TPortelecteurForm f;
    Preparer(f, 250, 250, SortieMetronome::externe);
    int affichages = 0;
    connect(&f, &TPortelecteurForm::affichageMontre, this, [&] { ++affichages; });
    f.btLancerClick();
    QVERIFY(!f.Timer1().isSingleShot());
    QTRY_VERIFY_WITH_TIMEOUT(affichages >= 12, 10000);
    f.btLancerClick();
    // Each player takes its time to start and to sound, more on a busy machine: the recording
    // goes on until the twelfth click is heard.
    const auto attaques = [&] {
        return Attaques(enregistreur.Copie(), 0.2, enregistreur.Taux() / 20).size();
    };
    QTRY_VERIFY2_WITH_TIMEOUT(attaques() >= 12, qPrintable(QString::number(attaques())), 20000);
    enregistreur.Arreter();
    QVERIFY(Boites().isEmpty());
    QVERIFY(!f.metronome()); // the external player only: the stream was never even made
}

void TestMetronomeIntegre::panneDeLaSortieUnMessageEtLesAffichagesContinuent()
{
    TPortelecteurForm f;
    Preparer(f, 250, 250, SortieMetronome::integre);
    std::vector<Instant> affichages;
    connect(&f, &TPortelecteurForm::affichageMontre, this, [&](Instant quand) {
        affichages.push_back(quand);
    });
    f.btLancerClick();
    QTRY_VERIFY_WITH_TIMEOUT(affichages.size() >= 4, 5000);
    QVERIFY(Boites().isEmpty());
    m_serveur.Arreter();
    const Instant panne = Horloge::now();
    QTRY_COMPARE_WITH_TIMEOUT(Boites().size(), 1, 5000);
    QCOMPARE(Boites().first()->text(), MetronomeIntegre::MessagePanne());
    // The displays go on at their pace, and no second message comes.
    const std::size_t avant = affichages.size();
    QTest::qWait(1500);
    QVERIFY2(affichages.size() >= avant + 5,
             qPrintable(QString::number(affichages.size() - avant)));
    QCOMPARE(Boites().size(), 1);
    QVERIFY(!f.metronome()->ClicEntendu(panne, Horloge::now()));
    f.btLancerClick();
    QVERIFY(!f.Timer1().isActive());
    Boites().first()->close();
}

QTEST_MAIN(TestMetronomeIntegre)
#include "tst_metronomeintegre.moc"
