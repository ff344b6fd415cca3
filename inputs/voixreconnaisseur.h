#pragma once

#include "inputs/porteclic.h"
#include "inputs/voixanalyse.h"
#include "inputs/voixbruit.h"
#include "inputs/voixgabarits.h"
#include "inputs/voixmots.h"
#include "inputs/voixreglages.h"
#include "inputs/voixtraits.h"
#include "practice/reponse.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

// What was heard for one word.
struct DecisionVoix
{
    bool sur = false;        // false: not sure enough, the learner is asked to say it again
    int nom = -1;            // 0 (do) to 6 (si), or "dièse", "bémol": the nearest, even unsure
    int alteration = 0;      // a name with "dièse" or "bémol" said after it: +1 or −1
    Instant debut{};         // the word's first frame
    Instant fin{};           // the word's last frame's end
    Instant son{};           // where the sound it was heard in began, words before it included
    Instant decision{};      // when the word was settled: the end of the last frame heard then
    float distance = 0;      // per frame, to the nearest take
    float ecart = 0;         // (second name's distance - best) / best
    int second = -1;         // that second name
    float exigence = 1;      // how many times the usual share `ecart` had to reach
    float exigenceSeule = 1; // that, were the learner's pace not heard
    bool dansLEcho = false;  // heard in the echo of the last word, far softer than it
    float sousLeDernier = 0; // dB under the last word answered, at their loudest
};

// Hears names in a stream of 16 kHz samples, against the learner's takes: MFCC frames (in a
// room, cleared of its late echo), word ends from band energy over a tracked noise floor and
// over the echo that the room's decay foresees, and one dynamic time warping over every take and
// a silence at once, frame by frame, so that names said without a pause are told apart and each
// one is answered once its name is settled. Allocates nothing after its
// construction. Not thread-safe: one thread writes and hears the answers.
class ReconnaisseurVoix
{
public:
    using Sortie = std::function<void(const DecisionVoix &)>;

    explicit ReconnaisseurVoix(GabaritsVoix gabarits, const ReglagesVoix &reglages = {});
    ~ReconnaisseurVoix();
    ReconnaisseurVoix(const ReconnaisseurVoix &) = delete;
    ReconnaisseurVoix &operator=(const ReconnaisseurVoix &) = delete;

    void setSortie(Sortie sortie) { m_sortie = std::move(sortie); }
    void setPorteClic(PorteClic porte) { m_porte = std::move(porte); }

    // `instant`: when the first of the samples was heard.
    void Ecrire(const float *echantillons, int nb, Instant instant);
    // Settles what the stream holds so far, as at its end.
    void Terminer();
    // Forgets the stream (the takes and the room's noise stay).
    void Reinitialiser();

    // With it, a name answered surely and then found right (Affiner) refines the learner's
    // takes: its word replaces the take of that name that it matched least well. Affiner
    // allocates; off, nothing changes.
    void setAdaptation(bool adapter) { m_adaptation = adapter; }
    // The name `nom` answered from the word that began at `debut` was right. False when that
    // word is not among the last ones answered surely, or has left the memory.
    bool Affiner(int nom, Instant debut);
    const GabaritsVoix &Gabarits() const { return m_gabarits; }

    // Whether every name has a take: without, nothing is heard.
    bool Pret() const { return m_pret; }
    // While a word is being heard: when its sound began. What is said then may still be
    // answered; none between words.
    std::optional<Instant> MotCommence() const;
    // The end of the last frame heard.
    Instant Entendu() const { return m_dernierInstant; }
    qint64 TramesEntendues() const { return m_memoire.Prochain(); }
    qint64 TramesIgnorees() const { return m_ignorees; }

private:
    struct Fin;
    struct Noeud
    {
        qint64 trame = -1;
        bool silence = false;
        bool operator==(const Noeud &) const = default;
    };

