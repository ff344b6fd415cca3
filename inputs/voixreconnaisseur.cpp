#include "inputs/voixreconnaisseur.h"

#include "inputs/voixdtw.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace {

using Dtw::Inatteignable;
using Dtw::Infini;

constexpr qint64 Memoire = MemoireTrames::Capacite;
// Frames near the floor count as the room's noise.
constexpr float BruitSousPlancher = 3.f;
// The echo to come is foreseen from the frames this far back (100 ms): a held vowel and an echo
// then differ by the room's decay over that while, 6 dB where the echo lasts a second.
constexpr qint64 RetardPrevision = 10;

constexpr Horloge::duration DureeEchantillons(qint64 nb)
{
    return std::chrono::nanoseconds(nb * 1'000'000'000 / Voix::Frequence);
}

} // namespace

// The best end of a word (or of a pause) at one frame, and where that word began.
struct ReconnaisseurVoix::Fin
{
    qint64 trame = -1;
    int gabarit = -1; // -1: a pause
    qint64 debut = 0;
};

ReconnaisseurVoix::ReconnaisseurVoix(GabaritsVoix gabarits, const ReglagesVoix &reglages)
    : m_reglages(reglages)
    , m_gabarits(std::move(gabarits))
    , m_finsMot(std::make_unique<Fin[]>(Memoire))
    , m_finsTout(std::make_unique<Fin[]>(Memoire))
{
    // The deltas weigh what the tuning says, live and in the takes alike.
    for (int d = Voix::NbCepstres; d < Voix::NbTraits; ++d)
        m_gabarits.echelle[d] *= m_reglages.poidsDeltas;
    int total = 0;
    int plusLong = 0;
    for (GabaritVoix &g : m_gabarits.gabarits) {
        m_decalages.push_back(total);
        total += g.longueur;
        plusLong = std::max(plusLong, g.longueur);
    }
    m_scores.assign(size_t(total), Infini);
    m_debuts.assign(size_t(total), 0);
    m_scoresRescore.assign(size_t(plusLong), Infini);
    m_debutsRescore.assign(size_t(plusLong), 0);
    m_chaine.reserve(Memoire + 1);
    m_pret = m_gabarits.Complets();
    m_niveauParole = m_gabarits.niveau;
    m_niveauCompense = m_niveauParole;
    m_decroissance = m_gabarits.decroissance;
    m_mesuresEcho.fill(m_decroissance);
    Compenser();
}

ReconnaisseurVoix::~ReconnaisseurVoix() = default;

void ReconnaisseurVoix::Reinitialiser()
{
    m_remplis = 0;
    m_precedent = 0;
    m_memoire.Oublier();
    m_finDernier = -1;
    m_nomDernier = -1;
    m_allures.fill({});
    m_mots.Arreter();
    m_plancher.Reinitialiser();
}

void ReconnaisseurVoix::Ecrire(const float *echantillons, int nb, Instant instant)
{
    if (!echantillons || nb <= 0)
        return;
    m_instantTampon = instant - DureeEchantillons(m_remplis);
    for (int i = 0; i < nb; ++i) {
        float x = echantillons[i];
        x = std::isfinite(x) ? std::clamp(x, -8.f, 8.f) : 0.f;
        m_tampon[m_remplis++] = x - Voix::Preaccentuation * m_precedent;
        m_precedent = x;
        if (m_remplis == Voix::Fenetre) {
            TraiterFenetre();
            std::copy(m_tampon.begin() + Voix::Pas, m_tampon.end(), m_tampon.begin());
            m_remplis -= Voix::Pas;
            m_instantTampon += DureeEchantillons(Voix::Pas);
        }
    }
}

void ReconnaisseurVoix::Terminer()
{
    if (m_mots.Actif())
        Clore();
}

