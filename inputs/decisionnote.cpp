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
// The same note again needs a silence before it or this rise of level…
constexpr float RemonteeMin = 3.f;
// …after a dip this deep below where it was given.
constexpr float CreuxMin = 3.f;
// A change of pitch counts from this many semitones away from the held note.
constexpr float EcartLegato = 0.7f;
// A pitch whose own partial is this much weaker than its strongest harmonic is not heard but
// inferred: two notes overlapping share a lower period that neither plays.
constexpr float FondamentaleMin = -20.f;
// At an attack, a pitch of which the last note is neither the pitch itself nor a harmonic may be
// that much weaker: a violin's or a bassoon's low notes, a harp's, a double bass's.
constexpr float FondamentaleFaible = -30.f;
// The last note's sound this much under the one that follows its attack cannot lend it a
// period: the last note may then be a harmonic of the pitch.
constexpr float QueueEteinte = 15.f;
// A pitch whose odd partials are this much weaker than its even ones is an octave too low.
constexpr float ImpairsAbsents = 18.f;
// Farther than this from every note, a pitch waits to hold twice as long, whatever the tolerance.
constexpr float ToleranceDAttente = 35.f;
// An octave this close to the pitch's own partial, and growing this much faster, is the note
// coming.
constexpr float OctaveProche = 10.f;
constexpr float OctaveRapide = 6.f;
// A sound that swelled this much over the stability is still in its attack, for at most this
// many seconds after it.
constexpr float MonteeDAttaqueLente = 8.f;
constexpr double DureeDAttaqueLente = 0.1;
// The same note again this much softer than its peak is its echo in the room or its tail
// breaking up, not the player: p to f spans about 20 dB.
constexpr float ChuteMaxRepetee = 22.f;
// The same note again this much softer than its peak must rise this much over the sound just
// before its attack: a note released in a room dips and swells back in the reverberation by a
// few decibels, and the onset detector hears an attack there; a soft note struck again rises
// far more out of the loud one's tail, and one hardly softer may well rise little.
constexpr float ChuteRepeteeDouteuse = 13.f;
constexpr float RemonteeRepetee = 6.f;
// A harmonic of the held note becomes a note of its own without an attack only once the held
// note's own partial has fallen this much since it was given: until then YIN slipped to it.
constexpr float ChuteDuTenu = 6.f;
// The held note's pitch at an attack over it must hold this long, in seconds, at least.
constexpr double StabiliteRepetee = 0.035;
// A window where a note's own partial is this much weaker than now comes before the note.
constexpr float PartielAvantLaNote = 20.f;
// At an attack, a pitch is taken for k (up to this) periods of the new note when the partials
// the attack brought between its multiples of k are this much weaker than those at them.
constexpr int MultipleApparuMax = 6;
constexpr float PartielsNonApparus = 18.f;
// Half windows looked at, a hop apart, to date a note that came without an attack.
constexpr int ReferencesDatation = 24;
// Windows looked at before an attack, two hops apart.
constexpr int ReferencesAvant = 10;
// Hops of stability at most.
constexpr int StabiliteMax = 64;
// A semitone, as a share of a frequency and as a ratio; the harmonic that must tell two notes a
// semitone apart (the fundamental: the higher ones stand farther apart still).
constexpr double DemiTon = 0.0595;
constexpr double DemiTonRapport = 1.0594631;
constexpr double HarmoniqueDistinct = 1;
// The octave below's odd harmonics this close to the pitch's harmonics: a note an octave lower
// sounds, whose own partial YIN missed.
constexpr float OctaveDessousMax = 15.f;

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
                                             float decalage,
                                             const SuiviAttaque &attaque,
                                             const SuiviNoteTenue &tenue) const
{
    const std::optional<Stable> stable = PasStables(porteNiveau);
    if (!stable || (!attaque.ouverte && !tenue.tenue))
        return {};
    const float hauteur = stable->hauteur;
    // A note out of tune is a wrong answer: it must hold twice as long, out of tune all the
    // while, so that a pitch still settling after an attack is not taken for one.
    // A pitch far from every note is, more often than not, one still settling (a brass's scoop):
    // even when the nearest note is asked for, it waits as long.
    const float corrigee = hauteur - decalage;
    if (std::abs(corrigee - std::round(corrigee)) * 100.f > ToleranceDeDecision()
        && !HorsDeJustesseTenu(hauteur, 2 * m_cadre.pasStables, porteNiveau, decalage))
        return {};
    // The pitch must be played, not inferred from two notes (or a note and a click)
    // overlapping: its own partial must be there…
    const std::optional<Partiels> maintenant
            = m_partiels.Mesurer(hauteur, echantillons, echantillons);
    // …plainly when it came without an attack or may be inferred from the last note; a low
    // note of weak fundamental (a violin's, a bassoon's) only at an attack, and an octave or
    // more under the last note only once that note has died away far under it.
    const bool queueEteinte = attaque.niveauAvant < stable->niveau - QueueEteinte;
    const bool faibleAdmise
            = attaque.ouverte && (!SousHarmoniqueDe(hauteur, tenue) || queueEteinte);
    if (!maintenant
        || maintenant->fondamentale
                   < maintenant->forte + (faibleAdmise ? FondamentaleFaible : FondamentaleMin))
        return {};
    // YIN may hear the period of two cycles at an attack: then the pitch's odd partials are
    // missing, all its sound in the octave above.
    if (SousOctave(hauteur, echantillons) || OctaveQuiMonte(hauteur, echantillons))
        return {};
    // YIN's period may be a semitone off on a piano's stretched partials, or an octave up or a
    // note away while the last note still rings: the spectrum over a longer window decides.
    const qint64 debutNote = attaque.ouverte ? attaque.debut : stable->debut - m_cadre.fenetre / 2;
    if (!Confirmee(hauteur, echantillons, debutNote))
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
        // The held note's pitch heard again at an attack over it is, as often as not, that note
        // still ringing while the next one begins: it must hold longer for a repeated note.
        const int pasRepetee
                = std::max(m_cadre.pasStables,
                           int(std::ceil(StabiliteRepetee * m_cadre.frequence / m_cadre.pas)));
        if (memeNote && tenue.tenue && !TenuDepuis(hauteur, attaque.debut, pasRepetee, porteNiveau))
            return {};
        if (memeNote && stable->niveau < tenue.crete - ChuteMaxRepetee)
            return {};
        if (memeNote && stable->niveau - attaque.niveauAvant < RemonteeRepetee
            && stable->niveau <= tenue.crete - ChuteRepeteeDouteuse)
            return {};
        // A sound still swelling fast is a slow attack whose pitch may not have settled yet (a
        // bow biting, a breath): it waits while it swells.
        const qint64 nb = m_historique.Nb();
        if (m_historique.Lire(nb - 1).niveau - m_historique.Lire(nb - m_cadre.pasStables).niveau
                    >= MonteeDAttaqueLente
            && double(echantillons - attaque.debut) / m_cadre.frequence < DureeDAttaqueLente)
            return {};
        // The loudest the sound was since the attack: a click is loud and gone at once.
        if (stable->niveauMin
            < CreteDepuis(attaque.debut, stable->niveauMin) - ChuteMaxPendantStabilite)
            return {};
        if (*remontee || attaque.niveauAvant < porteNiveau) {
            // The onset detector marks a slow attack late; the note's own partial, when it is
            // not the last note's, tells where it began. A partial that rose well after the
            // attack began later: the attack was something else (a swell of the room's noise)
            // and the note rose too softly to be heard as one.
            qint64 debut = attaque.debut;
            if (!memeNote) {
                const qint64 selonPartiel
                        = DebutSansAttaque(hauteur, stable->debut, echantillons, tenue);
                const qint64 proche = qint64(SuiviAttaque::ReattaqueMin * m_cadre.frequence);
                if ((selonPartiel < debut && debut - selonPartiel < proche)
                    || selonPartiel - debut > proche)
                    debut = selonPartiel;
            }
            // Over the last note's tail, YIN may take several periods of the new note for one,
            // the tail's partials filling in those between the new note's: what the attack
            // brought, the tail taken away, then sounds at multiples of the pitch only.
            if (!memeNote && ApparuMultiple(hauteur, std::min(attaque.debut, debut), echantillons))
                return {};
            return {Decision::Genre::note, hauteur, debut};
        }
        if (tenue.tenue && tenue.MemeNote(hauteur)) {
            // The held note goes on: the attack was something else (a click, a breath).
            return {Decision::Genre::attaqueOubliee, hauteur, 0};
        }
        return {};
    }

    if (tenue.tenue && std::abs(hauteur - tenue.hauteur) >= EcartLegato && *remontee
        && stable->niveauMin >= tenue.crete - ChuteMaxLegato
        && !HarmoniqueDuTenu(hauteur, echantillons, tenue)) {
        const qint64 debut = DebutSansAttaque(hauteur, stable->debut, echantillons, tenue);
        // In a legato line, as over a tail, a few periods of the new note may be taken for one.
        if (ApparuMultiple(hauteur, debut, echantillons))
            return {};
        return {Decision::Genre::note, hauteur, debut};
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
    // The same note again must have dipped since it was given: a note still swelling after its
    // decision (a slow bow, a voice) rises without being played again.
    const qint64 depuis = memeNote ? tenue.decision : tenue.debut;
    std::array<float, ReferencesAvant> partiels{};
    int nbReferences = 0;
    for (; nbReferences < ReferencesAvant; ++nbReferences) {
        const qint64 fin = limite - qint64(nbReferences) * 2 * m_cadre.pas;
        if (tenue.dejaEntendue && fin - (memeNote ? m_cadre.fenetre / 2 : m_cadre.fenetre) < depuis)
            break;
        const std::optional<Partiels> p
                = m_partiels.Mesurer(hauteur, fin, echantillons, true, memeNote);
        if (!p)
            break;
        partiels[size_t(nbReferences)] = p->fondamentale;
    }
    if (nbReferences > 0) {
        const float avant = *std::min_element(partiels.begin(), partiels.begin() + nbReferences);
        if (memeNote) {
            const std::optional<Partiels> donnee
                    = m_partiels.Mesurer(hauteur, tenue.decision, echantillons, true, true);
            if (donnee && donnee->fondamentale - avant < CreuxMin)
                return false;
        }
        return recent->fondamentale - avant >= RemonteeMin;
    }
    if (memeNote)
        return false;
    return stable.niveau - attaque.niveauAvant >= RemonteeMin;
}

