#pragma once

#include "engine/marques.h"
#include "practice/verificateur.h"

#include <QRect>
#include <QString>

#include <functional>
#include <utility>

class Exercice;

// An exercise whose answers are checked: the checker fed with what each display drew, and its
// verdicts shown on the staff. Window-free: the main window hands it the answers and repaints
// what it says changed.
class SeanceVerifiee
{
public:
    explicit SeanceVerifiee(Exercice &exercice);

    // Each display's record as it closes, for the practice journal.
    void setReleves(std::function<void(const ReleveAffichage &)> releves);

    // A new run, every count at zero. With `bonneReponse` a wrong answer shows the right name.
    void Commencer(bool lectureDecalee,
                   bool octaveIgnoree,
                   TypeDeCle cle = TypeDeCle::sol,
                   bool bonneReponse = false);

    // The exercise has just drawn a display, which appears now: its notes open for answers, and
    // the first is tinted as the next one to name. Returns the part of the surface that changed.
    QRect NouvelAffichage(Instant apparition);

    // An answer, matched to the next note still waiting: that note turns green or red, a wrong
    // answer writes the name given above it, and above that the right name, or « octave » when
    // only the octave was wrong; the note after it is tinted. Returns the part of the surface
    // that changed (empty when nothing did).
    QRect Repondre(const Reponse &reponse);

    // "Stopper": the display that stays greys the notes nobody named. Returns what changed.
    QRect Terminer();

    // Every note of the display in progress is answered.
    bool AttenteTerminee() const { return m_verificateur.AttenteTerminee(); }
    bool EnCours() const { return m_verificateur.EnCours(); }

    // The score line: counts and median time while running, the accuracy once stopped.
    QString TexteDuScore() const;

    const Verificateur &verificateur() const { return m_verificateur; }

private:
    QRect GriserManquees(const ReleveAffichage &releve);
    // Tints the note that the next answer is for, if any.
    QRect MarquerLaProchaine();
    // What a wrong answer writes above the name given: the right name, « octave », or nothing.
    std::pair<QString, Marque>
    Correction(const Reponse &lue, NumeroNote attendue, int alteration, TypeDeCle cle) const;

    Exercice &m_exercice;
    Verificateur m_verificateur;
    std::function<void(const ReleveAffichage &)> m_releves;
    bool m_lectureDecalee = false;
    bool m_octaveIgnoree = false;
    TypeDeCle m_cle = TypeDeCle::sol;
    bool m_bonneReponse = false;
    bool m_arretee = false;
};
