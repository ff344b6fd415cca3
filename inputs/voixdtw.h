#pragma once

#include "inputs/voixanalyse.h"

#include <QtGlobal>

#include <vector>

// Dynamic time warping of the live frames against one take, one frame at a time. Decoding and
// rescoring take the same step, so that a word is judged by the path that found it.
namespace Dtw {
inline constexpr float Infini = 1e30f;
inline constexpr float Inatteignable = 1e29f;

// Euclidean distance between two frames' features.
float Distance(const TraitsVoix &a, const TraitsVoix &b);

struct Penalites
{
    float rester = 0; // one input frame on the same frame of a take
    float saut = 0;   // one frame of a take skipped
};

// Moves the scores `d` and starts `debut` of each frame of the take `traits` on by the input
// frame `x`. The take's first frame may be entered from outside at the cost `entree` (Infini:
// not at all), the word then starting at `debutEntree`. Returns the best score of the take.
float Pas(const std::vector<TraitsVoix> &traits,
          int longueur,
          float *d,
          qint64 *debut,
          const TraitsVoix &x,
          const Penalites &penalites,
          float entree,
          qint64 debutEntree);
} // namespace Dtw