bool DecisionNote::ApparuMultiple(float hauteur, qint64 avant, qint64 echantillons) const
{
    const double hertz = HertzDeLaHauteur(hauteur);
    return m_partiels.MultipleApparu(
                   hertz, avant, echantillons, echantillons, MultipleApparuMax, PartielsNonApparus)
           > 1;
}

float DecisionNote::ToleranceDeDecision() const
{
    return std::min(m_reglages.toleranceCents, ToleranceDAttente);
}

bool DecisionNote::SousOctave(float hauteur, qint64 echantillons) const
{
    const double hertz = HertzDeLaHauteur(hauteur);
    float impairs = -200.f, pairs = -200.f;
    for (int k = 1; k <= 6; ++k) {
        const std::optional<float> p = m_partiels.Partiel(k * hertz, echantillons, echantillons);
        if (!p)
            break;
        (k % 2 ? impairs : pairs) = std::max(k % 2 ? impairs : pairs, *p);
    }
    return pairs > -200.f && impairs < pairs - ImpairsAbsents;
}

bool DecisionNote::HarmoniqueDuTenu(float hauteur,
                                    qint64 echantillons,
                                    const SuiviNoteTenue &tenue) const
{
    bool harmonique = false;
    for (int k = 2; k <= 8; ++k)
        harmonique = harmonique
                     || std::abs(hauteur - tenue.hauteur - 12.f * std::log2(float(k))) < 0.5f;
    if (!harmonique)
        return false;
    const std::optional<Partiels> tenu
            = m_partiels.Mesurer(tenue.hauteur, echantillons, echantillons, true);
    return tenu && tenu->fondamentale >= tenue.partielDonne - ChuteDuTenu;
}

