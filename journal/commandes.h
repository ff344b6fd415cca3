#pragma once

#include "practice/reponse.h"
#include "practice/verificateur.h"
#include "settings/parametres.h"

#include <QDateTime>

#include <optional>
#include <variant>
#include <vector>

// One row of the journal: an expected note with what became of it, or an answer that found no
// expected note (an extra).
struct LigneJournal
{
    int affichage = 0; // the display within the exercise, from 1
    int attendue = -1; // the expected note number; -1 for an extra
    IssueReponse issue = IssueReponse::manquee;
    std::optional<Reponse> reponse; // none for a missed note
    int tempsMs = -1;               // the response time; -1 when there is none
    // The expected note's accidental, −1, 0 or +1; the answer has its own.
    int alterationAttendue = 0;
    // The clef of the staff the note stood on, on the grand staff; none: the exercise's.
    std::optional<TypeDeCle> cle = std::nullopt;
};

// The row one verdict of a closed display is kept as: a response time only with an answer.
LigneJournal LigneDuVerdict(const Verdict &verdict);

// The counts of one exercise.
struct ComptesExercice
{
    int justes = 0;
    int fausses = 0;
    int manquees = 0;
    int extras = 0;

    bool operator==(const ComptesExercice &) const = default;
};

// What the journal hands over to its writer, carried out in the order handed over.
namespace CommandesJournal {

struct Commencer
{
    Parametres parametres;
    EntreeReponse entree = EntreeReponse::clavier;
    QDateTime debut;
};

// The rows of one closed display.
struct Affichage
{
    std::vector<LigneJournal> lignes;
};

struct Terminer
{
    ComptesExercice comptes;
    QDateTime fin;
};

// Clears the history.
struct Effacer
{
};

using Commande = std::variant<Commencer, Affichage, Terminer, Effacer>;

} // namespace CommandesJournal