void ReconnaisseurVoix::TraiterFenetre()
{
    const Instant debut = m_instantTampon;
    const Instant fin = debut + DureeEchantillons(Voix::Fenetre);
    const bool porte = m_porte && m_porte(debut, fin);
    if (porte && m_memoire.Prochain() == m_memoire.Premier()) {
        ++m_ignorees;
        return;
    }
    TrameEntendue &t = m_memoire.Ajouter();
    const qint64 rang = m_memoire.Prochain() - 1;
    m_dernierInstant = fin;
    if (porte) {
        // A click is not heard: the frame before it stands in for it, so that a word keeps
        // its length and the floor and the noise learn nothing from the click.
        ++m_ignorees;
        const TrameEntendue &avant = m_memoire.De(rang - 1);
        t.cepstre = avant.cepstre;
        t.spectre = avant.spectre;
        t.energie = avant.energie;
        t.energieBrute = avant.energieBrute;
        m_trame.energieBande = avant.energie;
        m_spectresBruts[size_t(rang % m_spectresBruts.size())]
                = m_spectresBruts[size_t((rang - 1) % m_spectresBruts.size())];
    } else {
        m_analyse.Analyser(m_tampon.data(), m_trame);
        m_spectresBruts[size_t(rang % m_spectresBruts.size())] = m_trame.spectre;
        t.energieBrute = m_trame.energieBande;
        if (m_decroissance < Voix::DecroissanceSeche && m_memoire.Valide(rang - Voix::RetardEcho)) {
            RetirerEcho(m_trame.spectre,
                        m_spectresBruts[size_t((rang - Voix::RetardEcho) % m_spectresBruts.size())],
                        m_bruit.Spectre(),
                        m_decroissance);
            m_trame.energieBande = AnalyseVoix::EnergieBande(m_trame.spectre);
            m_bruitBande = AnalyseVoix::EnergieBande(m_bruit.Spectre());
            m_analyse.Cepstre(m_trame.spectre, m_trame.cepstre);
        }
        t.cepstre = m_trame.cepstre;
        t.spectre = m_trame.spectre;
        t.energie = m_trame.energieBande;
        m_plancher.Suivre(m_trame.energieBande, m_memoire.Prochain() - m_memoire.Premier() > 2);
        if (!m_mots.Actif() && m_trame.energieBande < m_plancher.Valeur() + BruitSousPlancher) {
            m_bruit.Suivre(m_trame);
        }
    }
    t.rang = rang;
    t.debut = debut;
    t.emergence = t.energie - m_plancher.Valeur();
    // The deltas need two frames on either side: the warping runs two frames behind.
    if (rang - 2 >= m_memoire.Premier())
        m_memoire.CalculerTraits(rang - 2, m_gabarits.echelle);

    const float energie = m_trame.energieBande;
    if (!m_mots.Actif()) {
        MesurerEcho(rang);
        // The echo of the last word is no new word: a word starts where the sound rises above
        // what the room foresaw.
        if (m_mots.Guetter(Echo(rang, m_reglages.margeEcho) ? -1000.f : energie,
                           m_plancher.Valeur())
            && m_pret) {
            m_sonDuMot = rang - m_reglages.tramesDebut + 1;
            Demarrer(rang - m_reglages.tramesDebut + 1 - m_reglages.tramesAvant);
        } else if (m_bruit.Connu())
            Compenser();
    }
    if (!m_mots.Actif())
        return;
    m_mots.Suivre(energie, m_plancher.Valeur(), Echo(rang, m_reglages.margeEcho));
    while (m_mots.Actif() && m_rangDp <= rang - 2) {
        Avancer(m_rangDp++);
        Accorder();
    }
    if (m_mots.Fini(m_scoreSilence <= m_reglages.penaliteMot))
        Clore();
}

std::optional<Instant> ReconnaisseurVoix::MotCommence() const
{
    if (!m_mots.Actif())
        return std::nullopt;
    return m_memoire.Valide(m_sonDuMot) ? m_memoire.De(m_sonDuMot).debut : m_dernierInstant;
}

void ReconnaisseurVoix::Compenser()
{
    // The takes are heard again through the room's noise only when it changed: that costs a
    // few milliseconds, between words.
    const float bruit = AnalyseVoix::EnergieBande(m_bruit.Spectre());
    if (std::abs(bruit - m_bruitCompense) < 1.5f
        && std::abs(m_niveauParole - m_niveauCompense) < 1.5f) {
        return;
    }
    m_bruitCompense = bruit;
    m_niveauCompense = m_niveauParole;
    // A learner who speaks louder than in the takes hears the same noise as quieter.
    const float gain = std::pow(10.f, (m_gabarits.niveau - m_niveauParole) / 10);
    CompenserGabarits(m_gabarits, m_analyse, m_bruit.Spectre(), gain);
    for (int c = 0; c < Voix::NbCepstres; ++c) {
        m_traitsSilence[c] = m_bruit.Cepstre()[c] * m_gabarits.echelle[c];
        m_traitsSilence[Voix::NbCepstres + c] = 0;
    }
}

