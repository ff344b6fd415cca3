#include "inputs/clavier.h"

#include <array>

namespace {

// The letter of each name, in name order.
constexpr std::array<int, 7> Lettres
        = {Qt::Key_D, Qt::Key_R, Qt::Key_M, Qt::Key_F, Qt::Key_S, Qt::Key_L, Qt::Key_I};

// What the number row types without Shift on a French AZERTY keyboard, from 1 to 7.
constexpr std::array<int, 7> ChiffresAzerty = {Qt::Key_Ampersand,
                                               Qt::Key_Eacute,
                                               Qt::Key_QuoteDbl,
                                               Qt::Key_Apostrophe,
                                               Qt::Key_ParenLeft,
                                               Qt::Key_Minus,
                                               Qt::Key_Egrave};

} // namespace

std::optional<int> NomDeLaTouche(int touche, Qt::KeyboardModifiers modificateurs)
{
    if (modificateurs & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return std::nullopt;
    for (int nom = 0; nom < 7; ++nom) {
        if (touche == Lettres[nom] || touche == Qt::Key_1 + nom || touche == ChiffresAzerty[nom])
            return nom;
    }
    return std::nullopt;
}

QString TouchesDuNom(int nom)
{
    if (nom < 0 || nom >= int(Lettres.size()))
        return {};
    return QStringLiteral("%1, %2").arg(QChar(Lettres[nom])).arg(nom + 1);
}

bool EntreeClavier::Ouvrir(const Extras &, QString *)
{
    m_ouverte = true;
    return true;
}

bool EntreeClavier::Touche(int touche, Qt::KeyboardModifiers modificateurs)
{
    const auto nom = NomDeLaTouche(touche, modificateurs);
    if (!nom || !m_ouverte)
        return false;
    Nommer(*nom, EntreeReponse::clavier);
    return true;
}

void EntreeClavier::Bouton(int nom)
{
    if (m_ouverte && nom >= 0 && nom < 7)
        Nommer(nom, EntreeReponse::boutons);
}

void EntreeClavier::Nommer(int nom, EntreeReponse entree)
{
    Reponse r;
    r.valeur = qint16(nom);
    r.entree = entree;
    r.instant = Horloge::now();
    emit reponse(r);
}
