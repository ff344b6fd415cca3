#pragma once

#include "inputs/voixanalyse.h"

#include <array>

// The floor under the voice: the minima of the smoothed band energy over blocks of frames, so
// that it follows a room getting quieter at once and a louder one within a few seconds.
class PlancherVoix
{
public:
    // One frame's band energy in dB; `lisser`: two frames came before it, and the floor
    // follows their mean with this one rather than this one alone.
    void Suivre(float energie, bool lisser);
    // Forgets the blocks (the last two energies and the floor stay).
    void Reinitialiser();
    float Valeur() const { return m_plancher; }

private:
    std::array<float, 30> m_minBlocs{};
    int m_nbBlocs = 0;
    int m_bloc = 0;
    int m_dansBloc = 0;
    float m_minCourant = 1e9f;
    float m_plancher = 0;
    std::array<float, 2> m_energiesPrecedentes{};
};

// The room's noise between words: its power spectrum, to hear the takes through it, and its
// cepstrum, which is what a pause sounds like.
class BruitSalle
{
public:
    explicit BruitSalle(AnalyseVoix &analyse);

    void Suivre(const TrameVoix &trame);
    bool Connu() const { return m_nb > 0; }
    const SpectreVoix &Spectre() const { return m_spectre; }
    const CepstreVoix &Cepstre() const { return m_cepstre; }

private:
    SpectreVoix m_spectre{};
    CepstreVoix m_cepstre{};
    int m_nb = 0;
};