void ReconnaisseurVoix::Demarrer(qint64 premier)
{
    const qint64 dernierPret = m_memoire.Prochain() - 3; // the last frame with its deltas
    premier = std::max({premier, m_memoire.Premier(), m_rangDp, dernierPret - Memoire / 4});
    std::fill(m_scores.begin(), m_scores.end(), Infini);
    m_scoreSilence = 0;
    m_debutSilence = premier;
    m_finMot = Infini;
    m_finTout = 0;
    m_rangDp = premier;
    m_frontiere = premier - 1;
    m_finQueue = -1;
    m_mots.Commencer();
}

void ReconnaisseurVoix::Avancer(qint64 rang)
{
    const TraitsVoix &x = m_memoire.De(rang).traits;
    const Dtw::Penalites penalites{m_reglages.penaliteRester, m_reglages.penaliteSaut};
    // A word may start after the best end, the pause's or a word's.
    const float entree = m_finTout + m_reglages.penaliteMot;
    const float finMot = m_finMot;
    float meilleur = Infini;
    float meilleurMot = Infini;
    int gabaritMot = -1;
    qint64 debutMot = 0;
    for (size_t k = 0; k < m_gabarits.gabarits.size(); ++k) {
        const GabaritVoix &g = m_gabarits.gabarits[k];
        float *d = m_scores.data() + m_decalages[k];
        qint64 *deb = m_debuts.data() + m_decalages[k];
        meilleur = std::min(meilleur,
                            Dtw::Pas(g.traits, g.longueur, d, deb, x, penalites, entree, rang));
        const int dernier = g.longueur - 1;
        if (d[dernier] < meilleurMot) {
            meilleurMot = d[dernier];
            gabaritMot = int(k);
            debutMot = deb[dernier];
        }
    }
    float b = m_scoreSilence;
    if (finMot + m_reglages.penaliteSilence < b) {
        b = finMot + m_reglages.penaliteSilence;
        m_debutSilence = rang;
    }
    // The silence knows the room's spectrum but not its level: a loud frame is no pause,
    // however unlike every take it sounds; unless it is the echo of the word before.
    const TrameEntendue &trame = m_memoire.De(rang);
    const float forte = std::max(0.f, trame.emergence - m_reglages.seuilDebut);
    float cout = Dtw::Distance(x, m_traitsSilence) + m_reglages.poidsForte * forte;
    if (Echo(rang, m_reglages.margeEcho))
        cout = std::min(cout, m_reglages.coutEcho);
    m_scoreSilence = b >= Inatteignable ? Infini : b + cout;
    meilleur = std::min(meilleur, m_scoreSilence);

    Fin &fm = m_finsMot[rang % Memoire];
    fm = Fin{rang, gabaritMot, debutMot};
    Fin &ft = m_finsTout[rang % Memoire];
    ft = m_scoreSilence <= meilleurMot ? Fin{rang, -1, m_debutSilence} : fm;

    // Scores are kept relative to the best, so that an endless stream never overflows them.
    const float faisceau = m_reglages.faisceau;
    for (float &s : m_scores) {
        s = s - meilleur > faisceau ? Infini : s - meilleur;
    }
    m_scoreSilence = m_scoreSilence - meilleur > faisceau ? Infini : m_scoreSilence - meilleur;
    m_finMot = meilleurMot >= Inatteignable ? Infini : meilleurMot - meilleur;
    m_finTout = std::min(m_finMot, m_scoreSilence);
}

ReconnaisseurVoix::Noeud ReconnaisseurVoix::NoeudDeFin(qint64 trame) const
{
    if (trame <= m_frontiere)
        return {m_frontiere, false};
    const Fin &f = m_finsTout[trame % Memoire];
    if (f.trame != trame)
        return {m_frontiere, false};
    return {trame, f.gabarit < 0};
}

ReconnaisseurVoix::Noeud ReconnaisseurVoix::Precedent(Noeud n) const
{
    if (n.trame <= m_frontiere)
        return {m_frontiere, false};
    if (n.silence) {
        const Fin &f = m_finsTout[n.trame % Memoire];
        if (f.trame != n.trame || f.debut > n.trame)
            return {m_frontiere, false};
        // A pause follows the best word end.
        const qint64 avant = f.debut - 1;
        return avant <= m_frontiere ? Noeud{m_frontiere, false} : Noeud{avant, false};
    }
    const Fin &f = m_finsMot[n.trame % Memoire];
    if (f.trame != n.trame || f.debut > n.trame)
        return {m_frontiere, false};
    // A word follows the best end, pause or word.
    return NoeudDeFin(f.debut - 1);
}

