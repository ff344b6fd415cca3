#pragma once

#include "inputs/mesurepas.h"

#include <optional>

// The detector's own click gate, for clicks whose instants nobody knows (the external player's):
// a jump of level is watched, and when it falls back at once, as a click does and a note does
// not, every hop whose pitch window it reached is masked, and so is its tail while it dies
// away.
class SuiviSalve
{
public:
    SuiviSalve(int frequence, int pas)
        : m_frequence(frequence)
        , m_pas(pas)
    {}

    // Follows hop number `pas`, already in `historique`, masking it and the hops before it when
    // they prove a click. `utile`: samples after a click's start that still sway the pitch.
    // Returns where a burst that has just proved a click began.
    std::optional<qint64> Suivre(HistoriqueDesPas &historique, qint64 pas, qint64 utile);

    // A jump of level may still prove a click: nothing is decided meanwhile.
    bool EnCours() const { return m_salve; }
    // Hops that end up to this sample count are masked.
    qint64 FinMasque() const { return m_finMasque; }

private:
    int m_frequence = 48000;
    int m_pas = 256;

    bool m_salve = false;
    qint64 m_pasSalve = 0;
    qint64 m_debut = 0; // sample
    float m_crete = -120.f;
    float m_avant = -120.f; // the level before it
    bool m_traine = false;  // its tail still dies away
    qint64 m_finMasque = -1;
};
