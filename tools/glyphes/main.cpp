/*
 * Renders music glyphs from Emmentaler font files into PNG pictures under a resources folder, as a
 * command-line tool. For each level it opens that level's font cut with a Graveur, engraves the
 * table entries whose zoom matches, and afterwards draws the emblem at two sizes. The optional
 * proof sheets come last because they are composed from the PNG files just written. A font that
 * fails to open ends the run at once, while a picture that cannot be written is reported, the rest
 * still go ahead, and the exit code becomes 1.
 */
#include "gravure.h"
#include "motif.h"
#include "planche.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageWriter>
#include <QTextStream>
#include <QVersionNumber>

#include <algorithm>

namespace {

// The font folder of the newest installed LilyPond.
QString dossierParDefaut()
{
    const QDir lilypond(QStringLiteral("/usr/share/lilypond"));
    QStringList versions = lilypond.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    // Compared as numbers, 2.9 comes before 2.24; as plain text it would come after and pass for
    // the newest.
    std::sort(versions.begin(), versions.end(), [](const QString &a, const QString &b) {
        return QVersionNumber::fromString(a) < QVersionNumber::fromString(b);
    });
    // Walks from the newest down and takes the first folder that holds the 20 cut, so a recent
    // install without its fonts does not hide an older one that has them.
    for (auto it = versions.crbegin(); it != versions.crend(); ++it) {
        const QString dossier = lilypond.filePath(*it + QStringLiteral("/fonts/otf"));
        if (QFileInfo::exists(dossier + QStringLiteral("/emmentaler-20.otf")))
            return dossier;
    }
    return {};
}

QString fichierPolice(const QString &dossier, int corps)
{
    return QDir(dossier).filePath(QStringLiteral("emmentaler-%1.otf").arg(corps));
}

bool ecrire(const QImage &image, const QString &fichier)
{
    QImageWriter ecrivain(fichier, "png");
    if (ecrivain.write(image))
        return true;
    QTextStream(stderr) << "Impossible d'écrire " << fichier << " : " << ecrivain.errorString()
                        << '\n';
    return false;
}

} // namespace

int main(int argc, char *argv[])
{
    // Fonts need a platform plugin; this tool never shows a window.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The platform plugin is chosen while this object is built, so the variable has to be set
    // before it.
    QGuiApplication application(argc, argv);

    QCommandLineParser arguments;
    arguments.setApplicationDescription(
            QStringLiteral("Grave les images de Portelecteur à partir de la police Emmentaler."));
    arguments.addHelpOption();
    arguments.addPositionalArgument(QStringLiteral("ressources"),
                                    QStringLiteral("Dossier resources/ du dépôt"));
    const QCommandLineOption polices(QStringLiteral("polices"),
                                     QStringLiteral("Dossier des fichiers emmentaler-N.otf"),
                                     QStringLiteral("dossier"),
                                     dossierParDefaut());
    const QCommandLineOption planche(QStringLiteral("planche"),
                                     QStringLiteral("Écrit aussi des planches d'épreuve"),
                                     QStringLiteral("dossier"));
    arguments.addOption(polices);
    arguments.addOption(planche);
    arguments.process(application);
    // showHelp() ends the process with code 1, so below this point the list holds exactly one
    // argument.
    if (arguments.positionalArguments().size() != 1)
        arguments.showHelp(1);

    const QDir ressources(arguments.positionalArguments().first());
    const QString glyphes = ressources.filePath(QStringLiteral("glyphes"));
    const QString images = ressources.filePath(QStringLiteral("images"));
    // mkpath() also succeeds when the folder already exists, so the tool can run again over its
    // own output.
    if (!QDir().mkpath(glyphes) || !QDir().mkpath(images)) {
        QTextStream(stderr) << "Impossible de créer " << glyphes << " et " << images << '\n';
        return 1;
    }

    // Updated with &=, which evaluates its right side even once the flag is false, so one failed
    // write does not skip the next ones.
    bool reussi = true;
    const std::vector<Glyphe> table = tableDesGlyphes();
    for (const Niveau &n : niveaux()) {
        const Graveur graveur(fichierPolice(arguments.value(polices), n.corpsPolice));
        if (!graveur.estValide()) {
            QTextStream(stderr) << graveur.erreur() << '\n';
            return 1;
        }
        for (const Glyphe &g : table) {
            if (g.niveau.zoom == n.zoom)
                reussi &= ecrire(graveur.graver(g), glyphes + QLatin1Char('/') + g.nom + ".png");
        }
    }
    // The emblem is drawn larger than any staff of the program: the standard cut suits it.
    const Graveur graveur(fichierPolice(arguments.value(polices), 20));
    if (!graveur.estValide()) {
        QTextStream(stderr) << graveur.erreur() << '\n';
        return 1;
    }
    reussi &= ecrire(graverMotif(graveur, 100), images + QStringLiteral("/apropos.png"));
    reussi &= ecrire(graverMotif(graveur, 72), images + QStringLiteral("/icone.png"));

    if (arguments.isSet(planche)) {
        const QDir epreuves(arguments.value(planche));
        QDir().mkpath(epreuves.path());
        for (const Niveau &n : niveaux()) {
            // A level of zoom 100 gives planche_100_sol.png, then planche_100_fa.png.
            for (const bool fa : {false, true}) {
                // Pixel-exact, to be enlarged without smoothing by any image viewer.
                reussi &= ecrire(graverPlanche(glyphes, n.zoom, fa),
                                 epreuves.filePath(QStringLiteral("planche_%1_%2.png")
                                                           .arg(n.zoom)
                                                           .arg(fa ? "fa" : "sol")));
            }
        }
    }
    return reussi ? 0 : 1;
}