ReconnaisseurVoix::Noeud ReconnaisseurVoix::Commun(Noeud a, Noeud b) const
{
    while (!(a == b)) {
        if (a.trame <= m_frontiere && b.trame <= m_frontiere)
            return {m_frontiere, false};
        if (a.trame > b.trame) {
            a = Precedent(a);
        } else if (b.trame > a.trame) {
            b = Precedent(b);
        } else {
            a = Precedent(a);
            b = Precedent(b);
        }
    }
    return a;
}

void ReconnaisseurVoix::Accorder()
{
    // What every hypothesis near the best agrees on is settled: the words before the most
    // recent end that they all share.
    const float accord = m_reglages.faisceauAccord;
    Noeud commun;
    bool premier = true;
    qint64 debutPrecedent = -2;
    const auto joindre = [&](Noeud n) {
        commun = premier ? n : Commun(commun, n);
        premier = false;
        return commun.trame > m_frontiere;
    };
    bool partage = true;
    for (size_t s = 0; s < m_scores.size() && partage; ++s) {
        if (m_scores[s] > accord || m_debuts[s] == debutPrecedent)
            continue;
        debutPrecedent = m_debuts[s];
        partage = joindre(NoeudDeFin(m_debuts[s] - 1));
    }
    if (partage && m_scoreSilence <= accord) {
        const qint64 avant = m_debutSilence - 1;
        partage = joindre(avant <= m_frontiere ? Noeud{m_frontiere, false} : Noeud{avant, false});
    }
    if (partage && !premier && commun.trame > m_frontiere)
        Emettre(commun);
    else
        AccorderNom();
    // Hypotheses that never agree would outlive the memory: settle on the best one.
    if (m_rangDp - 1 - m_frontiere > Memoire / 2)
        Clore();
}

ReconnaisseurVoix::Noeud ReconnaisseurVoix::PremierMot(Noeud n) const
{
    Noeud mot{-1, false};
    for (; n.trame > m_frontiere; n = Precedent(n)) {
        if (!n.silence)
            mot = n;
    }
    return mot;
}

void ReconnaisseurVoix::AccorderNom()
{
    // Names said without a pause: the hypotheses near the best seldom share the very frame where
    // one name gives way to the next, and would settle it only with the next. The first name
    // is settled as soon as they all hear that name first, and none ends it before the best
    // one does by more than `rayon` frames, where the next name would begin inside it.
    const float accord = m_reglages.faisceauAccord;
    Noeud meilleur{-1, false};
    float scoreMeilleur = Infini;
    int nom = -1;
    qint64 finMin = std::numeric_limits<qint64>::max();
    qint64 debutPrecedent = -2;
    const auto nomDe = [&](Noeud mot) {
        const Fin &f = m_finsMot[mot.trame % Memoire];
        return f.trame == mot.trame && f.gabarit >= 0 ? m_gabarits.gabarits[size_t(f.gabarit)].nom
                                                      : -1;
    };
    // Each hypothesis's first name, or the one it is still saying; false when they differ.
    const auto entendre = [&](int nomHypothese, qint64 fin) {
        if (nomHypothese < 0 || (nom >= 0 && nomHypothese != nom))
            return false;
        nom = nomHypothese;
        finMin = std::min(finMin, fin);
        return true;
    };
    for (size_t k = 0; k < m_gabarits.gabarits.size(); ++k) {
        const int longueur = m_gabarits.gabarits[k].longueur;
        debutPrecedent = -2;
        for (int j = 0; j < longueur; ++j) {
            const size_t s = size_t(m_decalages[k] + j);
            if (m_scores[s] > accord)
                continue;
            if (m_debuts[s] == debutPrecedent && m_scores[s] >= scoreMeilleur)
                continue;
            debutPrecedent = m_debuts[s];
            const Noeud mot = PremierMot(NoeudDeFin(m_debuts[s] - 1));
            const bool ok = mot.trame < 0 ? entendre(m_gabarits.gabarits[k].nom, m_rangDp)
                                          : entendre(nomDe(mot), mot.trame);
            if (!ok)
                return;
            if (m_scores[s] < scoreMeilleur) {
                scoreMeilleur = m_scores[s];
                meilleur = mot;
            }
        }
    }
    if (m_scoreSilence <= accord) {
        const qint64 avant = m_debutSilence - 1;
        const Noeud mot = avant <= m_frontiere ? Noeud{-1, false} : PremierMot({avant, false});
        if (mot.trame < 0 || !entendre(nomDe(mot), mot.trame))
            return;
        if (m_scoreSilence < scoreMeilleur) {
            scoreMeilleur = m_scoreSilence;
            meilleur = mot;
        }
    }
    if (nom < 0 || meilleur.trame < 0 || finMin < meilleur.trame - m_reglages.rayon)
        return;
    Emettre(meilleur);
}

