#include "avant/detecteurnotes.h"

#include <aubio/aubio.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>
#include <tuple>

namespace Avant {

namespace {

// Below this confidence of YIN there is no pitch: noise, a breath, a chord.
constexpr float ConfianceMin = 0.8f;
// The pitches that instruments and voices play: from below the lowest sung notes to above the
// highest note of a piano.
constexpr float HertzMin = 30.f;
constexpr float HertzMax = 4500.f;
// Quieter than this is silence, whatever the background.
constexpr float NiveauMin = -70.f;
// A hop may carry a note when it is this much louder than the background.
constexpr float MargeAuDessusDuFond = 10.f;
// How fast the background's level may rise, per hop without pitch; it falls at once.
constexpr float MonteeDuFond = 0.3f;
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
// Hops below the level gate, or without pitch, that end a held note.
constexpr int PasMuetsFinDeNote = 8;
// An attack whose pitch never holds is forgotten after this long.
constexpr double AgeMaxCandidat = 0.2;
// Attacks closer than this are one attack.
constexpr double ReattaqueMin = 0.06;
// An attack: the level jumps this much above the quietest of the three hops before.
constexpr float SautAttaque = 9.f;
// A burst: the level jumps this much above the two hops before…
constexpr float SautDeSalve = 9.f;
// …and falls this far below its peak…
constexpr float RetombeeDeSalve = 10.f;
// Over a note, a click is a bump: the level rises this much and comes back to within this
// much of where it was.
constexpr float SautDeBosse = 3.f;
constexpr float RetourDeBosse = 1.5f;
// …within this many seconds of the jump; its tail is followed for at most this long.
constexpr double DureeMaxSalve = 0.032;
constexpr double TraineMaxSalve = 0.1;
// A pitch whose own partial is this much weaker than its strongest harmonic is not heard but
// inferred: two notes overlapping share a lower period that neither plays.
constexpr float FondamentaleMin = -20.f;
// A window where a note's own partial is this much weaker than now comes before the note.
constexpr float PartielAvantLaNote = 20.f;
// Half windows looked at, a hop apart, to date a note that came without an attack.
constexpr int ReferencesDatation = 24;
// Windows looked at before an attack, two hops apart.
constexpr int ReferencesAvant = 10;
// Windows of past samples kept, for the partials before an attack.
constexpr int FenetresGardees = 6;
// YIN, fed newest sample first, weighs mostly the newest part of its window: a click older
// than this share of the window no longer sways the pitch.
constexpr double PartUtileDeFenetre = 0.5;

// The power of two nearest to `valeur`.
int PuissanceDeDeux(double valeur)
{
    int p = 1;
    while (p * 2 <= valeur * 1.42)
        p *= 2;
    return p;
}

template<size_t N>
float Mediane(std::array<float, N> &valeurs, int n)
{
    std::nth_element(valeurs.begin(), valeurs.begin() + n / 2, valeurs.begin() + n);
    return valeurs[size_t(n / 2)];
}

float MidiDeHertz(double hertz)
{
    return float(69.0 + 12.0 * std::log2(hertz / 440.0));
}

} // namespace

ReglagesDetecteur ReglagesDuMode(ModeMicro mode)
{
    if (mode == ModeMicro::voix)
        return {40.f, 0.08f, 60.f};
    return {};
}

NoteProche NoteLaPlusProche(double hertz)
{
    if (!(hertz > 0) || !std::isfinite(hertz))
        return {};
    const double midi = MidiDeHertz(hertz);
    const double proche = std::round(midi);
    return {int(proche), float((midi - proche) * 100.0)};
}

struct DetecteurNotes::Aubio
{
    aubio_onset_t *attaques = nullptr;
    aubio_pitch_t *hauteurs = nullptr;
    fvec_t *pas = nullptr;     // the current hop
    fvec_t *fenetre = nullptr; // the last window, newest sample first
    fvec_t *sortieAttaque = nullptr;
    fvec_t *sortieHauteur = nullptr;
};

void DetecteurNotes::LibererAubio::operator()(Aubio *aubio) const
{
    if (aubio->attaques)
        del_aubio_onset(aubio->attaques);
    if (aubio->hauteurs)
        del_aubio_pitch(aubio->hauteurs);
    for (fvec_t *v : {aubio->pas, aubio->fenetre, aubio->sortieAttaque, aubio->sortieHauteur}) {
        if (v)
            del_fvec(v);
    }
    delete aubio;
}

DetecteurNotes::DetecteurNotes(int frequence, ModeMicro mode)
    : DetecteurNotes(frequence, ReglagesDuMode(mode))
{}

DetecteurNotes::DetecteurNotes(int frequence, const ReglagesDetecteur &reglages)
    : m_frequence(std::clamp(frequence, 8000, 384000))
    , m_reglages(reglages)
{
    // About 5 ms per hop and 43 ms per window at 48 kHz: the window holds two periods of the
    // lowest sung notes (Mi2, 82 Hz); the hop sets how soon a note is known.
    m_pas = PuissanceDeDeux(m_frequence * 0.0053);
    m_fenetre = m_pas * 8;
    m_pasStables = std::clamp(
            int(std::ceil(m_reglages.stabilite * m_frequence / m_pas)), 2, StabiliteMax);
    m_passe.assign(size_t(m_fenetre) * FenetresGardees, 0.f);
    for (auto [table, gain, n] : {std::tuple(&m_hann, &m_gainHann, m_fenetre),
                                  std::tuple(&m_hannDemi, &m_gainHannDemi, m_fenetre / 2)}) {
        table->resize(size_t(n));
        double somme = 0;
        for (size_t i = 0; i < table->size(); ++i) {
            (*table)[i] = float(
                    0.5 - 0.5 * std::cos(2 * std::numbers::pi * (double(i) + 0.5) / double(n)));
            somme += (*table)[i];
        }
        *gain = somme * somme;
    }
    CreerAubio();
}

void DetecteurNotes::CreerAubio()
{
    m_aubio.reset(new Aubio);
    Aubio &a = *m_aubio;
    // High-frequency content: the sharpest of aubio's onset functions on a tone's attack, and
    // the quietest within a held note.
    a.attaques = new_aubio_onset("hfc", uint_t(m_pas * 4), uint_t(m_pas), uint_t(m_frequence));
    aubio_onset_set_minioi_s(a.attaques, smpl_t(ReattaqueMin));
    aubio_onset_set_silence(a.attaques, smpl_t(NiveauMin));
    // YIN compares the first half of its window with the rest: fed newest sample first, it
    // hears a new note as soon as the newest half holds it, some hops sooner.
    a.hauteurs
            = new_aubio_pitch("yinfast", uint_t(m_fenetre), uint_t(m_fenetre), uint_t(m_frequence));
    aubio_pitch_set_unit(a.hauteurs, "Hz");
    aubio_pitch_set_silence(a.hauteurs, smpl_t(NiveauMin));
    a.pas = new_fvec(uint_t(m_pas));
    a.fenetre = new_fvec(uint_t(m_fenetre));
    a.sortieAttaque = new_fvec(1);
    a.sortieHauteur = new_fvec(1);
}

void DetecteurNotes::setPorteClic(PorteClic porte, std::chrono::milliseconds traine)
{
    m_porte = std::move(porte);
    m_traine = qint64(std::llround(std::chrono::duration<double>(traine).count() * m_frequence));
}

void DetecteurNotes::Reinitialiser()
{
    // aubio keeps the past of its own windows: new objects start clean.
    CreerAubio();
    m_s = Suivi{};
    std::fill(m_passe.begin(), m_passe.end(), 0.f);
}

const DetecteurNotes::Mesure &DetecteurNotes::Historique(qint64 pas) const
{
    static const Mesure avantLeDebut;
    if (pas < 0 || pas <= m_s.nbPas - TailleHistorique)
        return avantLeDebut;
    return m_s.historique[size_t(pas % TailleHistorique)];
}

DetecteurNotes::Mesure &DetecteurNotes::Historique(qint64 pas)
{
    return m_s.historique[size_t(std::max<qint64>(pas, 0) % TailleHistorique)];
}

Instant DetecteurNotes::InstantDe(qint64 echantillon) const
{
    const double secondes = double(echantillon - m_s.echantillonRepere) / m_frequence;
    return m_s.instantRepere
           + std::chrono::duration_cast<Horloge::duration>(std::chrono::duration<double>(secondes));
}

float DetecteurNotes::PorteDeNiveau() const
{
    return std::max(NiveauMin, m_s.fond + MargeAuDessusDuFond);
}

float DetecteurNotes::NiveauMinAvant(qint64 echantillon, int nbPas) const
{
    float minimum = -120.f;
    bool trouve = false;
    for (qint64 p = m_s.nbPas - 1; p >= 0 && p > m_s.nbPas - TailleHistorique && nbPas > 0; --p) {
        const Mesure &m = Historique(p);
        if (m.fin > echantillon)
            continue;
        minimum = trouve ? std::min(minimum, m.niveau) : m.niveau;
        trouve = true;
        --nbPas;
    }
    return minimum;
}

void DetecteurNotes::Analyser(const float *echantillons,
                              qsizetype n,
                              Instant debut,
                              const SurNote &surNote)
{
    if (!echantillons || n <= 0)
        return;
    m_s.echantillonRepere = m_s.echantillons;
    m_s.instantRepere = debut;
    smpl_t *pas = fvec_get_data(m_aubio->pas);
    for (qsizetype i = 0; i < n; ++i) {
        const float x
                = std::isfinite(echantillons[i]) ? std::clamp(echantillons[i], -1.f, 1.f) : 0.f;
        const int dansLePas = int(m_s.echantillons % m_pas);
        pas[dansLePas] = x;
        m_passe[size_t(m_s.echantillons % qint64(m_passe.size()))] = x;
        ++m_s.echantillons;
        if (dansLePas == m_pas - 1)
            AnalyserPas(surNote);
    }
}

void DetecteurNotes::AnalyserPas(const SurNote &surNote)
{
    Aubio &a = *m_aubio;
    const smpl_t *donnees = fvec_get_data(a.pas);
    double energie = 0;
    for (int i = 0; i < m_pas; ++i)
        energie += double(donnees[i]) * donnees[i];

    Mesure mesure;
    mesure.fin = m_s.echantillons;
    mesure.niveau = float(10.0 * std::log10(energie / m_pas + 1e-12));

    aubio_onset_do(a.attaques, a.pas, a.sortieAttaque);
    mesure.attaque = fvec_get_sample(a.sortieAttaque, 0) > 0;

    smpl_t *fenetre = fvec_get_data(a.fenetre);
    // Before the stream's first sample, silence: a negative count has no place in the ring.
    for (int i = 0; i < m_fenetre; ++i) {
        const qint64 echantillon = mesure.fin - 1 - i;
        fenetre[i] = echantillon >= 0 ? m_passe[size_t(echantillon % qint64(m_passe.size()))] : 0.f;
    }
    aubio_pitch_do(a.hauteurs, a.fenetre, a.sortieHauteur);
    const float hertz = fvec_get_sample(a.sortieHauteur, 0);
    const float confiance = aubio_pitch_get_confidence(a.hauteurs);
    if (hertz >= HertzMin && hertz <= HertzMax && confiance >= ConfianceMin)
        mesure.hauteur = MidiDeHertz(hertz);

    // The clicks of the program's own metronome: their instants are known.
    const qint64 utile = qint64(m_fenetre * PartUtileDeFenetre);
    if (m_porte)
        mesure.masque = m_porte(InstantDe(mesure.fin - utile - m_traine), InstantDe(mesure.fin));
    mesure.masque = mesure.masque || mesure.fin <= m_s.finMasque;

    const qint64 pas = m_s.nbPas++;
    Historique(pas) = mesure;
    if (!m_porte)
        SuivreSalve(pas);
    const Mesure &m = Historique(pas); // masked by now if it was a burst

    const float porteNiveau = PorteDeNiveau();
    // The background rises only between notes: within a legato line, the hops without pitch
    // (transitions, clicks) are the notes' own.
    if (!m.masque && m.hauteur <= 0 && (m.niveau < m_s.fond || !m_s.tenue)) {
        m_s.fond = m.niveau < m_s.fond ? m.niveau : std::min(m.niveau, m_s.fond + MonteeDuFond);
    }

    if (m_s.tenue && !m.masque) {
        // A note ends in silence, or in a background without pitch.
        m_s.pasMuets = m.niveau < porteNiveau || m.hauteur <= 0 ? m_s.pasMuets + 1 : 0;
        if (m_s.pasMuets >= PasMuetsFinDeNote)
            m_s.tenue = false;
        else if (m.hauteur > 0 && std::abs(m.hauteur - m_s.hauteurTenue) < 0.5f)
            m_s.creteTenue = std::max(m_s.creteTenue, m.niveau);
    }

    // A click just stopped masking: a note may have begun under it.
    if (Historique(pas - 1).masque && !m.masque) {
        qint64 premier = pas - 1;
        while (premier > m_s.nbPas - TailleHistorique + 1 && Historique(premier - 1).masque)
            --premier;
        OuvrirCandidat(Historique(premier).fin - m_pas, true);
    }

    // An attack that the onset detector missed, in noise: the level jumps out of a dip.
    const float creux = std::min(
            {Historique(pas - 1).niveau, Historique(pas - 2).niveau, Historique(pas - 3).niveau});
    if (!m.attaque && !m.masque && pas >= 3 && m.niveau >= creux + SautAttaque
        && m.niveau >= porteNiveau) {
        OuvrirCandidat(m.fin - m_pas, false);
    }

    if (m.attaque && !m.masque) {
        const qint64 position = std::min<qint64>(aubio_onset_get_last(a.attaques), m.fin);
        const bool sousUnClic
                = m_porte && m_porte(InstantDe(position - m_traine), InstantDe(position + m_pas));
        if (!sousUnClic)
            OuvrirCandidat(position, false);
    }

    // A sound that rose too softly for the onset detector: it began where its level rose.
    if (!m_s.tenue && !m_s.candidat && !m.masque && m.hauteur > 0 && m.niveau >= porteNiveau) {
        qint64 premier = pas;
        while (premier > pas - 20 && premier > 0) {
            const Mesure &avant = Historique(premier - 1);
            if (avant.masque || avant.niveau < porteNiveau)
                break;
            --premier;
        }
        OuvrirCandidat(Historique(premier).fin - m_pas, false);
    }

    if (m_s.candidat
        && double(m.fin - m_s.debutCandidat) / m_frequence
                   > AgeMaxCandidat + m_reglages.stabilite) {
        m_s.candidat = false;
    }

    // While a jump of level may still prove a click, nothing is decided.
    if (!m_s.salve)
        Decider(surNote);
}

void DetecteurNotes::OuvrirCandidat(qint64 debut, bool apresClic)
{
    const qint64 proche = qint64(ReattaqueMin * m_frequence);
    // The onset detector may hear an attack after its note was given.
    if (!apresClic && m_s.dejaEntendue && std::abs(debut - m_s.debutDerniere) < proche)
        return;
    // The same attack heard twice, or heard by the onset detector after its pitch, or at the
    // end of the click it began under: it began at the earlier of the two.
    if (m_s.candidat && !apresClic && std::abs(debut - m_s.repereCandidat) < proche
        && debut >= m_s.debutCandidat)
        return;
    m_s.candidat = true;
    m_s.debutCandidat = debut;
    // A note heard once a click stops began under the click, where the mask began; what
    // comes just after the mask is still its attack.
    m_s.repereCandidat = apresClic ? Historique(m_s.nbPas - 1).fin : debut;
    m_s.niveauAvant = NiveauMinAvant(debut, 3);
}

void DetecteurNotes::SuivreSalve(qint64 pas)
{
    Mesure &m = Historique(pas);
    const qint64 utile = qint64(m_fenetre * PartUtileDeFenetre) + m_traine;
    if (m_s.traineSalve) {
        // Its tail, while it dies away above what was there before it.
        const bool meurt = m.niveau < Historique(pas - 1).niveau - 0.5f
                           && m.niveau > m_s.avantSalve + 3.f
                           && double(m.fin - m_s.debutSalve) / m_frequence < TraineMaxSalve;
        if (meurt) {
            m.masque = true;
            m_s.finMasque = m.fin + utile;
        } else {
            m_s.traineSalve = false;
        }
    }
    if (m_s.salve) {
        m_s.creteSalve = std::max(m_s.creteSalve, m.niveau);
        // Over silence a click falls far below its peak; over a note, back to the note.
        const bool retombee = m.niveau <= m_s.creteSalve - RetombeeDeSalve
                              || (m_s.creteSalve >= m_s.avantSalve + SautDeBosse
                                  && m.niveau <= m_s.avantSalve + RetourDeBosse);
        if (retombee) {
            // A click: mask every hop whose pitch window it reached, and forget its attack.
            m_s.finMasque = m_s.debutSalve + utile;
            for (qint64 p = m_s.pasSalve; p <= pas; ++p)
                Historique(p).masque = true;
            if (m_s.candidat && m_s.debutCandidat >= m_s.debutSalve - m_pas)
                m_s.candidat = false;
            m_s.salve = false;
            m_s.traineSalve = true;
        } else if (double(m.fin - m_s.debutSalve) / m_frequence > DureeMaxSalve) {
            m_s.salve = false;
        }
        return;
    }
    const float avant = std::max(Historique(pas - 1).niveau, Historique(pas - 2).niveau);
    if (m.niveau >= avant + std::min(SautDeSalve, SautDeBosse)) {
        m_s.salve = true;
        m_s.pasSalve = pas;
        m_s.debutSalve = m.fin - m_pas;
        m_s.creteSalve = m.niveau;
        m_s.avantSalve = avant;
    }
}

void DetecteurNotes::Decider(const SurNote &surNote)
{
    const int k = m_pasStables;
    if (m_s.nbPas < k)
        return;
    const float porteNiveau = PorteDeNiveau();

    std::array<float, StabiliteMax> hauteurs{};
    std::array<float, StabiliteMax> niveaux{};
    float hauteMin = 1000.f, hauteMax = -1000.f, niveauMin = 0.f;
    int clairs = 0;
    for (int i = 0; i < k; ++i) {
        const Mesure &m = Historique(m_s.nbPas - 1 - i);
        // Hops under a click count when their pitch is the one heard after it, which the
        // click did not make: a note played on the beat is known as soon as the click fades.
        if (m.hauteur <= 0 || m.niveau < porteNiveau || (m.masque && clairs == 0))
            return;
        clairs += m.masque ? 0 : 1;
        hauteurs[size_t(i)] = m.hauteur;
        niveaux[size_t(i)] = m.niveau;
        hauteMin = std::min(hauteMin, m.hauteur);
        hauteMax = std::max(hauteMax, m.hauteur);
        niveauMin = i == 0 ? m.niveau : std::min(niveauMin, m.niveau);
    }
    if ((hauteMax - hauteMin) * 100.f > m_reglages.dispersionCents || clairs < (k + 1) / 2)
        return;
    const qint64 debutStable = Historique(m_s.nbPas - k).fin - m_pas;
    const float hauteur = Mediane(hauteurs, k);
    const float niveau = Mediane(niveaux, k);
    if (!m_s.candidat && !m_s.tenue)
        return;
    // A note out of tune is a wrong answer: it must hold twice as long, out of tune all the
    // while, so that a pitch still settling after an attack is not taken for one.
    if (std::abs(hauteur - std::round(hauteur)) * 100.f > m_reglages.toleranceCents
        && !HorsDeJustesseTenu(hauteur, 2 * k, porteNiveau))
        return;
    // The pitch must be played, not inferred from two notes (or a note and a click)
    // overlapping: its own partial must be there…
    const std::optional<Partiels> maintenant = MesurerPartiels(hauteur, m_s.echantillons);
    if (!maintenant || maintenant->fondamentale < maintenant->forte + FondamentaleMin)
        return;
    // …and its own partial must have risen since the attack: otherwise it was there before,
    // in the last note or in what overlaps it. Before is the quietest that partial was over
    // the last moments before the attack (or before the pitch held, when no attack was heard),
    // since the last note began.
    // The same note again is told by a dip between its attacks, which half a window follows;
    // another note, by its partial apart from the last note's, which a whole window tells.
    const bool memeNote = m_s.dejaEntendue && std::abs(hauteur - m_s.hauteurTenue) < 0.5f;
    const std::optional<Partiels> recent
            = memeNote ? MesurerPartiels(hauteur, m_s.echantillons, true, true) : maintenant;
    if (!recent)
        return;
    const qint64 limite = m_s.candidat ? m_s.debutCandidat : debutStable;
    std::array<float, ReferencesAvant> partiels{};
    std::array<qint64, ReferencesAvant> fins{};
    int nbReferences = 0;
    for (; nbReferences < ReferencesAvant; ++nbReferences) {
        const qint64 fin = limite - qint64(nbReferences) * 2 * m_pas;
        if (m_s.dejaEntendue && fin - (memeNote ? m_fenetre / 2 : m_fenetre) < m_s.debutDerniere)
            break;
        const std::optional<Partiels> p = MesurerPartiels(hauteur, fin, true, memeNote);
        if (!p)
            break;
        partiels[size_t(nbReferences)] = p->fondamentale;
        fins[size_t(nbReferences)] = fin;
    }
    std::optional<float> avant;
    if (nbReferences > 0)
        avant = *std::min_element(partiels.begin(), partiels.begin() + nbReferences);
    const bool remontee = avant ? recent->fondamentale - *avant >= RemonteeMin
                                : niveau - m_s.niveauAvant >= RemonteeMin;

    if (m_s.candidat) {
        if (debutStable < m_s.debutCandidat)
            return;
        // The loudest the sound was since the attack: a click is loud and gone at once.
        float crete = niveauMin;
        for (qint64 p = m_s.nbPas - 1; p > m_s.nbPas - TailleHistorique && p >= 0; --p) {
            const Mesure &m = Historique(p);
            if (m.fin - m_pas < m_s.debutCandidat)
                break;
            if (!m.masque)
                crete = std::max(crete, m.niveau);
        }
        if (niveauMin < crete - ChuteMaxPendantStabilite)
            return;
        if (remontee || m_s.niveauAvant < porteNiveau) {
            // The onset detector marks a slow attack late; the note's own partial, when it is
            // not the last note's, tells where it began.
            qint64 debut = m_s.debutCandidat;
            if (!memeNote) {
                const qint64 selonPartiel = DebutSansAttaque(hauteur, debutStable);
                if (selonPartiel < debut
                    && debut - selonPartiel < qint64(ReattaqueMin * m_frequence))
                    debut = selonPartiel;
            }
            Emettre(hauteur, debut, surNote);
        } else if (m_s.tenue && std::abs(hauteur - m_s.hauteurTenue) < 0.5f) {
            // The held note goes on: the attack was something else (a click, a breath).
            m_s.candidat = false;
        }
        return;
    }

    if (m_s.tenue && std::abs(hauteur - m_s.hauteurTenue) >= EcartLegato && remontee
        && niveauMin >= m_s.creteTenue - ChuteMaxLegato) {
        Emettre(hauteur, DebutSansAttaque(hauteur, debutStable), surNote);
    }
}

bool DetecteurNotes::HorsDeJustesseTenu(float hauteur, int nbPas, float porteNiveau) const
{
    if (m_s.nbPas < nbPas)
        return false;
    for (int i = 0; i < nbPas; ++i) {
        const Mesure &m = Historique(m_s.nbPas - 1 - i);
        if (m.masque || m.hauteur <= 0 || m.niveau < porteNiveau
            || std::abs(m.hauteur - hauteur) * 100.f > m_reglages.dispersionCents / 2
            || std::abs(m.hauteur - std::round(hauteur)) * 100.f <= m_reglages.toleranceCents)
            return false;
    }
    return true;
}

qint64 DetecteurNotes::DebutSansAttaque(float hauteur, qint64 debutStable) const
{
    // About where the newest half window that the note had not reached yet ends: its partial
    // was still near its quietest there. Half windows, to date it to a few milliseconds.
    const std::optional<Partiels> recent = MesurerPartiels(hauteur, m_s.echantillons, true, true);
    std::array<float, ReferencesDatation> partiels{};
    std::array<qint64, ReferencesDatation> fins{};
    int nb = 0;
    for (; recent && nb < ReferencesDatation; ++nb) {
        const qint64 fin = debutStable - qint64(nb) * m_pas;
        if (fin - m_fenetre / 2 < m_s.debutDerniere)
            break;
        const std::optional<Partiels> p = MesurerPartiels(hauteur, fin, true, true);
        if (!p)
            break;
        partiels[size_t(nb)] = p->fondamentale;
        fins[size_t(nb)] = fin;
    }
    // The new pitch took over YIN's window some time after it began.
    qint64 debut = debutStable - m_fenetre / 4;
    if (nb > 0) {
        const float plusBas = *std::min_element(partiels.begin(), partiels.begin() + nb);
        const float seuil
                = recent->fondamentale
                  - std::min(PartielAvantLaNote, 0.75f * (recent->fondamentale - plusBas));
        for (int j = 0; j < nb; ++j) {
            if (partiels[size_t(j)] <= seuil) {
                debut = fins[size_t(j)] - m_fenetre / 4;
                break;
            }
        }
    }
    return std::max<qint64>(0, debut);
}

std::optional<DetecteurNotes::Partiels>
DetecteurNotes::MesurerPartiels(float hauteur, qint64 fin, bool seule, bool courte) const
{
    // A whole window tells a note from one a tone away; half of one follows a dip of a few
    // milliseconds. Both give the same level for the same steady partial.
    const double hertz = 440.0 * std::pow(2.0, (hauteur - 69.0) / 12.0);
    const std::vector<float> &ponderation = courte ? m_hannDemi : m_hann;
    const double gain = courte ? m_gainHannDemi : m_gainHann;
    const qint64 n = qint64(ponderation.size());
    const qint64 garde = qint64(m_passe.size());
    if (fin > m_s.echantillons || fin - n < std::max<qint64>(0, m_s.echantillons - garde))
        return std::nullopt;
    Partiels partiels;
    for (int k = 1; k <= (seule ? 1 : 8) && k * hertz < m_frequence * 0.45; ++k) {
        // Goertzel's recurrence: one partial's power, without a whole spectrum.
        const double coefficient = 2 * std::cos(2 * std::numbers::pi * k * hertz / m_frequence);
        double s1 = 0, s2 = 0;
        for (qint64 i = 0; i < n; ++i) {
            const double x = m_passe[size_t((fin - n + i) % garde)] * ponderation[size_t(i)];
            const double s0 = x + coefficient * s1 - s2;
            s2 = s1;
            s1 = s0;
        }
        const double puissance = (s1 * s1 + s2 * s2 - coefficient * s1 * s2) / gain;
        const float db = float(10 * std::log10(std::max(puissance, 1e-20)));
        if (k == 1)
            partiels.fondamentale = db;
        partiels.forte = std::max(partiels.forte, db);
    }
    return partiels;
}

void DetecteurNotes::Emettre(float hauteur, qint64 debut, const SurNote &surNote)
{
    NoteEntendue note;
    note.midi = int(std::lround(hauteur));
    note.ecartCents = (hauteur - float(note.midi)) * 100.f;
    note.entreDeuxNotes = std::abs(note.ecartCents) > m_reglages.toleranceCents;
    note.debut = InstantDe(debut);
    note.decision = InstantDe(m_s.echantillons);

    m_s.tenue = true;
    m_s.dejaEntendue = true;
    m_s.debutDerniere = debut;
    m_s.hauteurTenue = hauteur;
    m_s.creteTenue = -120.f;
    for (int i = 0; i < m_pasStables; ++i)
        m_s.creteTenue = std::max(m_s.creteTenue, Historique(m_s.nbPas - 1 - i).niveau);
    m_s.pasMuets = 0;
    m_s.candidat = false;
    if (surNote)
        surNote(note);
}

} // namespace Avant
