/*
 * Turns a note range into integer weights and draws pitches in proportion to them. The factories
 * put the bounds in order, compute one weight per note and pass them to the private constructor,
 * which sums them. A draw takes one number below that sum and walks the weights until it falls
 * inside one. Restricting builds a second object over the same range and leaves the first
 * untouched.
 */
#include "engine/ponderation.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

// A note's error rate counts this many imaginary answers, half of them wrong: a note asked
// twice and read right twice is not yet a note the learner knows.
constexpr double ReponsesImaginaires = 4;
// What is not known yet counts as half weak.
constexpr double Inconnu = 0.5;

// Takes its own copy because nth_element reorders it, and needs at least one value.
double Mediane(std::vector<int> valeurs)
{
    const std::size_t milieu = valeurs.size() / 2;
    std::nth_element(valeurs.begin(), valeurs.begin() + std::ptrdiff_t(milieu), valeurs.end());
    if (valeurs.size() % 2 == 1)
        return valeurs[milieu];
    // With an even count, nth_element has placed the upper middle value and left the smaller ones
    // before it, so the lower middle is their maximum. For 400, 900, 600, 500 that gives 600 and
    // 500, hence 550.
    const int haut = valeurs[milieu];
    const int bas = *std::max_element(valeurs.begin(), valeurs.begin() + std::ptrdiff_t(milieu));
    return (double(bas) + haut) / 2;
}

} // namespace

Ponderation::Ponderation(NumeroNote bas, std::vector<int> poids)
    : m_bas(bas)
    , m_poids(std::move(poids))
{
    // The draw relies on this total being the exact sum of the weights.
    for (int p : m_poids)
        m_total += p;
}

Ponderation Ponderation::Uniforme(NumeroNote bas, NumeroNote haut)
{
    const NumeroNote min = std::min(bas, haut);
    const NumeroNote max = std::max(bas, haut);
    return Ponderation(min, std::vector<int>(std::size_t(max - min + 1), 1));
}

Ponderation Ponderation::DesStatistiques(NumeroNote bas,
                                         NumeroNote haut,
                                         std::span<const StatistiqueNote> statistiques)
{
    const NumeroNote min = std::min(bas, haut);
    const NumeroNote max = std::max(bas, haut);
    const std::size_t taille = std::size_t(max - min + 1);

    std::vector<std::optional<StatistiqueNote>> parNote(taille);
    std::vector<int> temps;
    for (const StatistiqueNote &s : statistiques) {
        if (s.note < min || s.note > max)
            continue;
        parNote[s.note - min] = s;
        // A negative time means no answer was timed, and must stay out of the median.
        if (s.tempsMedianMs >= 0)
            temps.push_back(s.tempsMedianMs);
    }
    // Slow is slower than the learner's own usual pace over this range.
    const double allureHabituelle = temps.empty() ? 0 : Mediane(temps);

    std::vector<int> poids(taille);
    for (std::size_t i = 0; i < taille; ++i) {
        double erreurs = Inconnu;
        double lenteur = Inconnu;
        if (const auto &s = parNote[i]) {
            const double fautes = s->fausses + s->manquees;
            // Two right answers and no fault give (0 + 2) / (2 + 4), about 0.33 instead of 0.
            erreurs = (fautes + Inconnu * ReponsesImaginaires)
                      / (s->Reponses() + ReponsesImaginaires);
            // Against a usual pace of 1000 ms, 1500 ms gives 0.5, and 2000 ms or more gives 1. The
            // test on the pace avoids dividing by zero when the median is 0.
            if (s->tempsMedianMs >= 0)
                lenteur = allureHabituelle > 0
                                  ? std::clamp(s->tempsMedianMs / allureHabituelle - 1, 0.0, 1.0)
                                  : 0;
        }
        // A note without statistics gets 10 + 30 + 15 = 55; one read right twice at the usual pace
        // gets 10 + 20 + 0 = 30.
        poids[i] = int(std::lround(PoidsMin + PoidsErreurs * erreurs + PoidsLenteur * lenteur));
    }
    return Ponderation(min, std::move(poids));
}

Ponderation Ponderation::DuReglage(bool insister,
                                   NumeroNote bas,
                                   NumeroNote haut,
                                   std::span<const StatistiqueNote> statistiques)
{
    return insister ? DesStatistiques(bas, haut, statistiques) : Uniforme(bas, haut);
}

std::optional<Ponderation> Ponderation::Restreinte(std::span<const NumeroNote> choisies) const
{
    // Notes left out keep a zero slot, so that an index still means the distance from m_bas.
    std::vector<int> poids(m_poids.size(), 0);
    bool une = false;
    for (NumeroNote note : choisies) {
        if (note >= m_bas && note - m_bas < int(poids.size())) {
            // Assigned, not added: a note listed twice keeps its single weight.
            poids[size_t(note - m_bas)] = m_poids[size_t(note - m_bas)];
            une = true;
        }
    }
    // Without this, the total could be 0 and there would be nothing to draw.
    if (!une)
        return std::nullopt;
    return Ponderation(m_bas, std::move(poids));
}

NumeroNote Ponderation::Tirer(GenerateurAleatoire &generateur) const
{
    // With weights 10, 55 and 30, a draw of 40 passes the first note, leaving 30, which is below
    // 55: the second note is chosen. A zero weight can never be chosen here, since the remainder
    // is not below it.
    int reste = generateur.Tirer(m_total);
    for (std::size_t i = 0; i < m_poids.size(); ++i) {
        if (reste < m_poids[i])
            return NumeroNote(m_bas + i);
        reste -= m_poids[i];
    }
    // A generator that answers beyond its bound still gets a note of the range.
    return Haut();
}

int Ponderation::Poids(NumeroNote note) const
{
    if (note < m_bas || note > Haut())
        return 0;
    return m_poids[note - m_bas];
}
