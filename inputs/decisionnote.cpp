#include "inputs/decisionnote.h"

#include "inputs/detecteurnotes.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// While the pitch holds, the level may not fall farther than this below its peak since the
// attack: a click dies away within milliseconds, a note does not.
constexpr float ChuteMaxPendantStabilite = 15.f;
// A change of pitch without an attack counts while the note is this loud against its peak;
// quieter, it is the tail dying away.
constexpr float ChuteMaxLegato = 20.f;
// The same note again needs a silence before it or this rise of level.
constexpr float RemonteeMin = 3.f;
// A change of pitch counts from this many semitones away from the held note.
constexpr float EcartLegato = 0.7f;
// A pitch whose own partial is this much weaker than its strongest harmonic is not heard but
// inferred: two notes overlapping share a lower period that neither plays.
constexpr float FondamentaleMin = -20.f;
// A window where a note's own partial is this much weaker than now comes before the note.
constexpr float PartielAvantLaNote = 20.f;
// Half windows looked at, a hop apart, to date a note that came without an attack.
constexpr int ReferencesDatation = 24;
// Windows looked at before an attack, two hops apart.
constexpr int ReferencesAvant = 10;
// Hops of stability at most.
constexpr int StabiliteMax = 64;

template<size_t N>
float Mediane(std::array<float, N> &valeurs, int n)
{
    std::nth_element(valeurs.begin(), valeurs.begin() + n / 2, valeurs.begin() + n);
    return valeurs[size_t(n / 2)];
}

} // namespace

DecisionNote::DecisionNote(const Cadre &cadre,
                           const ReglagesDetecteur &reglages,
                           const HistoriqueDesPas &historique,
                           const MesureDesPartiels &partiels)
    : m_cadre(cadre)
    , m_reglages(reglages)
    , m_historique(historique)
    , m_partiels(partiels)
{}

std::optional<DecisionNote::Stable> DecisionNote::PasStables(float porteNiveau) const
{
    const int k = std::min(m_cadre.pasStables, StabiliteMax);
    const qint64 nb = m_historique.Nb();
    if (nb < k)
        return std::nullopt;
    std::array<float, StabiliteMax> hauteurs{};
    std::array<float, StabiliteMax> niveaux{};
    float hauteMin = 1000.f, hauteMax = -1000.f, niveauMin = 0.f;
    int clairs = 0;
    for (int i = 0; i < k; ++i) {
        const MesurePas &m = m_historique.Lire(nb - 1 - i);
        // Hops under a click count when their pitch is the one heard after it, which the
        // click did not make: a note played on the beat is known as soon as the click fades.
        if (m.hauteur <= 0 || m.niveau < porteNiveau || (m.masque && clairs == 0))
            return std::nullopt;
        clairs += m.masque ? 0 : 1;
        hauteurs[size_t(i)] = m.hauteur;
        niveaux[size_t(i)] = m.niveau;
        hauteMin = std::min(hauteMin, m.hauteur);
        hauteMax = std::max(hauteMax, m.hauteur);
        niveauMin = i == 0 ? m.niveau : std::min(niveauMin, m.niveau);
    }
    if ((hauteMax - hauteMin) * 100.f > m_reglages.dispersionCents || clairs < (k + 1) / 2)
        return std::nullopt;
    Stable s;
    s.debut = m_historique.Lire(nb - k).fin - m_cadre.pas;
    s.hauteur = Mediane(hauteurs, k);
    s.niveau = Mediane(niveaux, k);
    s.niveauMin = niveauMin;
    return s;
}

DecisionNote::Decision DecisionNote::Decider(qint64 echantillons,
                                             float porteNiveau,
                                             const SuiviAttaque &attaque,
                                             const SuiviNoteTenue &tenue) const
{
    const std::optional<Stable> stable = PasStables(porteNiveau);
    if (!stable || (!attaque.ouverte && !tenue.tenue))
        return {};
    const float hauteur = stable->hauteur;
    // A note out of tune is a wrong answer: it must hold twice as long, out of tune all the
    // while, so that a pitch still settling after an attack is not taken for one.
    if (std::abs(hauteur - std::round(hauteur)) * 100.f > m_reglages.toleranceCents
        && !HorsDeJustesseTenu(hauteur, 2 * m_cadre.pasStables, porteNiveau))
        return {};
    // The pitch must be played, not inferred from two notes (or a note and a click)
    // overlapping: its own partial must be there…
    const std::optional<Partiels> maintenant
            = m_partiels.Mesurer(hauteur, echantillons, echantillons);
    if (!maintenant || maintenant->fondamentale < maintenant->forte + FondamentaleMin)
        return {};
    // …and must have risen since the attack.
    const std::optional<bool> remontee
            = Remontee(hauteur, *maintenant, *stable, echantillons, attaque, tenue);
    if (!remontee)
        return {};
    const bool memeNote = tenue.dejaEntendue && tenue.MemeNote(hauteur);

    if (attaque.ouverte) {
        if (stable->debut < attaque.debut)
            return {};
        // The loudest the sound was since the attack: a click is loud and gone at once.
        if (stable->niveauMin
            < CreteDepuis(attaque.debut, stable->niveauMin) - ChuteMaxPendantStabilite)
            return {};
        if (*remontee || attaque.niveauAvant < porteNiveau) {
            // The onset detector marks a slow attack late; the note's own partial, when it is
            // not the last note's, tells where it began.
            qint64 debut = attaque.debut;
            if (!memeNote) {
                const qint64 selonPartiel
                        = DebutSansAttaque(hauteur, stable->debut, echantillons, tenue);
                if (selonPartiel < debut
                    && debut - selonPartiel
                               < qint64(SuiviAttaque::ReattaqueMin * m_cadre.frequence))
                    debut = selonPartiel;
            }
            return {Decision::Genre::note, hauteur, debut};
        }
        if (tenue.tenue && tenue.MemeNote(hauteur)) {
            // The held note goes on: the attack was something else (a click, a breath).
            return {Decision::Genre::attaqueOubliee, hauteur, 0};
        }
        return {};
    }

    if (tenue.tenue && std::abs(hauteur - tenue.hauteur) >= EcartLegato && *remontee
        && stable->niveauMin >= tenue.crete - ChuteMaxLegato) {
        return {Decision::Genre::note,
                hauteur,
                DebutSansAttaque(hauteur, stable->debut, echantillons, tenue)};
    }
    return {};
}

