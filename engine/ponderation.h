#pragma once

#include "engine/aleatoire.h"
#include "settings/parametres.h"

#include <optional>
#include <span>
#include <vector>

// How many of a note's latest answers tell how well it is read now.
constexpr int DernieresReponses = 30;

// A note's latest answers (at most DernieresReponses of them), as the journal gives them.
struct StatistiqueNote
{
    NumeroNote note = 0;
    int justes = 0;
    int fausses = 0;
    int manquees = 0;
    int tempsMedianMs = -1; // over its answered ones; -1 when none was answered

    int Reponses() const { return justes + fausses + manquees; }
};

// The draw of the pitches of a range. Uniform, it asks the generator exactly what the exercise
// always asked: one pick over the range. Weighted, each note of the range weighs from 1 to
// PoidsMax, more when its recent error rate is high and when its answers are slow beside the
// learner's usual pace; a note never asked weighs like one read half wrong. One pick over the
// integer total of the weights then chooses the note.
class Ponderation
{
public:
    static constexpr int PoidsMin = 10; // a note read right and fast
    static constexpr int PoidsErreurs = 60;
    static constexpr int PoidsLenteur = 30;
    static constexpr int PoidsMax = PoidsMin + PoidsErreurs + PoidsLenteur;

    // Every note of the range weighs the same.
    static Ponderation Uniforme(NumeroNote bas, NumeroNote haut);
    // Weights from the statistics of the notes (any order; notes outside the range are
    // ignored, notes of the range without statistics count as never asked).
    static Ponderation
    DesStatistiques(NumeroNote bas, NumeroNote haut, std::span<const StatistiqueNote> statistiques);
    // The one the exercise uses: weighted when the learner asked to insist on difficult notes.
    static Ponderation DuReglage(bool insister,
                                 NumeroNote bas,
                                 NumeroNote haut,
                                 std::span<const StatistiqueNote> statistiques);

    // The same draw over `choisies` alone: the notes not chosen weigh nothing, the others keep
    // their weight. None when no chosen note lies in the range.
    std::optional<Ponderation> Restreinte(std::span<const NumeroNote> choisies) const;

    // One pitch of the range. A range given upside down is drawn between its two limits.
    NumeroNote Tirer(GenerateurAleatoire &generateur) const;

    NumeroNote Bas() const { return m_bas; }
    NumeroNote Haut() const { return NumeroNote(m_bas + int(m_poids.size()) - 1); }
    // The weight of a note; 0 outside the range.
    int Poids(NumeroNote note) const;
    int Total() const { return m_total; }

private:
    Ponderation(NumeroNote bas, std::vector<int> poids);

    NumeroNote m_bas = 0;
    std::vector<int> m_poids; // from m_bas upwards, every one at least 1 but where restricted
    int m_total = 0;
};