void ReconnaisseurVoix::Clore()
{
    const qint64 dernier = m_rangDp - 1;
    if (dernier > m_frontiere && std::min(m_finMot, m_scoreSilence) < Inatteignable)
        Emettre({dernier, m_scoreSilence <= m_finMot});
    m_mots.Arreter();
    m_frontiere = dernier;
    // The echo of the last word tells the room's decay, once it has died away: from where its
    // sound fell well under its loudest, as in the takes, since a word heard in a room that
    // seems dry may hold its own echo.
    m_finQueue = -1;
    if (m_memoire.Valide(m_debutEmis) && m_memoire.Valide(m_finEmise)) {
        float crete = -1000;
        for (qint64 t = m_debutEmis; t <= m_finEmise; ++t)
            crete = std::max(crete, m_memoire.De(t).energieBrute);
        m_finQueue = m_finEmise;
        while (m_finQueue > m_debutEmis
               && m_memoire.De(m_finQueue).energieBrute < crete - Voix::ChuteDebutEcho) {
            --m_finQueue;
        }
    }
    if (m_affinage.first >= 0) {
        const auto [nom, debut] = std::exchange(m_affinage, {-1, Instant{}});
        AppliquerAffinage(nom, debut);
    }
}

bool ReconnaisseurVoix::Echo(qint64 rang, float marge) const
{
    // Only in a room that echoes: a frame no louder than the echo that the room foresees from
    // what was heard a while before it. A word said into the echo of the one before rises above
    // that, however soft it is beside the echo; a held vowel stays above it too, since the
    // room's decay over that while is more than the margin.
    if (m_decroissance >= Voix::DecroissanceSeche || !m_memoire.Valide(rang - RetardPrevision - 1))
        return false;
    float avant = -1000;
    for (qint64 t = rang - RetardPrevision - 1; t <= rang - RetardPrevision + 1; ++t)
        avant = std::max(avant, m_memoire.De(t).energieBrute);
    const float bruit = std::pow(10.f, m_bruitBande / 10);
    const float prevu = std::pow(10.f, (avant - m_decroissance * RetardPrevision) / 10)
                                * (1 - std::min(1.f, bruit / std::pow(10.f, avant / 10)))
                        + bruit;
    return m_memoire.De(rang).energieBrute <= 10 * std::log10(prevu) + marge;
}

void ReconnaisseurVoix::MesurerEcho(qint64 rang)
{
    // The echo after the last word tells how the room decays now: once it has died away, or
    // after 40 frames, its slope counts for a fifth.
    if (m_finQueue < 0 || !m_memoire.Valide(m_finQueue + 1))
        return;
    // The first frames after the word's end are its own sound fading, which falls faster than
    // the room: the echo to foresee is the one that follows.
    const qint64 debut = m_finQueue + 1 + Voix::RetardEcho;
    const bool mort = m_memoire.De(rang).energieBrute < m_plancher.Valeur() + 6;
    if (!mort && rang - debut < 40)
        return;
    std::array<float, 40> energies{};
    int nb = 0;
    for (qint64 t = debut; t <= rang && nb < int(energies.size()); ++t)
        energies[size_t(nb++)] = m_memoire.De(t).energieBrute;
    const float mesure = DecroissanceApres(energies.data(), nb, m_plancher.Valeur());
    // Over the last few words, the second slowest: a word's own fading can only make its echo
    // seem to fall faster than the room, and one word heard as dry is no dry room.
    m_mesuresEcho[size_t(m_prochaineMesure)] = mesure > 0 ? mesure : Voix::DecroissanceSeche;
    m_prochaineMesure = (m_prochaineMesure + 1) % int(m_mesuresEcho.size());
    std::array<float, 5> triees = m_mesuresEcho;
    std::nth_element(triees.begin(), triees.begin() + 1, triees.end());
    m_decroissance = triees[1];
    m_finQueue = -1;
}

