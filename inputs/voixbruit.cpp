#include "inputs/voixbruit.h"

#include <algorithm>

namespace {

// Digital silence or a dead-quiet room: below this the floor does not follow (about -83 dB
// under full scale), so that a word's faint tail is not heard as more word.
constexpr float PlancherMin = -40.f;
constexpr int TramesParBloc = 10;

} // namespace

void PlancherVoix::Suivre(float energie, bool lisser)
{
    // Smoothed over three frames, so that the floor is not one lucky quiet frame.
    const float lisse = (energie + m_energiesPrecedentes[0] + m_energiesPrecedentes[1]) / 3;
    m_energiesPrecedentes[1] = m_energiesPrecedentes[0];
    m_energiesPrecedentes[0] = energie;
    const float valeur = lisser ? lisse : energie;
    m_minCourant = std::min(m_minCourant, valeur);
    if (++m_dansBloc == TramesParBloc) {
        m_minBlocs[m_bloc] = m_minCourant;
        m_bloc = (m_bloc + 1) % int(m_minBlocs.size());
        m_nbBlocs = std::min(m_nbBlocs + 1, int(m_minBlocs.size()));
        m_dansBloc = 0;
        m_minCourant = 1e9f;
    }
    float plancher = m_minCourant;
    for (int b = 0; b < m_nbBlocs; ++b)
        plancher = std::min(plancher, m_minBlocs[b]);
    m_plancher = std::max(plancher, PlancherMin);
}

void PlancherVoix::Reinitialiser()
{
    m_nbBlocs = 0;
    m_bloc = 0;
    m_dansBloc = 0;
    m_minCourant = 1e9f;
}

BruitSalle::BruitSalle(AnalyseVoix &analyse)
{
    // Before the room is heard, a pause sounds like digital silence.
    const SpectreVoix rien{};
    analyse.Cepstre(rien, m_cepstre);
}

void BruitSalle::Suivre(const TrameVoix &trame)
{
    const float alpha = m_nb < 20 ? 1.f / float(m_nb + 1) : 0.05f;
    for (int k = 0; k < Voix::NbCases; ++k)
        m_spectre[k] += alpha * (trame.spectre[k] - m_spectre[k]);
    for (int c = 0; c < Voix::NbCepstres; ++c)
        m_cepstre[c] += alpha * (trame.cepstre[c] - m_cepstre[c]);
    ++m_nb;
}
