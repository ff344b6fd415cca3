#pragma once

#include "inputs/voixreglages.h"

#include <QtGlobal>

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
    // In a word: counts this frame if it is quiet, or the room's echo (`echo`).
    void Suivre(float energie, float plancher, bool echo = false);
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