void ReconnaisseurVoix::Emettre(Noeud jusque)
{
    m_chaine.clear();
    for (Noeud n = jusque; n.trame > m_frontiere && m_chaine.size() < Memoire; n = Precedent(n))
        m_chaine.push_back(n);
    m_frontiere = jusque.trame;
    for (auto it = m_chaine.rbegin(); it != m_chaine.rend(); ++it) {
        if (it->silence)
            continue;
        const Fin &f = m_finsMot[it->trame % Memoire];
        // A hypothesis that was not among the near ones may still win: its word is heard
        // unless it is mostly one already answered (where two names met, the next one may begin
        // a little before the end that the last answer gave).
        const qint64 recouvrement = m_finEmise - f.debut + 1;
        if (f.trame == it->trame && f.gabarit >= 0 && f.trame > m_finEmise
            && 2 * recouvrement < f.trame - f.debut + 1) {
            const qint64 apresLeDernier = m_finEmise + 1;
            m_finEmise = f.trame;
            m_debutEmis = f.debut;
            Decider(f.gabarit, f.debut, f.trame, apresLeDernier);
        }
    }
}

float ReconnaisseurVoix::Rescorer(const GabaritVoix &g, qint64 debut, qint64 fin)
{
    // The take against the word alone, its ends free within `rayon` frames: the distance per
    // frame of its best alignment.
    const int rayon = m_reglages.rayon;
    qint64 premier = debut - rayon;
    while (!m_memoire.Valide(premier) && premier < debut)
        ++premier;
    qint64 dernier = std::min(fin + rayon, m_rangDp - 1);
    const Dtw::Penalites penalites{m_reglages.penaliteRester, m_reglages.penaliteSaut};
    float *d = m_scoresRescore.data();
    qint64 *deb = m_debutsRescore.data();
    std::fill_n(d, g.longueur, Infini);
    float meilleur = Infini;
    for (qint64 t = premier; t <= dernier; ++t) {
        if (!m_memoire.Valide(t))
            return Infini;
        const float entree = t <= debut + rayon ? 0.f : Infini;
        Dtw::Pas(g.traits, g.longueur, d, deb, m_memoire.De(t).traits, penalites, entree, t);
        const int j = g.longueur - 1;
        if (t >= fin - rayon && d[j] < Inatteignable)
            meilleur = std::min(meilleur, d[j] / float(t - deb[j] + 1));
    }
    return meilleur;
}

float ReconnaisseurVoix::Vitesse(int nom, qint64 longueur) const
{
    float somme = 0;
    int nb = 0;
    for (const GabaritVoix &g : m_gabarits.gabarits) {
        if (g.nom == nom) {
            somme += float(g.longueur);
            ++nb;
        }
    }
    return nb > 0 ? std::log(float(longueur) * float(nb) / somme) : 0.f;
}

float ReconnaisseurVoix::Rythme(qint64 debut) const
{
    float somme = 0;
    int nb = 0;
    for (const Allure &a : m_allures) {
        if (a.fin >= 0 && debut - a.fin <= m_reglages.tramesRythme) {
            somme += a.vitesse;
            ++nb;
        }
    }
    return nb > 0 ? somme / float(nb) : 0.f;
}

float ReconnaisseurVoix::Exigence(
        int nom, qint64 longueur, qint64 debut, qint64 fin, float rythme) const
{
    // Said much faster or slower than the takes of that name, or much louder or softer than
    // the takes: the nearest take says less, and the name must stand out more. Less so when the
    // names just before it were said as fast: that is the learner's pace, not another voice.
    const float vitesse = Vitesse(nom, longueur);
    float rapport = std::abs(vitesse);
    if (vitesse * rythme > 0)
        rapport -= m_reglages.partRythme * std::min(rapport, std::abs(rythme));
    float exigence = 1 + m_reglages.poidsVitesse * std::max(0.f, rapport - m_reglages.vitesseLibre);
    const float ecartNiveau = std::abs(Crete(debut, fin) - m_gabarits.niveau);
    exigence += m_reglages.poidsNiveau * std::max(0.f, ecartNiveau - m_reglages.niveauLibre) / 6;
    return exigence;
}

