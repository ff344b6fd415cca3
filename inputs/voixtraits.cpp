/*
 * Keeps recent frames in a ring indexed by rank modulo its capacity, and builds a frame's features
 * from its neighbours there.
 */
#include "inputs/voixtraits.h"

#include <algorithm>

MemoireTrames::MemoireTrames()
    : m_trames(std::make_unique<TrameEntendue[]>(Capacite))
{}

TrameEntendue &MemoireTrames::Ajouter()
{
    return De(m_prochain++);
}

bool MemoireTrames::Valide(qint64 rang) const
{
    // The slot's stored rank must match too: ranks 5 and 1029 share a slot, so an overwritten
    // frame is refused.
    return rang >= m_premier && rang < m_prochain && De(rang).rang == rang;
}

void MemoireTrames::CalculerTraits(qint64 rang, const TraitsVoix &echelle)
{
    const qint64 dernier = m_prochain - 1;
    const auto voisin = [&](qint64 d) {
        return &De(std::clamp(rang + d, m_premier, dernier)).cepstre;
    };
    TrameEntendue &t = De(rang);
    std::copy(t.cepstre.begin(), t.cepstre.end(), t.traits.begin());
    Deltas(voisin(-2), voisin(-1), voisin(1), voisin(2), t.traits.data() + Voix::NbCepstres);
    for (int d = 0; d < Voix::NbTraits; ++d)
        t.traits[d] *= echelle[d];
}
