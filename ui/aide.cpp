/*
 * Builds the whole help as one rich-text string, in order: an introduction, the table of keys, the
 * table of ways to check answers, and the table of folders. Ligne() makes the rows and ConseilDe()
 * supplies the advice for each way of checking. Each table is opened by the text holding its
 * heading and closed by a later piece, so the pieces have to stay in sequence.
 */
#include "ui/aide.h"

#include "inputs/clavier.h"
#include "settings/entrees.h"
#include "settings/nomsnotes.h"

namespace {

// What each way of checking asks of the learner.
QString ConseilDe(Verification verification)
{
    // There is no default case, so a compiler that warns about unhandled enumerators can point out
    // a new value; until then it would get the empty advice below.
    switch (verification) {
    case Verification::non:
        return QStringLiteral("les réponses ne sont pas vérifiées.");
    case Verification::clavier:
        return QStringLiteral("tapez la touche de chaque note, ou cliquez son bouton sous la "
                              "portée.");
    case Verification::midi:
        return QStringLiteral("jouez chaque note sur un clavier MIDI branché, à la hauteur "
                              "écrite.");
    case Verification::micro:
        return QStringLiteral("jouez ou chantez chaque note près du micro ; le bouton "
                              "« Tester » de « Préférences… » montre ce qu’il entend.");
    case Verification::voix:
        return QStringLiteral("dites le nom de chaque note ; enregistrez d’abord votre voix "
                              "avec « Ma voix… » dans « Préférences… ».");
    }
    return {};
}

QString Ligne(const QString &gauche, const QString &droite)
{
    // Both texts go in as HTML, so callers escape what may hold & or <. The two-argument arg()
    // fills both places in one pass: a %2 inside gauche is left as it is.
    return QStringLiteral("<tr><td><b>%1</b></td><td>%2</td></tr>").arg(gauche, droite);
}

} // namespace

QString TexteDeLAide(const DossiersDuProgramme &dossiers)
{
    QString texte = QStringLiteral(
            "<p>Portelecteur montre des notes au hasard sur une portée, un affichage après "
            "l’autre : lisez-les avant que le suivant arrive. « Paramètres » choisit la clé, "
            "les notes, le nombre de mesures et l’allure ; « Préférences… » la façon de "
            "vérifier vos réponses.</p>");

    texte += QStringLiteral("<h3>Touches</h3><table cellspacing=\"4\">");
    texte += Ligne(QStringLiteral("Ctrl+T"), QStringLiteral("« Lancer » ou « Stopper »"));
    texte += Ligne(QStringLiteral("Échap"), QStringLiteral("arrête l’exercice en cours"));
    texte += Ligne(QStringLiteral("Ctrl+Q"), QStringLiteral("quitte le programme"));
    texte += Ligne(QStringLiteral("F1"), QStringLiteral("cette aide"));
    // Keys and names are asked for by index, 0 to 6, so these rows follow the functions that
    // define them.
    for (int nom = 0; nom < 7; ++nom) {
        texte += Ligne(TouchesDuNom(nom).toHtmlEscaped(),
                       QStringLiteral("nomme « %1 »").arg(NomDeNote(NumeroNote(nom))));
    }
    texte += Ligne(QStringLiteral("+ ou #, - ou b, ="),
                   QStringLiteral("après un nom : dièse, bémol, bécarre"));
    texte += QStringLiteral("</table><p>Les chiffres se tapent sur la rangée du haut (sans Maj "
                            "sur un clavier français) ou sur le pavé numérique. Quand "
                            "l’affichage montre des notes altérées, un nom attend son "
                            "altération 0,3 seconde, ou jusqu’au nom suivant ; avec les "
                            "boutons, choisissez ♯ ou ♭ avant le nom.</p>");

    texte += QStringLiteral("<h3>Vérifier mes réponses</h3><table cellspacing=\"4\">");
    // A kind added to GenresVerification gets its row here by itself, but its advice has to be
    // added to ConseilDe().
    for (const GenreVerification &genre : GenresVerification)
        texte += Ligne(QString::fromUtf8(genre.libelle), ConseilDe(genre.verification));
    texte += QStringLiteral("</table><p>Une réponse juste devient verte, une fausse rouge avec "
                            "le nom donné ; une note que personne n’a nommée devient grise.</p>");

    texte += QStringLiteral("<h3>Où sont vos données</h3><table cellspacing=\"4\">");
    // Unescaped, a folder name with & or < would be read as markup.
    texte += Ligne(QStringLiteral("Réglages"), dossiers.reglages.toHtmlEscaped());
    texte += Ligne(QStringLiteral("Journal d’entraînement"), dossiers.journal.toHtmlEscaped());
    texte += Ligne(QStringLiteral("Prises de votre voix"), dossiers.prises.toHtmlEscaped());
    texte += QStringLiteral("</table>");
    return texte;
}