bool DecisionNote::SousHarmoniqueDe(float hauteur, const SuiviNoteTenue &tenue) const
{
    if (!tenue.dejaEntendue)
        return false;
    // The last note itself, or an octave, a twelfth, two octaves… above: its period is a
    // multiple of the pitch's, so that its tail and the next note share the pitch's period.
    for (int k = 1; k <= 8; ++k) {
        if (std::abs(tenue.hauteur - hauteur - 12.f * std::log2(float(k))) < 0.5f)
            return true;
    }
    return false;
}

bool DecisionNote::Confirmee(float hauteur, qint64 echantillons, qint64 debutNote) const
{
    const double hertz = HertzDeLaHauteur(hauteur);
    // Hann's main lobe is four bins wide: the fundamentals of two notes a semitone apart stand
    // apart over this many samples; but no farther back than the note's start, where the last
    // note would speak for it.
    const qint64 depuisLeDebut = std::max<qint64>(m_cadre.fenetre / 2, echantillons - debutNote);
    const int longueur = int(std::min<qint64>(
            {qint64(m_partiels.LongueurMax()),
             depuisLeDebut,
             qint64(std::ceil(2.0 * m_cadre.frequence / (DemiTon * HarmoniqueDistinct * hertz)))}));
    const auto somme = [&](double h, int premier = 1, int ecart = 1, int nb = 6) {
        return m_partiels.SommeHarmonique(
                h, longueur, echantillons, echantillons, premier, ecart, nb);
    };
    const std::optional<float> ici = somme(hertz);
    const std::optional<float> dessous = somme(hertz / DemiTonRapport);
    const std::optional<float> dessus = somme(hertz * DemiTonRapport);
    // The odd harmonics of the octave below: none in the pitch's own sound.
    const std::optional<float> octaveDessous = somme(hertz / 2, 1, 2, 3);
    if (!ici || !dessous || !dessus || !octaveDessous)
        return true;
    return *ici >= *dessous && *ici >= *dessus && *octaveDessous < *ici - OctaveDessousMax;
}