std::optional<bool> DecisionNote::Remontee(float hauteur,
                                           const Partiels &maintenant,
                                           const Stable &stable,
                                           qint64 echantillons,
                                           const SuiviAttaque &attaque,
                                           const SuiviNoteTenue &tenue) const
{
    // Otherwise the partial was there before, in the last note or in what overlaps it. Before
    // is the quietest that partial was over the last moments before the attack (or before the
    // pitch held, when no attack was heard), since the last note began.
    // The same note again is told by a dip between its attacks, which half a window follows;
    // another note, by its partial apart from the last note's, which a whole window tells.
    const bool memeNote = tenue.dejaEntendue && tenue.MemeNote(hauteur);
    const std::optional<Partiels> recent
            = memeNote ? m_partiels.Mesurer(hauteur, echantillons, echantillons, true, true)
                       : maintenant;
    if (!recent)
        return std::nullopt;
    const qint64 limite = attaque.ouverte ? attaque.debut : stable.debut;
    std::array<float, ReferencesAvant> partiels{};
    int nbReferences = 0;
    for (; nbReferences < ReferencesAvant; ++nbReferences) {
        const qint64 fin = limite - qint64(nbReferences) * 2 * m_cadre.pas;
        if (tenue.dejaEntendue
            && fin - (memeNote ? m_cadre.fenetre / 2 : m_cadre.fenetre) < tenue.debut)
            break;
        const std::optional<Partiels> p
                = m_partiels.Mesurer(hauteur, fin, echantillons, true, memeNote);
        if (!p)
            break;
        partiels[size_t(nbReferences)] = p->fondamentale;
    }
    if (nbReferences > 0) {
        const float avant = *std::min_element(partiels.begin(), partiels.begin() + nbReferences);
        return recent->fondamentale - avant >= RemonteeMin;
    }
    return stable.niveau - attaque.niveauAvant >= RemonteeMin;
}

float DecisionNote::CreteDepuis(qint64 debut, float plancher) const
{
    float crete = plancher;
    const qint64 nb = m_historique.Nb();
    for (qint64 p = nb - 1; p > nb - HistoriqueDesPas::Taille && p >= 0; --p) {
        const MesurePas &m = m_historique.Lire(p);
        if (m.fin - m_cadre.pas < debut)
            break;
        if (!m.masque)
            crete = std::max(crete, m.niveau);
    }
    return crete;
}

bool DecisionNote::HorsDeJustesseTenu(float hauteur, int nbPas, float porteNiveau) const
{
    const qint64 nb = m_historique.Nb();
    if (nb < nbPas)
        return false;
    for (int i = 0; i < nbPas; ++i) {
        const MesurePas &m = m_historique.Lire(nb - 1 - i);
        if (m.masque || m.hauteur <= 0 || m.niveau < porteNiveau
            || std::abs(m.hauteur - hauteur) * 100.f > m_reglages.dispersionCents / 2
            || std::abs(m.hauteur - std::round(hauteur)) * 100.f <= m_reglages.toleranceCents)
            return false;
    }
    return true;
}

qint64 DecisionNote::DebutSansAttaque(float hauteur,
                                      qint64 debutStable,
                                      qint64 echantillons,
                                      const SuiviNoteTenue &tenue) const
{
    // About where the newest half window that the note had not reached yet ends: its partial
    // was still near its quietest there. Half windows, to date it to a few milliseconds.
    const std::optional<Partiels> recent
            = m_partiels.Mesurer(hauteur, echantillons, echantillons, true, true);
    std::array<float, ReferencesDatation> partiels{};
    std::array<qint64, ReferencesDatation> fins{};
    int nb = 0;
    for (; recent && nb < ReferencesDatation; ++nb) {
        const qint64 fin = debutStable - qint64(nb) * m_cadre.pas;
        if (fin - m_cadre.fenetre / 2 < tenue.debut)
            break;
        const std::optional<Partiels> p
                = m_partiels.Mesurer(hauteur, fin, echantillons, true, true);
        if (!p)
            break;
        partiels[size_t(nb)] = p->fondamentale;
        fins[size_t(nb)] = fin;
    }
    // The new pitch took over YIN's window some time after it began.
    qint64 debut = debutStable - m_cadre.fenetre / 4;
    if (nb > 0) {
        const float plusBas = *std::min_element(partiels.begin(), partiels.begin() + nb);
        const float seuil
                = recent->fondamentale
                  - std::min(PartielAvantLaNote, 0.75f * (recent->fondamentale - plusBas));
        for (int j = 0; j < nb; ++j) {
            if (partiels[size_t(j)] <= seuil) {
                debut = fins[size_t(j)] - m_cadre.fenetre / 4;
                break;
            }
        }
    }
    return std::max<qint64>(0, debut);
}
