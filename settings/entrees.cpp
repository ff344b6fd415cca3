/*
 * Looks up rows of GenresVerification by value, by stored text or by input, so that the table
 * remains the one place to extend.
 */
#include "settings/entrees.h"

const GenreVerification &GenreDe(Verification verification)
{
    for (const GenreVerification &genre : GenresVerification) {
        if (genre.verification == verification)
            return genre;
    }
    // A value without a row counts as the first one, "non".
    return GenresVerification.front();
}

std::optional<Verification> VerificationDuTexte(const QString &texte)
{
    for (const GenreVerification &genre : GenresVerification) {
        if (texte == QLatin1String(genre.texte))
            return genre.verification;
    }
    return std::nullopt;
}

QString TexteDEntree(EntreeReponse entree)
{
    if (entree == EntreeReponse::boutons)
        return QStringLiteral("boutons");
    for (const GenreVerification &genre : GenresVerification) {
        // Two rows have the keyboard as input; skipping "non" makes it read "clavier".
        if (genre.verification != Verification::non && genre.entree == entree)
            return QString::fromLatin1(genre.texte);
    }
    return {};
}