bool DecisionNote::OctaveQuiMonte(float hauteur, qint64 echantillons) const
{
    // A breath or a bow's noise may sound an octave below the note it begins, while the note
    // swells above it: wait while the octave grows much faster than the pitch heard.
    const double hertz = HertzDeLaHauteur(hauteur);
    const qint64 avant = echantillons - 4 * m_cadre.pas;
    const auto p1 = m_partiels.Partiel(hertz, echantillons, echantillons);
    const auto p2 = m_partiels.Partiel(2 * hertz, echantillons, echantillons);
    const auto a1 = m_partiels.Partiel(hertz, avant, echantillons);
    const auto a2 = m_partiels.Partiel(2 * hertz, avant, echantillons);
    if (!p1 || !p2 || !a1 || !a2)
        return false;
    return *p2 >= *p1 - OctaveProche && (*p2 - *a2) - (*p1 - *a1) >= OctaveRapide;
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

bool DecisionNote::TenuDepuis(float hauteur, qint64 debut, int nbPas, float porteNiveau) const
{
    const qint64 nb = m_historique.Nb();
    if (nb < nbPas)
        return false;
    for (int i = 0; i < nbPas; ++i) {
        const MesurePas &m = m_historique.Lire(nb - 1 - i);
        if (m.fin - m_cadre.pas < debut || m.hauteur <= 0 || m.niveau < porteNiveau
            || std::abs(m.hauteur - hauteur) * 100.f > m_reglages.dispersionCents)
            return false;
    }
    return true;
}

bool DecisionNote::HorsDeJustesseTenu(float hauteur,
                                      int nbPas,
                                      float porteNiveau,
                                      float decalage) const
{
    const qint64 nb = m_historique.Nb();
    if (nb < nbPas)
        return false;
    for (int i = 0; i < nbPas; ++i) {
        const MesurePas &m = m_historique.Lire(nb - 1 - i);
        if (m.masque || m.hauteur <= 0 || m.niveau < porteNiveau
            || std::abs(m.hauteur - hauteur) * 100.f > m_reglages.dispersionCents / 2
            || std::abs(m.hauteur - decalage - std::round(hauteur - decalage)) * 100.f
                       <= ToleranceDeDecision())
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