    void TraiterFenetre();
    void Demarrer(qint64 premier);
    void Avancer(qint64 rang);
    void Accorder();
    void AccorderNom();
    // The earliest word after the frontier on the way to `n`; trame -1 when there is none.
    Noeud PremierMot(Noeud n) const;
    void Clore();
    void Emettre(Noeud jusque);
    // `apresLeDernier`: the first frame after the last word answered.
    void Decider(int gabarit, qint64 debut, qint64 fin, qint64 apresLeDernier);
    float Rescorer(const GabaritVoix &g, qint64 debut, qint64 fin);
    // How much more than usual the best name must stand out, for a voice unlike the takes.
    float Exigence(int nom, qint64 longueur, qint64 debut, qint64 fin, float rythme) const;
    // The log of a word's length over the mean of that name's takes: below 0, said faster.
    float Vitesse(int nom, qint64 longueur) const;
    // The speed of the sure names said just before a word that begins at `debut` (as Vitesse);
    // 0 when none was.
    float Rythme(qint64 debut) const;
    // dB: the loudest frame as heard, echo and all.
    float Crete(qint64 debut, qint64 fin) const;
    // Whether a word of that loudness, starting there, lies in the echo of the last one.
    bool DansLEcho(qint64 debut, float crete) const;
    // Whether a word starting there begins while the last one's echo is above the noise.
    bool DansLaQueue(qint64 debut) const;
    void Compenser();
    bool AppliquerAffinage(int nom, Instant debut);
    // Whether frame `rang` is no louder than `marge` dB over the room's echo of what was heard
    // before it.
    bool Echo(qint64 rang, float marge) const;
    void MesurerEcho(qint64 rang);

    Noeud NoeudDeFin(qint64 trame) const;
    Noeud Precedent(Noeud n) const;
    Noeud Commun(Noeud a, Noeud b) const;

    ReglagesVoix m_reglages;
    GabaritsVoix m_gabarits;
    bool m_pret = false;
    Sortie m_sortie;
    PorteClic m_porte;
    AnalyseVoix m_analyse;

    // Samples waiting for their frame, pre-emphasised.
    std::array<float, Voix::Fenetre> m_tampon{};
    int m_remplis = 0;
    float m_precedent = 0;
    Instant m_instantTampon{}; // when m_tampon[0] was heard
    TrameVoix m_trame{};
    // The last frames' spectra as heard, echo and all: the echo to come is foreseen from them.
    std::array<SpectreVoix, Voix::RetardEcho + 1> m_spectresBruts{};

    // The frames heard lately (the gated ones at the stream's start are not counted).
    MemoireTrames m_memoire;
    qint64 m_ignorees = 0;
    Instant m_dernierInstant{};

    PlancherVoix m_plancher;
    // The room's noise, for the silence and for the takes as heard here.
    BruitSalle m_bruit{m_analyse};
    float m_bruitCompense = -1000; // dB of the noise the takes were last heard through
    float m_bruitBande = -1000;    // dB of the noise in band, in a room that echoes
    float m_niveauParole = 0;      // dB: the learner's words lately
    float m_creteDernier = -1000;  // dB: the last word answered, at its loudest
    qint64 m_finDernier = -1;      // and its last frame
    int m_nomDernier = -1;         // and its name
    // The speed of the last sure names, and their last frames.
    struct Allure
    {
        qint64 fin = -1;
        float vitesse = 0;
    };
    std::array<Allure, 3> m_allures{};
    int m_prochaineAllure = 0;
    float m_niveauCompense = 0;
    TraitsVoix m_traitsSilence{};

    ReperageMots m_mots{m_reglages};
    qint64 m_sonDuMot = -1; // the first loud frame of the word being heard
    // The last words answered surely, while adaptation is on.
    struct MotSur
    {
        Instant debut{};
        qint64 premier = -1;
        qint64 dernier = -1;
        int nom = -1;
    };
    bool m_adaptation = false;
    std::array<MotSur, 8> m_motsSurs{};
    int m_prochainMotSur = 0;
    std::pair<int, Instant> m_affinage{-1, Instant{}}; // asked while a word was heard
    // The room's echo: its decay, from the takes then from the words heard here.
    float m_decroissance = Voix::DecroissanceSeche;
    qint64 m_finQueue = -1; // where the last word fell 12 dB, while its echo is measured
    std::array<float, 5> m_mesuresEcho{}; // the decay after the last words, the takes' at first
    int m_prochaineMesure = 0;

    // The warping over every take: one score and start per frame of each take.
    std::vector<int> m_decalages; // first state of each take
    std::vector<float> m_scores;
    std::vector<qint64> m_debuts;
    float m_scoreSilence = 0;
    qint64 m_debutSilence = 0;
    float m_finMot = 0;      // best word end at the last frame
    float m_finTout = 0;     // best end, silence included
    qint64 m_rangDp = 0;     // next frame for the warping
    qint64 m_frontiere = -1; // every hypothesis agrees up to this frame
    qint64 m_finEmise = -1;  // the last frame of the last word answered
    qint64 m_debutEmis = -1; // and its first
    std::unique_ptr<Fin[]> m_finsMot;
    std::unique_ptr<Fin[]> m_finsTout;
    std::vector<Noeud> m_chaine;

    // Rescoring one take over one word.
    std::vector<float> m_scoresRescore;
    std::vector<qint64> m_debutsRescore;
};
