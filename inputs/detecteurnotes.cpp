#include "inputs/detecteurnotes.h"

#include <algorithm>
#include <cmath>

namespace {

// Below this confidence of YIN there is no pitch: noise, a breath, a chord.
constexpr float ConfianceMin = 0.7f;
// The pitches that instruments and voices play: from below the lowest sung notes to above the
// highest note of a piano.
constexpr float HertzMin = 30.f;
constexpr float HertzMax = 4500.f;
// Quieter than this is silence, whatever the background.
constexpr float NiveauMin = -70.f;
// A hop may carry a note when it is this much louder than the background.
constexpr float MargeAuDessusDuFond = 7.f;
// How fast the background's level may rise, per hop without pitch; it falls at once.
constexpr float MonteeDuFond = 0.3f;
// An attack whose pitch never holds is forgotten after this long.
constexpr double AgeMaxCandidat = 0.2;
// An attack: the level jumps this much above the quietest of the three hops before.
constexpr float SautAttaque = 9.f;
// YIN's period may be that many of the note's, whose other partials are then this much weaker
// than those at its multiples.
constexpr int MultipleMax = 4;
constexpr float PartielsAbsents = 18.f;
// Windows of past samples kept, for the partials before an attack.
constexpr int FenetresGardees = 6;
// YIN, fed newest sample first, weighs mostly the newest part of its window: a click older
// than this share of the window no longer sways the pitch.
constexpr double PartUtileDeFenetre = 0.5;
// Hops of stability at most.
constexpr int StabiliteMax = 64;
// How far the reference may drift with the player, in semitones.
constexpr float DeriveMax = 0.08f;

// The power of two nearest to `valeur`.
int PuissanceDeDeux(double valeur)
{
    int p = 1;
    while (p * 2 <= valeur * 1.42)
        p *= 2;
    return p;
}

// About 5 ms per hop at 48 kHz: the hop sets how soon a note is known.
int PasDe(int frequence)
{
    return PuissanceDeDeux(std::clamp(frequence, 8000, 384000) * 0.0053);
}

float MidiDeHertz(double hertz)
{
    return float(69.0 + 12.0 * std::log2(hertz / 440.0));
}

} // namespace

ReglagesDetecteur ReglagesDuMode(ModeMicro mode)
{
    ReglagesDetecteur reglages;
    if (mode == ModeMicro::voix) {
        reglages.stabilite = 0.06f;
        reglages.dispersionCents = 60.f;
    }
    return reglages;
}

ReglagesDetecteur ReglagesDe(const Extras &extras)
{
    ReglagesDetecteur reglages = ReglagesDuMode(extras.MicroMode);
    reglages.toleranceCents = ToleranceCents(extras.Justesse);
    reglages.diapason = std::clamp(extras.DiapasonLa, Extras::DiapasonMin, Extras::DiapasonMax);
    return reglages;
}

NoteProche NoteLaPlusProche(double hertz)
{
    if (!(hertz > 0) || !std::isfinite(hertz))
        return {};
    const double midi = MidiDeHertz(hertz);
    const double proche = std::round(midi);
    return {int(proche), float((midi - proche) * 100.0)};
}

float DecalageDuDiapason(double diapason)
{
    return float(12.0 * std::log2(std::clamp(diapason, 400.0, 480.0) / 440.0));
}

NoteEntendue NoteDeLaHauteur(float hauteur, float decalage, float toleranceCents)
{
    NoteEntendue note;
    const float corrigee = hauteur - decalage;
    note.midi = int(std::lround(corrigee));
    note.ecartCents = (corrigee - float(note.midi)) * 100.f;
    note.entreDeuxNotes = std::abs(note.ecartCents) > toleranceCents;
    return note;
}

NoteEntendue NoteDeLaFrequence(double hertz, const ReglagesDetecteur &reglages)
{
    return NoteDeLaHauteur(
            MidiDeHertz(hertz), DecalageDuDiapason(reglages.diapason), reglages.toleranceCents);
}

DetecteurNotes::DetecteurNotes(int frequence, ModeMicro mode)
    : DetecteurNotes(frequence, ReglagesDuMode(mode))
{}

// A window of 8 hops, 43 ms at 48 kHz, holds two periods of the lowest sung notes (Mi2, 82 Hz).
DetecteurNotes::DetecteurNotes(int frequence, const ReglagesDetecteur &reglages)
    : m_frequence(std::clamp(frequence, 8000, 384000))
    , m_reglages(reglages)
    , m_pas(PasDe(frequence))
    , m_fenetre(m_pas * 8)
    , m_pasStables(std::clamp(
              int(std::ceil(m_reglages.stabilite * m_frequence / m_pas)), 2, StabiliteMax))
    , m_decalageDiapason(DecalageDuDiapason(m_reglages.diapason))
    , m_aubio(m_frequence, m_pas, m_fenetre, SuiviAttaque::ReattaqueMin, NiveauMin)
    , m_partiels(m_frequence, m_fenetre, FenetresGardees)
    , m_decision(
              {m_frequence, m_pas, m_fenetre, m_pasStables}, m_reglages, m_s.historique, m_partiels)
{}

