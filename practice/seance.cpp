/*
 * Runs a checked exercise by passing displays and answers to the checker and painting its verdicts
 * on the staff. Commencer must come first; then each display is announced once the exercise has
 * drawn it, since its notes are read from m_exercice.contenu, and answers follow until Terminer.
 * Each step returns the union of the rectangles it changed, for the caller to repaint. Records of
 * closed displays go to the m_releves callback, if one is set.
 */
#include "practice/seance.h"

#include "engine/exercice.h"
#include "settings/nomsnotes.h"

SeanceVerifiee::SeanceVerifiee(Exercice &exercice)
    : m_exercice(exercice)
{}

void SeanceVerifiee::setReleves(std::function<void(const ReleveAffichage &)> releves)
{
    m_releves = std::move(releves);
}

void SeanceVerifiee::Commencer(bool lectureDecalee,
                               bool octaveIgnoree,
                               TypeDeCle cle,
                               bool bonneReponse)
{
    m_bonneReponse = bonneReponse;
    m_lectureDecalee = lectureDecalee;
    m_octaveIgnoree = octaveIgnoree;
    m_cle = cle;
    m_arretee = false;
    m_verificateur.Commencer(cle);
}

QRect SeanceVerifiee::NouvelAffichage(Instant apparition)
{
    if (!m_verificateur.EnCours())
        return {};
    // The closed display is gone from the staff: its missed notes go to the journal only.
    const ReleveAffichage &ferme
            = m_verificateur.NouvelAffichage(m_exercice.contenu, m_lectureDecalee, apparition);
    // Answers given before the first display form a record too, so the first call may already have
    // one to hand over. The record is the checker's own buffer, reused later: a receiver must copy
    // what it wants to keep.
    if (m_releves && !ferme.lignes.empty())
        m_releves(ferme);
    return MarquerLaProchaine();
}

QRect SeanceVerifiee::Repondre(const Reponse &reponse)
{
    const std::optional<Verdict> verdict = m_verificateur.Repondre(reponse, m_octaveIgnoree);
    // An extra answer has index -1: the checker has counted it, but there is no note on the staff
    // to mark.
    if (!verdict || verdict->indice < 0)
        return {};
    // The checker has already moved on, so MarquerLaProchaine tints the following note and not the
    // one just answered.
    if (verdict->issue == IssueReponse::juste)
        return m_exercice.Marquer(verdict->indice, Marque::juste) | MarquerLaProchaine();
    QRect change = m_exercice.Marquer(verdict->indice, Marque::fausse);
    // The right note played too far from it: how far is all there is to say.
    const Reponse &lue = *verdict->reponse;
    // The same choice of clef as the checker made: that of the note's own staff on the grand
    // staff, else the run's.
    const TypeDeCle cle = verdict->cle.value_or(m_cle);
    // An unnamed sound at the expected pitch but some cents away counts as wrong, yet naming the
    // right note would repeat what was played. Only the deviation is written then, and no
    // correction.
    const bool seulementHorsJustesse
            = lue.cents != 0 && verdict->attendue && lue.genre == Reponse::Genre::sansNom
              && lue.valeur == MidiSonnant(cle, *verdict->attendue, verdict->alterationAttendue);
    change |= m_exercice.EcrireReponse(
            verdict->indice,
            seulementHorsJustesse ? QStringLiteral("%1\u00a0c").arg(TexteDeCents(lue.cents))
                                  : TexteDeReponse(lue, cle));
    if (verdict->attendue && !seulementHorsJustesse) {
        const auto [texte, couleur]
                = Correction(lue, *verdict->attendue, verdict->alterationAttendue, cle);
        change |= m_exercice.EcrireReponse(verdict->indice, texte, couleur, 1);
    }
    return change | MarquerLaProchaine();
}

// Notes are numbered seven to an octave, so equal remainders by 7 mean the same name: 16 played
// for 23 gives 2 both times, hence "octave". This test precedes the m_bonneReponse one, so the
// hint appears even when right names are not to be shown.
std::pair<QString, Marque> SeanceVerifiee::Correction(const Reponse &lue,
                                                      NumeroNote attendue,
                                                      int alteration,
                                                      TypeDeCle cle) const
{
    // The right name, wrong octave: the name would say nothing.
    if (lue.genre == Reponse::Genre::hauteur && lue.valeur % 7 == attendue % 7
        && lue.alteration == alteration)
        return {QStringLiteral("octave"), Marque::fausse};
    if (!m_bonneReponse)
        return {};
    // Named as the answer was: a name for a name, a pitch for a pitch.
    if (lue.genre == Reponse::Genre::nom)
        return {NomDeNote(NumeroNote(attendue % 7)) + TexteDAlteration(alteration), Marque::juste};
    return {TexteSonnant(cle, attendue, alteration), Marque::juste};
}

QRect SeanceVerifiee::MarquerLaProchaine()
{
    const std::optional<NoteAttendue> prochaine = m_verificateur.Prochaine();
    // Nothing is left to tint after the display's last note, or when no display is open.
    if (!prochaine || prochaine->indice < 0)
        return {};
    return m_exercice.Marquer(prochaine->indice, Marque::prochaine);
}

QRect SeanceVerifiee::Terminer()
{
    if (!m_verificateur.EnCours())
        return {};
    // Set only when a run really ends; from then on TexteDuScore adds the accuracy, until
    // Commencer clears it.
    m_arretee = true;
    const ReleveAffichage &ferme = m_verificateur.Terminer();
    if (m_releves && !ferme.lignes.empty())
        m_releves(ferme);
    // Missed notes are greyed only here, because this display stays on the staff.
    return GriserManquees(ferme);
}

QRect SeanceVerifiee::GriserManquees(const ReleveAffichage &releve)
{
    // A null rectangle adds nothing to a union, so the result stays empty when no note was missed.
    QRect change;
    for (const Verdict &ligne : releve.lignes) {
        if (ligne.issue == IssueReponse::manquee)
            change |= m_exercice.Marquer(ligne.indice, Marque::manquee);
    }
    return change;
}

QString SeanceVerifiee::TexteDuScore() const
{
    // The `::` is needed: the member of the same name hides the free function.
    return ::TexteDuScore(m_verificateur.Bilan(), m_arretee);
}
