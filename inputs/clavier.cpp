/*
 * Turns key presses and button clicks into answers that name a note. A key is first tried as the
 * accidental of a name still waiting, then as a name; when the display may ask altered notes, the
 * name is held in SaisieAlteree until its accidental, the next name or the timer sends it. Closing
 * the input or changing the display also sends it, and Emettre drops whatever comes while the
 * input is closed.
 */
#include "inputs/clavier.h"

#include <array>
#include <utility>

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
        // Key_3 is Key_1 + 2, so 3, M and the double quote all give 2 (mi).
        if (touche == Lettres[nom] || touche == Qt::Key_1 + nom || touche == ChiffresAzerty[nom])
            return nom;
    }
    return std::nullopt;
}

std::optional<int> AlterationDeLaTouche(int touche, Qt::KeyboardModifiers modificateurs)
{
    if (modificateurs & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return std::nullopt;
    switch (touche) {
    case Qt::Key_Plus:
    case Qt::Key_NumberSign:
        return 1;
    case Qt::Key_Minus:
    case Qt::Key_B:
        return -1;
    case Qt::Key_Equal:
        return 0;
    default:
        return std::nullopt;
    }
}

std::optional<Reponse> SaisieAlteree::Nom(const Reponse &nom)
{
    // The new name takes the place of the old in one step, so the caller gets the displaced name
    // to send.
    std::optional<Reponse> avant = std::exchange(m_tenue, nom);
    return avant;
}

std::optional<Reponse> SaisieAlteree::Alterer(int alteration)
{
    if (m_tenue)
        m_tenue->alteration = qint8(alteration);
    return Liberer();
}

std::optional<Reponse> SaisieAlteree::Liberer()
{
    return std::exchange(m_tenue, std::nullopt);
}

QString TouchesDuNom(int nom)
{
    // A name of 4 gives "S, 5"; outside 0 to 6 the text is empty.
    if (nom < 0 || nom >= int(Lettres.size()))
        return {};
    return QStringLiteral("%1, %2").arg(QChar(Lettres[nom])).arg(nom + 1);
}

EntreeClavier::EntreeClavier(QObject *parent)
    : Entree(parent)
{
    m_attente.setSingleShot(true);
    m_attente.setTimerType(Qt::PreciseTimer);
    m_attente.setInterval(Attente);
    connect(&m_attente, &QTimer::timeout, this, [this] { Emettre(m_saisie.Liberer()); });
}

bool EntreeClavier::Ouvrir(const Extras &, QString *)
{
    m_ouverte = true;
    // Names answer at once until NouvelAffichage says that altered notes may be asked.
    m_alterations = false;
    return true;
}

void EntreeClavier::Fermer()
{
    // A name still waiting was typed during the run: it counts.
    m_attente.stop();
    // Sent before m_ouverte goes false, since Emettre discards answers after that.
    Emettre(m_saisie.Liberer());
    m_ouverte = false;
}

bool EntreeClavier::Touche(int touche, Qt::KeyboardModifiers modificateurs)
{
    if (!m_ouverte)
        return false;
    // An accidental's key belongs to the name before it, while that name waits.
    if (m_saisie.EnAttente()) {
        // Tried before the names because Key_Minus means both: after D it makes do flat, and with
        // nothing waiting it names la.
        if (const auto alteration = AlterationDeLaTouche(touche, modificateurs)) {
            m_attente.stop();
            Emettre(m_saisie.Alterer(*alteration));
            return true;
        }
    }
    const auto nom = NomDeLaTouche(touche, modificateurs);
    if (!nom)
        return false;
    const Reponse r = Nom(*nom, 0, EntreeReponse::clavier);
    if (!m_alterations) {
        Emettre(r);
        return true;
    }
    // Typing R while D waits sends D as it stood and gives R a full wait, since start() restarts a
    // running timer.
    Emettre(m_saisie.Nom(r));
    m_attente.start();
    return true;
}

void EntreeClavier::Bouton(int nom, int alteration)
{
    // A button's accidental is chosen before its name: nothing waits.
    if (m_ouverte && nom >= 0 && nom < 7 && alteration >= -1 && alteration <= 1)
        Emettre(Nom(nom, alteration, EntreeReponse::boutons));
}

void EntreeClavier::NouvelAffichage(bool alterations)
{
    // A name typed for the display going away answers it, not the next one.
    m_attente.stop();
    Emettre(m_saisie.Liberer());
    m_alterations = alterations;
}

Reponse EntreeClavier::Nom(int nom, int alteration, EntreeReponse entree) const
{
    Reponse r;
    r.valeur = qint16(nom);
    r.alteration = qint8(alteration);
    r.entree = entree;
    r.instant = Horloge::now();
    return r;
}

// Takes an empty optional so that callers can pass on what SaisieAlteree returns without testing
// it.
void EntreeClavier::Emettre(const std::optional<Reponse> &r)
{
    if (r && m_ouverte)
        emit reponse(*r);
}
