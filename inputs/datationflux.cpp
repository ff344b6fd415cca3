/*
 * Turns each block's read time into an estimate of when the stream's first sample was taken,
 * smooths it across calls, then adds the samples already counted to date the block.
 */
#include "inputs/datationflux.h"

#include <algorithm>
#include <cmath>

DatationFlux::DatationFlux(int frequence)
    : m_frequence(frequence)
{}

Instant DatationFlux::Dater(std::int64_t nb, Instant lecture, std::chrono::microseconds enregistre)
{
    const double secondes = std::chrono::duration<double>(lecture.time_since_epoch()).count();
    // Includes nb, because a block can be read only once its last sample is recorded.
    const double fin = double(m_lus + nb) / m_frequence;
    const double arrivee = secondes - fin;
    m_arrivees[size_t(m_blocs % std::int64_t(m_arrivees.size()))] = arrivee;
    m_serveur[size_t(m_blocs % std::int64_t(m_serveur.size()))]
            = enregistre.count() > 0 ? secondes - double(enregistre.count()) * 1e-6 : arrivee;
    ++m_blocs;
    // Unwritten slots hold zero, which could win the minimum.
    const size_t nbArrivees
            = size_t(std::min<std::int64_t>(m_blocs, std::int64_t(m_arrivees.size())));
    const double borne = *std::min_element(m_arrivees.begin(), m_arrivees.begin() + nbArrivees);
    const size_t nbServeur
            = size_t(std::min<std::int64_t>(m_blocs, std::int64_t(m_serveur.size())));
    // A copy, since nth_element would scramble the ring's oldest-first overwriting.
    std::array<double, TailleServeur> serveur{};
    std::copy(m_serveur.begin(), m_serveur.begin() + nbServeur, serveur.begin());
    std::nth_element(serveur.begin(), serveur.begin() + nbServeur / 2, serveur.begin() + nbServeur);
    const double horloge = serveur[nbServeur / 2];
    // With borne at 10.00, 9.97 is kept; 9.95 and 10.02 both give 10.00.
    const double cible = horloge >= borne - LatenceMax ? std::min(horloge, borne) : borne;
    if (m_blocs <= std::int64_t(TailleServeur)) {
        m_origine = cible;
    } else {
        // Beyond 5 ms, a fifth of the gap closes per block: 50 ms moves 10.
        const double pas = std::max(PasMaxOrigine, 0.2 * std::abs(cible - m_origine));
        m_origine += std::clamp(cible - m_origine, -pas, pas);
    }

    const Instant debut(std::chrono::duration_cast<Horloge::duration>(
            std::chrono::duration<double>(m_origine + double(m_lus) / m_frequence)));
    m_lus += nb;
    return debut;
}