float ReconnaisseurVoix::Crete(qint64 debut, qint64 fin) const
{
    float crete = -1000;
    for (qint64 t = debut; t <= fin; ++t)
        crete = std::max(crete, m_memoire.De(t).energieBrute);
    return crete;
}

bool ReconnaisseurVoix::DansLaQueue(qint64 debut) const
{
    // In a room that echoes, while the echo of the last word answered is still above the noise.
    if (m_decroissance >= Voix::DecroissanceSeche || m_finDernier < 0 || debut <= m_finDernier)
        return false;
    const float duree = std::max(0.f, m_creteDernier - m_plancher.Valeur()) / m_decroissance;
    return float(debut - m_finDernier) < duree;
}

bool ReconnaisseurVoix::DansLEcho(qint64 debut, float crete) const
{
    // And much softer than that word.
    return DansLaQueue(debut) && crete < m_creteDernier - m_reglages.sousLeDernierEcho;
}

void ReconnaisseurVoix::Decider(int gabarit, qint64 debut, qint64 fin, qint64 apresLeDernier)
{
    const qint64 longueur = fin - debut + 1;
    if (!m_memoire.Valide(debut) || !m_memoire.Valide(fin))
        return;
    // A click heard, a crackle, a door: loud too briefly to be a name, however many of them.
    // And in a room, the echo of a word is no word: a word has sound of its own, clearly above
    // the echo foreseen, for as long.
    // Said fast, a name is briefer: its loud frames are asked in time scaled to the pace.
    const float rythme = Rythme(debut);
    const int tramesMin = std::max(
            m_reglages.tramesMinRythme,
            int(std::lround(float(m_reglages.tramesMinMot) * std::exp(std::min(0.f, rythme)))));
    const int tramesMinMot = std::min(m_reglages.tramesMinMot, tramesMin);
    int suite = 0;
    int plusLongue = 0;
    int propres = 0;
    for (qint64 t = debut; t <= fin; ++t) {
        const bool fort = m_memoire.De(t).emergence > m_reglages.seuilDebut;
        suite = fort ? suite + 1 : 0;
        plusLongue = std::max(plusLongue, suite);
        propres += fort && !Echo(t, m_reglages.margeMot) ? 1 : 0;
    }
    if (plusLongue < tramesMinMot || propres < tramesMinMot)
        return;
    const float crete = Crete(debut, fin);
    DecisionVoix decision;
    decision.nom = m_gabarits.gabarits[size_t(gabarit)].nom;
    // Heard from where the word's frames begin, but said to start after the last word answered:
    // where two names met, this one's first frames may be that one's last.
    const qint64 premiere = std::max(debut, apresLeDernier);
    decision.debut = m_memoire.De(m_memoire.Valide(premiere) ? premiere : debut).debut;
    decision.fin = m_memoire.De(fin).debut + DureeEchantillons(Voix::Fenetre);
    decision.decision = m_dernierInstant;
    decision.son = m_memoire.Valide(m_sonDuMot) && m_sonDuMot <= fin
                           ? m_memoire.De(m_sonDuMot).debut
                           : decision.debut;
    if (longueur <= m_reglages.tramesMaxMot) {
        // "dièse" and "bémol" compete with the names when they have takes.
        std::array<float, Voix::NbMots> parNom;
        parNom.fill(Infini);
        for (const GabaritVoix &g : m_gabarits.gabarits)
            parNom[g.nom] = std::min(parNom[g.nom], Rescorer(g, debut, fin));
        int premier = 0;
        for (int n = 1; n < Voix::NbMots; ++n) {
            if (parNom[n] < parNom[premier])
                premier = n;
        }
        float second = Infini;
        for (int n = 0; n < Voix::NbMots; ++n) {
            if (n != premier && parNom[n] < second) {
                second = parNom[n];
                decision.second = n;
            }
        }
        const float d1 = parNom[premier];
        if (d1 < Inatteignable) {
            decision.nom = premier;
            decision.distance = d1;
            decision.ecart = second < Inatteignable ? (second - d1) / std::max(d1, 1e-3f) : 1;
            // The pace is the names': a word begun in the echo of the last one hears that name
            // in it too, and one hardly told from « dièse » or « bémol » may be the end of
            // the name before it (« la bémol » in one breath, its « -mol » heard as « sol »).
            // Neither gets anything from the pace.
            const bool memeNom = premier == m_nomDernier && DansLaQueue(debut);
            const bool alteration = decision.second >= Voix::NbNoms;
            decision.exigenceSeule = Exigence(premier, longueur, debut, fin, 0);
            decision.exigence = memeNom || alteration || rythme == 0
                                        ? decision.exigenceSeule
                                        : Exigence(premier, longueur, debut, fin, rythme);
            // Heard in the echo of the last word, far softer than it, and unlike the takes in
            // speed or level: no name this learner said, but that word's echo. Asking for it
            // again would answer what nobody said.
            decision.dansLEcho = DansLEcho(debut, crete);
            decision.sousLeDernier = m_finDernier >= 0 ? m_creteDernier - crete : 0;
            if (decision.dansLEcho && decision.exigence > m_reglages.exigenceEcho)
                return;
            decision.sur = decision.ecart >= m_reglages.ecartMin * decision.exigence
                           && d1 <= m_reglages.distanceMax;
        }
    }
    if (decision.sur && m_adaptation) {
        m_motsSurs[size_t(m_prochainMotSur)] = MotSur{decision.debut, debut, fin, decision.nom};
        m_prochainMotSur = (m_prochainMotSur + 1) % int(m_motsSurs.size());
    }
    if (decision.sur) {
        m_niveauParole += 0.2f * (crete - m_niveauParole);
        m_allures[size_t(m_prochaineAllure)] = Allure{fin, Vitesse(decision.nom, longueur)};
        m_prochaineAllure = (m_prochaineAllure + 1) % int(m_allures.size());
    }
    m_creteDernier = crete;
    m_finDernier = fin;
    m_nomDernier = decision.nom;
    if (m_sortie)
        m_sortie(decision);
}

