/*
 * Creates the input for a way of checking answers, or lists its devices, through functions looked
 * up by name in modules.
 */
#include "inputs/entree.h"

#include "commun/modules.h"
#include "inputs/clavier.h"

namespace {

// With "entree" and the stored text "midi", this gives portelecteur_entree_midi, which must match
// the module's extern "C" name exactly.
QByteArray Symbole(const char *quoi, Verification verification)
{
    return QByteArray("portelecteur_") + quoi + '_' + GenreDe(verification).texte;
}

} // namespace

std::unique_ptr<Entree> CreerEntree(Verification verification, QString *erreur)
{
    const GenreVerification &genre = GenreDe(verification);
    if (verification == Verification::non)
        return {};
    if (verification == Verification::clavier)
        return std::make_unique<EntreeClavier>();
    // The temporary name lives until this call returns.
    auto *fabrique = PointDEntree<FabriqueEntree>(
            genre.module, Symbole("entree", verification).constData(), erreur);
    return std::unique_ptr<Entree>(fabrique ? fabrique() : nullptr);
}

Appareils AppareilsDe(Verification verification)
{
    QString erreur;
    auto *liste = PointDEntree<ListeAppareils>(
            GenreDe(verification).module, Symbole("appareils", verification).constData(), &erreur);
    // Without the entry point, the list stays empty and the lookup's error becomes the message.
    Appareils appareils;
    if (liste)
        liste(&appareils);
    else
        appareils.message = erreur;
    return appareils;
}
