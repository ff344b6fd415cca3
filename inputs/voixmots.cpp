/*
 * Follows one word at a time: Guetter() is called until a word starts, Commencer() opens it,
 * Suivre() counts its quiet frames until Fini() holds, and Arreter() clears the counts for the
 * next.
 */
#include "inputs/voixmots.h"

#include <algorithm>

bool ReperageMots::Guetter(float energie, float plancher)
{
    m_consecutifs = energie > plancher + m_reglages.seuilDebut ? m_consecutifs + 1 : 0;
    return m_consecutifs >= m_reglages.tramesDebut;
}

void ReperageMots::Commencer()
{
    m_actif = true;
    m_calmes = 0;
    m_crete = -1000;
}

void ReperageMots::Suivre(float energie, float plancher, bool echo)
{
    m_crete = std::max(m_crete, energie);
    const bool calme
            = echo
              || energie < std::max(plancher + m_reglages.seuilFin, m_crete - m_reglages.sousCrete);
    m_calmes = calme ? m_calmes + 1 : 0;
}

bool ReperageMots::Fini(bool pause) const
{
    // Were tramesFin 20, a pause would close the word after 20 quiet frames, anything else after
    // 80.
    return (m_calmes >= m_reglages.tramesFin && m_actif && pause)
           || m_calmes >= 4 * m_reglages.tramesFin;
}

void ReperageMots::Arreter()
{
    m_actif = false;
    m_consecutifs = 0;
    m_calmes = 0;
}
