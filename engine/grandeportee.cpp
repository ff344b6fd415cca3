/*
 * Picks random notes for a grand staff and decides which of its two staves carries a given note.
 * The bass staff's range and notes are numbered as written, so they are first shifted by
 * DecalageDeLaPorteeFa to the sounding numbering, where both staves can be compared; a note placed
 * on the bass staff is shifted back.
 */
#include "engine/grandeportee.h"

#include <algorithm>

namespace {

// The bass staff's range as it sounds.
EtenduePortee Sonnante(const EtenduePortee &fa)
{
    // Clamped at 0, so a number below the shift does not turn negative.
    const int basse = std::max(int(fa.basse) - DecalageDeLaPorteeFa, 0);
    const int haute = std::max(int(fa.haute) - DecalageDeLaPorteeFa, 0);
    return {NumeroNote(basse), NumeroNote(haute)};
}

bool Contient(const EtenduePortee &e, int note)
{
    return note >= e.basse && note <= e.haute;
}

int EcartA(const EtenduePortee &e, int note)
{
    return note < e.basse ? e.basse - note : note > e.haute ? note - e.haute : 0;
}

} // namespace

EtenduePortee EtendueSonnante(const EtenduePortee &sol, const EtenduePortee &fa)
{
    const EtenduePortee basse = Sonnante(fa);
    return {std::min(sol.basse, basse.basse), std::max(sol.haute, basse.haute)};
}

NoteDePortee PlacerSurLaPortee(NumeroNote sonnante,
                               const EtenduePortee &sol,
                               const EtenduePortee &fa,
                               GenerateurAleatoire &generateur)
{
    const EtenduePortee basse = Sonnante(fa);
    const bool enSol = Contient(sol, sonnante);
    const bool enFa = Contient(basse, sonnante);
    bool surFa = enFa;
    // A note both staves hold goes to either by a draw; one outside both goes to the nearer, a tie
    // to the treble.
    if (enSol && enFa)
        surFa = generateur.Tirer(2) == 1;
    else if (!enSol && !enFa)
        surFa = EcartA(basse, sonnante) < EcartA(sol, sonnante);
    if (surFa)
        return {NumeroNote(sonnante + DecalageDeLaPorteeFa), TypeDeCle::fa};
    return {sonnante, TypeDeCle::sol};
}

NoteDePortee PorteeDeLecture(NumeroNote sonnante, const EtenduePortee &sol, const EtenduePortee &fa)
{
    const EtenduePortee basse = Sonnante(fa);
    // Same rule without chance: a note both ranges hold is read on the treble staff.
    const bool surFa
            = !Contient(sol, sonnante)
              && (Contient(basse, sonnante) || EcartA(basse, sonnante) < EcartA(sol, sonnante));
    if (surFa)
        return {NumeroNote(sonnante + DecalageDeLaPorteeFa), TypeDeCle::fa};
    return {sonnante, TypeDeCle::sol};
}

NoteDePortee
TirerSurLaPortee(const EtenduePortee &sol, const EtenduePortee &fa, GenerateurAleatoire &generateur)
{
    const EtenduePortee basse = Sonnante(fa);
    const int nbSol = std::max(int(sol.haute) - int(sol.basse) + 1, 0);
    const int nbFa = std::max(int(basse.haute) - int(basse.basse) + 1, 0);
    // The notes of both ranges counted once: the bass range's, then the treble's above it and
    // below it.
    const int dessous = std::clamp(int(basse.basse) - int(sol.basse), 0, nbSol);
    const int dessus = std::clamp(int(sol.haute) - int(basse.haute), 0, nbSol);
    // With a sounding bass range of 10 to 20 and a treble of 15 to 30, 11 bass notes, 0 below and
    // 10 above make 21: the shared 15 to 20 count once.
    const int total = nbFa + (nbFa > 0 ? dessous + dessus : nbSol);
    if (total <= 0)
        return {sol.basse, TypeDeCle::sol};
    int k = generateur.Tirer(total);
    int sonnante = 0;
    if (nbFa == 0) {
        sonnante = sol.basse + k;
    } else if (k < nbFa) {
        sonnante = basse.basse + k;
    } else if ((k -= nbFa) < dessous) {
        sonnante = sol.basse + k;
    } else {
        // `k` was already reduced by `nbFa` in the condition above. The max skips a gap between
        // the ranges: with bass 10 to 20 and treble 25 to 30, counting resumes at 25, not 21.
        sonnante = std::max(int(basse.haute) + 1, int(sol.basse)) + (k - dessous);
    }
    return PlacerSurLaPortee(NumeroNote(sonnante), sol, fa, generateur);
}

NumeroNote SonnanteDe(const NoteDePortee &note)
{
    if (note.cle == TypeDeCle::fa)
        return NumeroNote(std::max(int(note.note) - DecalageDeLaPorteeFa, 0));
    return note.note;
}
