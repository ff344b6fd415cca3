#include "inputs/voixdtw.h"

#include <algorithm>
#include <cmath>

namespace Dtw {

float Distance(const TraitsVoix &a, const TraitsVoix &b)
{
    float somme = 0;
    for (int d = 0; d < Voix::NbTraits; ++d) {
        const float e = a[d] - b[d];
        somme += e * e;
    }
    return std::sqrt(somme);
}

float Pas(const std::vector<TraitsVoix> &traits,
          int longueur,
          float *d,
          qint64 *debut,
          const TraitsVoix &x,
          const Penalites &penalites,
          float entree,
          qint64 debutEntree)
{
    float meilleur = Infini;
    for (int j = longueur - 1; j >= 0; --j) {
        // A take's last frame is left at once: lingering there would hear the pause after a
        // word as more of it, and settle the word late.
        float b = j == longueur - 1 ? Infini : d[j] + penalites.rester;
        qint64 depart = debut[j];
        if (j >= 1 && d[j - 1] < b) {
            b = d[j - 1];
            depart = debut[j - 1];
        }
        if (j >= 2 && d[j - 2] + penalites.saut < b) {
            b = d[j - 2] + penalites.saut;
            depart = debut[j - 2];
        }
        // Two frames skipped: a name said twice as fast as its take.
        if (j >= 3 && d[j - 3] + 2 * penalites.saut < b) {
            b = d[j - 3] + 2 * penalites.saut;
            depart = debut[j - 3];
        }
        if (j == 0 && entree < b) {
            b = entree;
            depart = debutEntree;
        }
        if (b >= Inatteignable) {
            d[j] = Infini;
            continue;
        }
        d[j] = b + Distance(x, traits[j]);
        debut[j] = depart;
        meilleur = std::min(meilleur, d[j]);
    }
    return meilleur;
}

} // namespace Dtw