bool ReconnaisseurVoix::Affiner(int nom, Instant debut)
{
    if (!m_adaptation)
        return false;
    // Between words only: the warping of a word being heard keeps its takes.
    if (m_mots.Actif()) {
        m_affinage = {nom, debut};
        return true;
    }
    return AppliquerAffinage(nom, debut);
}

bool ReconnaisseurVoix::AppliquerAffinage(int nom, Instant debut)
{
    const auto mot = std::find_if(m_motsSurs.begin(), m_motsSurs.end(), [&](const MotSur &m) {
        return m.nom == nom && m.debut == debut;
    });
    if (mot == m_motsSurs.end() || !m_memoire.Valide(mot->premier)
        || !m_memoire.Valide(mot->dernier)
        || mot->dernier - mot->premier + 1 > Voix::TramesMaxParGabarit) {
        return false;
    }
    // The take of that name that this word matched least well gives way to it.
    GabaritVoix *remplacee = nullptr;
    float pire = -1;
    for (GabaritVoix &g : m_gabarits.gabarits) {
        if (g.nom != nom)
            continue;
        const float d = Rescorer(g, mot->premier, mot->dernier);
        if (d > pire) {
            pire = d;
            remplacee = &g;
        }
    }
    if (!remplacee)
        return false;
    // The room's noise is taken out: the takes are heard through it again below.
    GabaritVoix &g = *remplacee;
    g.longueur = int(mot->dernier - mot->premier + 1);
    g.spectres.resize(size_t(g.longueur));
    g.cepstres.resize(size_t(g.longueur));
    g.traits.resize(size_t(g.longueur));
    const SpectreVoix &bruit = m_bruit.Spectre();
    for (int t = 0; t < g.longueur; ++t) {
        const SpectreVoix &s = m_memoire.De(mot->premier + t).spectre;
        for (int k = 0; k < Voix::NbCases; ++k)
            g.spectres[size_t(t)][k] = std::max(s[k] - bruit[k], 0.1f * s[k]);
    }
    int total = 0;
    for (size_t k = 0; k < m_gabarits.gabarits.size(); ++k) {
        m_decalages[k] = total;
        total += m_gabarits.gabarits[k].longueur;
    }
    m_scores.assign(size_t(total), Infini);
    m_debuts.assign(size_t(total), 0);
    m_scoresRescore.assign(std::max(m_scoresRescore.size(), size_t(g.longueur)), Infini);
    m_debutsRescore.assign(m_scoresRescore.size(), 0);
    *mot = MotSur{};
    m_bruitCompense = -1000; // heard through the room again, now
    Compenser();
    return true;
}
