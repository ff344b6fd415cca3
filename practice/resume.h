#pragma once

#include "practice/verificateur.h"

#include <QString>

#include <array>
#include <vector>

// The notes a run got wrong or missed, each counted as its displays close.
class NotesRatees
{
public:
    void Noter(const ReleveAffichage &releve);
    void Vider() { m_comptes.fill(0); }
    // The `nombre` notes missed or mistaken most, the most first; a tie goes to the lower note.
    std::vector<std::pair<NumeroNote, int>> LesPlusRatees(int nombre) const;

private:
    std::array<int, 70> m_comptes{};
};

// What a run came to, as the panel shown at « Stopper » says it.
struct ResumeExercice
{
    Score score;
    std::vector<std::pair<NumeroNote, int>> ratees; // the notes missed or mistaken most
    std::vector<Score> precedents;                  // the learner's last runs, the latest first
    TypeDeCle cle = TypeDeCle::sol;
};

// The summary in rich text: accuracy and median time, the notes to work on, and this run
// against the mean of the previous ones.
QString TexteDuResume(const ResumeExercice &resume);
