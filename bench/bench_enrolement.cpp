// « Ma voix… » as a learner goes through it: a private sound server, the window listening to
// its microphone, and a script that says each name (espeak-ng) when the window asks for it.
// Prints the time the 21 takes took, against the goal of a minute. With CAPTURES=<folder>, a
// screenshot of the screen (`import -window root`, under Xvfb) is kept at each step.
//   bench_enrolement

#include "inputs/bancmicro.h"
#include "inputs/voixsynthese.h"
#include "rapport.h"
#include "ui/enrolement.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>

#include <cstdio>

namespace {

void Capturer(const QString &dossier, int etape)
{
    if (dossier.isEmpty())
        return;
    QProcess::execute(QStringLiteral("import"),
                      {QStringLiteral("-window"),
                       QStringLiteral("root"),
                       QStringLiteral("%1/enrolement-%2.png")
                               .arg(dossier)
                               .arg(etape, 2, 10, QLatin1Char('0'))});
}

bool Dire(BancMicro::Serveur &serveur, const std::vector<float> &mot)
{
    // The word with a little of the room's silence around it, as a person says it.
    std::vector<float> son(size_t(Voix::Frequence) / 5, 0.f);
    son.insert(son.end(), mot.begin(), mot.end());
    son.resize(son.size() + size_t(Voix::Frequence) / 10, 0.f);
    QProcess pacat;
    pacat.setProcessEnvironment(serveur.son.Environnement());
    pacat.start(QStringLiteral("pacat"),
                {QStringLiteral("--latency-msec=30"),
                 QStringLiteral("--device=") + BancMicro::Puits,
                 QStringLiteral("--format=float32le"),
                 QStringLiteral("--rate=16000"),
                 QStringLiteral("--channels=1")});
    if (!pacat.waitForStarted(5000))
        return false;
    pacat.write(reinterpret_cast<const char *>(son.data()), qint64(son.size() * sizeof(float)));
    pacat.closeWriteChannel();
    // The window's event loop runs meanwhile: it hears the word as it comes.
    return QTest::qWaitFor([&] { return pacat.state() == QProcess::NotRunning; }, 10000);
}

} // namespace

int main(int argc, char *argv[])
{
    BancMicro::Serveur serveur;
    // Before any use of Qt Multimedia: it connects to the sound server once per process.
    const QString panne = serveur.Preparer();
    QApplication application(argc, argv);
    if (!panne.isEmpty() || !Synthese::Disponible()) {
        std::printf("ÉCHEC : %s\n",
                    panne.isEmpty() ? "espeak-ng et sox sont nécessaires" : qPrintable(panne));
        return 1;
    }
    const QString captures = qEnvironmentVariable("CAPTURES");
    // The learner's voice, a little different at each of the three rounds.
    const std::array<std::pair<int, int>, 3> tours = {{{150, 50}, {138, 44}, {165, 57}}};
    std::array<Synthese::Noms, 3> noms;
    QString erreur;
    for (size_t t = 0; t < tours.size(); ++t) {
        if (!Synthese::DireLesNoms(
                    QStringLiteral("fr+m3"), tours[t].first, tours[t].second, noms[t], &erreur)) {
            std::printf("ÉCHEC : %s\n", qPrintable(erreur));
            return 1;
        }
    }

    QTemporaryDir dossier;
    FenetreEnrolement fenetre(nullptr, dossier.path());
    MicroEnrolement micro(fenetre, BancMicro::Micro);
    fenetre.show();
    QTest::qWait(500);
    int etape = 0;
    Capturer(captures, etape++);
    auto *consigne = fenetre.findChild<QLabel *>(QStringLiteral("consigne"));
    QElapsedTimer chrono;
    chrono.start();
    fenetre.BoutonEnEvidence()->click(); // « Commencer »
    int dites = 0;
    while (fenetre.Ecoute() && dites < 40) {
        const int nom = fenetre.NomChoisi();
        const int prise = fenetre.PriseChoisie();
        const QString demande = consigne->text();
        if (!Dire(serveur, noms[size_t(prise - 1)].mots[size_t(nom)]))
            break;
        ++dites;
        // The window cuts the take once the word is over, and asks for the next.
        static_cast<void>(QTest::qWaitFor(
                [&] { return consigne->text() != demande || !fenetre.Ecoute(); }, 3000));
        Capturer(captures, etape++);
    }
    const double secondes = double(chrono.elapsed()) / 1000;
    int pretes = 0;
    for (int nom = 0; nom < Voix::NbNoms; ++nom) {
        for (int prise = 1; prise <= Voix::PrisesParNom; ++prise)
            pretes += fenetre.Modele().PriseDe(nom, prise).etat == ModeleEnrolement::Etat::prete;
    }
    std::printf("%d prises prêtes sur 21, %d noms dits, en %.1f s ; message : %s\n",
                pretes,
                dites,
                secondes,
                qPrintable(fenetre.Message()));
    AfficherCible(Texte("les 21 prises de « Ma voix… » en %.1f s", secondes),
                  "au plus 60 s",
                  pretes == 21 && secondes <= 60);
    QTest::qWait(300);
    Capturer(captures, etape++);
    serveur.Finir();
    return pretes == 21 ? 0 : 1;
}
