/*
 * Draws bounded picks from one 64-bit Mersenne Twister, so the same seed repeats the same picks.
 */
#include "engine/aleatoire.h"

#include <chrono>

GenerateurSysteme::GenerateurSysteme(quint64 graine)
    : m_moteur(graine)
{}

int GenerateurSysteme::Tirer(int n)
{
    // The distribution requires its lower limit not to exceed its upper one.
    if (n < 1)
        return 0;
    return std::uniform_int_distribution<int>(0, n - 1)(m_moteur);
}

quint64 GenerateurSysteme::GraineDeLHorloge()
{
    return quint64(std::chrono::steady_clock::now().time_since_epoch().count())
           ^ quint64(std::chrono::system_clock::now().time_since_epoch().count());
}
