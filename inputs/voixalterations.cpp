#include "inputs/voixalterations.h"

#include "inputs/voixgabarits.h"

#include <utility>

void AlterationsVoix::setAttendre(bool attendre)
{
    Liberer();
    m_attendre = attendre;
}

void AlterationsVoix::Entendre(const DecisionVoix &decision)
{
    const Instant finDuPrecedent = std::exchange(m_finDuDernier, decision.fin);
    if (EstAlteration(decision.nom)) {
        if (!m_tenu) {
            if (m_attendre && decision.debut - decision.son > SonAvant
                && finDuPrecedent < decision.son) {
                DecisionVoix redite = decision;
                redite.sur = false;
                redite.debut = decision.son;
                Emettre(redite);
            }
            return;
        }
        DecisionVoix nom = *std::exchange(m_tenu, std::nullopt);
        if (decision.debut - nom.fin > Ecart) {
            // Too late to belong to the name: that name was a natural.
            Emettre(nom);
            return;
        }
        // An accidental heard but not surely: which note was said is not known, and the
        // learner is asked to say it again.
        nom.sur = decision.sur;
        nom.alteration = AlterationDuMot(decision.nom);
        nom.fin = decision.fin;
        nom.decision = decision.decision;
        Emettre(nom);
        return;
    }
    const bool douteux
            = !decision.sur
              || (EstAlteration(decision.second)
                  && decision.ecart < ExigenceApresUnNom * m_ecartMin * decision.exigence)
              || decision.ecart < m_ecartMin * decision.exigenceSeule;
    if (m_tenu && douteux && decision.debut - m_tenu->fin <= Ecart) {
        // Heard unsurely right after the name, or hardly told from an accidental, that word may
        // be its accidental: the name is not known either, and one "say it again" asks for both.
        // Sure only for the learner's pace, it is no surer: in the name's own breath, it was
        // not said at the pace of names.
        DecisionVoix nom = *std::exchange(m_tenu, std::nullopt);
        nom.sur = false;
        Emettre(nom);
        return;
    }
    Liberer();
    if (decision.sur && m_attendre)
        m_tenu = decision;
    else
        Emettre(decision);
}

void AlterationsVoix::Avancer(Instant maintenant, std::optional<Instant> motCommence)
{
    if (!m_tenu)
        return;
    const Instant limite = m_tenu->fin + Ecart;
    const bool motAttendu = motCommence && *motCommence <= limite;
    if ((maintenant > limite && !motAttendu) || maintenant > m_tenu->fin + AttenteMax)
        Liberer();
}

void AlterationsVoix::Liberer()
{
    if (m_tenu)
        Emettre(*std::exchange(m_tenu, std::nullopt));
}

void AlterationsVoix::Emettre(const DecisionVoix &decision)
{
    if (m_sortie)
        m_sortie(decision);
}
