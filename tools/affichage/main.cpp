// Writes one display of four bars of random values, with rests and names, for each zoom level
// and clef, drawn by the program's own code, and the same engraved to fill a few control sizes:
// portelecteur-affichage OUTPUT_FOLDER [SEED]
#include "engine/exercice.h"
#include "settings/nomsnotes.h"

#include <QDir>
#include <QGuiApplication>
#include <QTextStream>

int main(int argc, char *argv[])
{
    // Renders into images only: no display needed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() < 2) {
        QTextStream(stderr) << "usage: portelecteur-affichage DOSSIER [GRAINE]\n";
        return 2;
    }
    const QString dossier = args.at(1);
    const quint64 graine = args.size() > 2 ? args.at(2).toULongLong() : 1;
    QDir().mkpath(dossier);

    // Every value and rest, four bars, wide enough for ledger lines above and below the staff.
    const auto reglages = [](TypeDeCle cle) {
        Parametres p;
        p.MonTypeDeCle = cle;
        p.MonTypeDeNotes = TypeDeNote::toutes;
        p.AffSilences = true;
        p.NbMesuresParAff = 4;
        p.NoteBasse = cle == TypeDeCle::sol ? 24 : 18;
        p.NoteHaute = cle == TypeDeCle::sol ? 44 : 38;
        return p;
    };
    for (TypeDeCle cle : {TypeDeCle::sol, TypeDeCle::fa}) {
        for (quint16 zoom : {100, 150, 200}) {
            Parametres p = reglages(cle);
            p.Zoom = zoom;
            GenerateurSysteme generateur(graine);
            Exercice e(p, generateur);
            e.images.Creer();
            e.setTailleImage(1920, 301);
            e.Initialiser();
            e.Demarrer();
            e.DessinerAffichage();
            const QString nom = QStringLiteral("%1/affichage-%2-%3.png")
                                        .arg(dossier, TypeCleToString(cle))
                                        .arg(zoom);
            if (!e.Surface().copy(0, 0, e.LargeurImage(), 301).save(nom)) {
                QTextStream(stderr) << "impossible d'écrire " << nom << "\n";
                return 1;
            }
        }
        // Engraved to fill the control, at 1 and 2 device pixels per pixel.
        for (const auto &[taille, dpr] : {std::pair{QSize(1920, 1000), 1.0},
                                          std::pair{QSize(960, 500), 2.0},
                                          std::pair{QSize(640, 300), 1.0}}) {
            Parametres p = reglages(cle);
            GenerateurSysteme generateur(graine);
            Exercice e(p, generateur);
            e.images.Creer();
            e.setPorteeAdaptee(true);
            e.setTailleImage(taille.width(), taille.height(), dpr);
            e.Initialiser();
            e.Demarrer();
            e.DessinerAffichage();
            const QString nom = QStringLiteral("%1/gravee-%2-%3x%4-%5.png")
                                        .arg(dossier, TypeCleToString(cle))
                                        .arg(taille.width())
                                        .arg(taille.height())
                                        .arg(dpr);
            if (!e.Surface().save(nom)) {
                QTextStream(stderr) << "impossible d'écrire " << nom << "\n";
                return 1;
            }
        }
    }
    return 0;
}