void DetecteurNotes::setPorteClic(PorteClic porte, std::chrono::milliseconds traine)
{
    m_porte = std::move(porte);
    m_traine = qint64(std::llround(std::chrono::duration<double>(traine).count() * m_frequence));
}

void DetecteurNotes::Reinitialiser()
{
    m_aubio.Reinitialiser();
    m_s = Suivi(m_frequence, m_pas);
    m_partiels.Oublier();
}

Instant DetecteurNotes::InstantDe(qint64 echantillon) const
{
    const double secondes = double(echantillon - m_s.echantillonRepere) / m_frequence;
    return m_s.instantRepere
           + std::chrono::duration_cast<Horloge::duration>(std::chrono::duration<double>(secondes));
}

qint64 DetecteurNotes::UtileDeFenetre() const
{
    return qint64(m_fenetre * PartUtileDeFenetre);
}

float DetecteurNotes::PorteDeNiveau() const
{
    return std::max(NiveauMin, m_s.fond + MargeAuDessusDuFond);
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
    float *pas = m_aubio.Pas();
    for (qsizetype i = 0; i < n; ++i) {
        const float x
                = std::isfinite(echantillons[i]) ? std::clamp(echantillons[i], -1.f, 1.f) : 0.f;
        const int dansLePas = int(m_s.echantillons % m_pas);
        pas[dansLePas] = x;
        m_partiels.Garder(m_s.echantillons, x);
        ++m_s.echantillons;
        if (dansLePas == m_pas - 1)
            AnalyserPas(surNote);
    }
}

MesurePas DetecteurNotes::MesurerPas()
{
    const float *donnees = m_aubio.Pas();
    double energie = 0;
    for (int i = 0; i < m_pas; ++i)
        energie += double(donnees[i]) * donnees[i];

    MesurePas mesure;
    mesure.fin = m_s.echantillons;
    mesure.niveau = float(10.0 * std::log10(energie / m_pas + 1e-12));
    mesure.attaque = m_aubio.Attaque();

    float *fenetre = m_aubio.Fenetre();
    // Before the stream's first sample, silence: a negative count has no place in the ring.
    for (int i = 0; i < m_fenetre; ++i) {
        const qint64 echantillon = mesure.fin - 1 - i;
        fenetre[i] = echantillon >= 0 ? m_partiels.Echantillon(echantillon) : 0.f;
    }
    const DetecteursAubio::Hauteur yin = m_aubio.MesurerHauteur();
    if (yin.hertz >= HertzMin && yin.hertz <= HertzMax && yin.confiance >= ConfianceMin) {
        // YIN may take two, three or four periods for one (a plucked string's or a flute's
        // high note, an attack): the note it heard has no partial but at the multiples.
        const int k = m_partiels.Multiple(
                yin.hertz, mesure.fin, mesure.fin, MultipleMax, PartielsAbsents);
        mesure.hauteur = MidiDeHertz(yin.hertz * k);
    }

    // The clicks of the program's own metronome: their instants are known.
    if (m_porte) {
        mesure.masque = m_porte(InstantDe(mesure.fin - UtileDeFenetre() - m_traine),
                                InstantDe(mesure.fin));
    }
    mesure.masque = mesure.masque || mesure.fin <= m_s.salve.FinMasque();
    return mesure;
}

void DetecteurNotes::AnalyserPas(const SurNote &surNote)
{
    HistoriqueDesPas &historique = m_s.historique;
    const qint64 pas = historique.Ajouter(MesurerPas());
    if (!m_porte) {
        // A click: forget its attack.
        const std::optional<qint64> clic
                = m_s.salve.Suivre(historique, pas, UtileDeFenetre() + m_traine);
        if (clic && m_s.attaque.ouverte && m_s.attaque.debut >= *clic - m_pas)
            m_s.attaque.ouverte = false;
    }
    const MesurePas &m = historique[pas]; // masked by now if it was a burst

    const float porteNiveau = PorteDeNiveau();
    // The background rises only between notes: within a legato line, the hops without pitch
    // (transitions, clicks) are the notes' own.
    if (!m.masque && m.hauteur <= 0 && (m.niveau < m_s.fond || !m_s.tenue.tenue)) {
        m_s.fond = m.niveau < m_s.fond ? m.niveau : std::min(m.niveau, m_s.fond + MonteeDuFond);
    }

    if (m_s.tenue.tenue && !m.masque)
        m_s.tenue.Suivre(m, porteNiveau);

    ChercherAttaques(pas, porteNiveau);

    // While a jump of level may still prove a click, nothing is decided.
    if (m_s.salve.EnCours())
        return;
    const DecisionNote::Decision decision
            = m_decision.Decider(m_s.echantillons, porteNiveau, Decalage(), m_s.attaque, m_s.tenue);
    if (decision.genre == DecisionNote::Decision::Genre::note)
        Emettre(decision.hauteur, decision.debut, surNote);
    else if (decision.genre == DecisionNote::Decision::Genre::attaqueOubliee)
        m_s.attaque.ouverte = false;
}

