#pragma once

#include "commun/horloge.h"
#include "inputs/voixanalyse.h"

#include <QtGlobal>

#include <memory>

// One frame of the stream as the recogniser keeps it.
struct TrameEntendue
{
    qint64 rang = -1;
    CepstreVoix cepstre{};
    TraitsVoix traits{};    // the cepstra and their deltas, scaled
    SpectreVoix spectre{};  // what a take made of this frame would hold
    float energie = 0;      // dB in band, the room's late echo taken out
    float energieBrute = 0; // as heard: the room's decay and the voice's level are measured on it
    float emergence = 0;    // dB above the floor
    Instant debut{};
};

// The frames heard lately, by rank since the recogniser was made: a few seconds, more than a
// word, its context and the time to settle it. Allocates only when made.
class MemoireTrames
{
public:
    static constexpr qint64 Capacite = 1024;

    MemoireTrames();

    // The next frame's place; its rank is Prochain() - 1 afterwards.
    TrameEntendue &Ajouter();
    TrameEntendue &De(qint64 rang) { return m_trames[rang % Capacite]; }
    const TrameEntendue &De(qint64 rang) const { return m_trames[rang % Capacite]; }
    // Whether `rang` was heard since the stream began and is still kept.
    bool Valide(qint64 rang) const;

    // The stream begins again at the next frame.
    void Oublier() { m_premier = m_prochain; }
    qint64 Premier() const { return m_premier; }
    qint64 Prochain() const { return m_prochain; }

    // The features of frame `rang`: its cepstrum and the deltas over two frames either side
    // (the stream's ends repeated), each scaled by `echelle`.
    void CalculerTraits(qint64 rang, const TraitsVoix &echelle);

private:
    std::unique_ptr<TrameEntendue[]> m_trames;
    qint64 m_prochain = 0; // next frame to analyse
    qint64 m_premier = 0;  // first frame since the stream began
};
