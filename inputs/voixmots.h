#pragma once

#include "inputs/voixreglages.h"

#include <QtGlobal>

// The echo of a word in the room: its level at the word's end, falling from there at the
// room's decay.
struct EchoMot
{
    float niveau = -1000; // dB at `trame`
    qint64 trame = 0;

    float A(qint64 t, float decroissance) const { return niveau - decroissance * float(t - trame); }
};

// Where words are, from the band energy of each frame over the floor: a word starts when it
// stands `seuilDebut` above it for `tramesDebut` frames; then the quiet frames are counted
// until the word can be closed.
class ReperageMots
{
public:
    explicit ReperageMots(const ReglagesVoix &reglages)
        : m_reglages(reglages)
    {}

    // Between words: whether this frame makes a word start.
    bool Guetter(float energie, float plancher);
    void Commencer();
    // In a word: counts this frame if it is quiet, or no louder than the echo `echo` (dB).
    void Suivre(float energie, float plancher, float echo = -1000);
    // Whether the words are over: quiet for a while and heard as a pause (`pause`), or quiet
    // for long whatever is heard. A weak "f" inside a word is quiet too, but no pause.
    bool Fini(bool pause) const;
    void Arreter();

    bool Actif() const { return m_actif; }

private:
    const ReglagesVoix &m_reglages;
    bool m_actif = false;
    int m_consecutifs = 0;
    int m_calmes = 0;
    float m_crete = -1000; // the loudest frame since the word started
};