void DetecteurNotes::ChercherAttaques(qint64 pas, float porteNiveau)
{
    HistoriqueDesPas &historique = m_s.historique;
    const MesurePas &m = historique[pas];

    // A click just stopped masking: a note may have begun under it.
    if (historique[pas - 1].masque && !m.masque) {
        qint64 premier = pas - 1;
        while (premier > historique.Nb() - HistoriqueDesPas::Taille + 1
               && historique[premier - 1].masque)
            --premier;
        OuvrirAttaque(historique[premier].fin - m_pas, true);
    }

    // An attack that the onset detector missed, in noise: the level jumps out of a dip.
    const float creux = std::min(
            {historique[pas - 1].niveau, historique[pas - 2].niveau, historique[pas - 3].niveau});
    if (!m.attaque && !m.masque && pas >= 3 && m.niveau >= creux + SautAttaque
        && m.niveau >= porteNiveau) {
        OuvrirAttaque(m.fin - m_pas, false);
    }

    if (m.attaque && !m.masque) {
        const qint64 position = std::min<qint64>(m_aubio.DerniereAttaque(), m.fin);
        const bool sousUnClic
                = m_porte && m_porte(InstantDe(position - m_traine), InstantDe(position + m_pas));
        if (!sousUnClic)
            OuvrirAttaque(position, false);
    }

    // A sound that rose too softly for the onset detector: it began where its level rose.
    if (!m_s.tenue.tenue && !m_s.attaque.ouverte && !m.masque && m.hauteur > 0
        && m.niveau >= porteNiveau) {
        qint64 premier = pas;
        while (premier > pas - 20 && premier > 0) {
            const MesurePas &avant = historique[premier - 1];
            if (avant.masque || avant.niveau < porteNiveau)
                break;
            --premier;
        }
        OuvrirAttaque(historique[premier].fin - m_pas, false);
    }

    if (m_s.attaque.ouverte
        && double(m.fin - m_s.attaque.debut) / m_frequence
                   > AgeMaxCandidat + m_reglages.stabilite) {
        m_s.attaque.ouverte = false;
    }
}

void DetecteurNotes::OuvrirAttaque(qint64 debut, bool apresClic)
{
    const qint64 proche = qint64(SuiviAttaque::ReattaqueMin * m_frequence);
    SuiviAttaque &a = m_s.attaque;
    // The onset detector may hear an attack after its note was given.
    if (!apresClic && m_s.tenue.dejaEntendue && std::abs(debut - m_s.tenue.debut) < proche)
        return;
    // The same attack heard twice, or heard by the onset detector after its pitch, or at the
    // end of the click it began under: it began at the earlier of the two.
    if (a.ouverte && !apresClic && std::abs(debut - a.repere) < proche && debut >= a.debut)
        return;
    a.ouverte = true;
    a.debut = debut;
    // A note heard once a click stops began under the click, where the mask began; what
    // comes just after the mask is still its attack.
    a.repere = apresClic ? m_s.historique[m_s.historique.Nb() - 1].fin : debut;
    a.niveauAvant = m_s.historique.NiveauMinAvant(debut, 3);
}

void DetecteurNotes::Emettre(float hauteur, qint64 debut, const SurNote &surNote)
{
    NoteEntendue note = NoteDeLaHauteur(hauteur, Decalage(), m_reglages.toleranceCents);
    if (m_reglages.suivreDerive) {
        // A twentieth of each note's deviation: slow enough that no single note sways it.
        m_s.derive
                = std::clamp(m_s.derive + 0.05f * note.ecartCents / 100.f, -DeriveMax, DeriveMax);
    }
    note.debut = InstantDe(debut);
    note.decision = InstantDe(m_s.echantillons);

    SuiviNoteTenue &t = m_s.tenue;
    t.tenue = true;
    t.dejaEntendue = true;
    t.debut = debut;
    t.decision = m_s.echantillons;
    t.hauteur = hauteur;
    t.crete = -120.f;
    for (int i = 0; i < m_pasStables; ++i)
        t.crete = std::max(t.crete, m_s.historique[m_s.historique.Nb() - 1 - i].niveau);
    t.pasMuets = 0;
    const std::optional<Partiels> partiel
            = m_partiels.Mesurer(hauteur, m_s.echantillons, m_s.echantillons, true);
    t.partielDonne = partiel ? partiel->fondamentale : -200.f;
    m_s.attaque.ouverte = false;
    if (surNote)
        surNote(note);
}
