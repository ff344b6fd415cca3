#include "inputs/voixanalyse.h"

#include <aubio/aubio.h>

#include <QtGlobal>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// The mel bands reach neither the lowest hum nor the last octave, where a cheap microphone
// hears mostly its own hiss.
constexpr float MelBas = 100.f;
constexpr float MelHaut = 6500.f;

constexpr int CaseDe(float hz)
{
    return int(hz * Voix::TailleFft / Voix::Frequence + 0.5f);
}

} // namespace

struct AnalyseVoix::Aubio
{
    aubio_fft_t *fft = nullptr;
    aubio_mfcc_t *mfcc = nullptr;
    fvec_t *entree = nullptr;
    cvec_t *spectre = nullptr;
    fvec_t *coefs = nullptr;

    ~Aubio()
    {
        if (fft)
            del_aubio_fft(fft);
        if (mfcc)
            del_aubio_mfcc(mfcc);
        if (entree)
            del_fvec(entree);
        if (spectre)
            del_cvec(spectre);
        if (coefs)
            del_fvec(coefs);
    }
};

AnalyseVoix::AnalyseVoix()
    : m_aubio(std::make_unique<Aubio>())
{
    m_aubio->fft = new_aubio_fft(Voix::TailleFft);
    m_aubio->mfcc = new_aubio_mfcc(
            Voix::TailleFft, Voix::NbBandes, Voix::NbCepstres + 1, Voix::Frequence);
    m_aubio->entree = new_fvec(Voix::TailleFft);
    m_aubio->spectre = new_cvec(Voix::TailleFft);
    m_aubio->coefs = new_fvec(Voix::NbCepstres + 1);
    // Without these aubio cannot run at all: a broken installation, not bad input.
    Q_ASSERT(m_aubio->fft && m_aubio->mfcc && m_aubio->entree && m_aubio->spectre
             && m_aubio->coefs);
    aubio_mfcc_set_mel_coeffs(m_aubio->mfcc, MelBas, MelHaut);
    // Bands of power, so that a noise's power adds to a take's band by band.
    aubio_mfcc_set_power(m_aubio->mfcc, 2);
    for (int i = 0; i < Voix::Fenetre; ++i)
        m_fenetre[i]
                = float(0.54 - 0.46 * std::cos(2 * std::numbers::pi * i / (Voix::Fenetre - 1)));
}

AnalyseVoix::~AnalyseVoix() = default;

void AnalyseVoix::Analyser(const float *echantillons, TrameVoix &trame)
{
    float *entree = m_aubio->entree->data;
    for (int i = 0; i < Voix::Fenetre; ++i)
        entree[i] = echantillons[i] * m_fenetre[i];
    std::fill(entree + Voix::Fenetre, entree + Voix::TailleFft, 0.f);
    aubio_fft_do(m_aubio->fft, m_aubio->entree, m_aubio->spectre);
    const float *norme = m_aubio->spectre->norm;
    for (int k = 0; k < Voix::NbCases; ++k)
        trame.spectre[k] = norme[k] * norme[k];
    trame.energieBande = EnergieBande(trame.spectre);
    Cepstre(trame.spectre, trame.cepstre);
}

void AnalyseVoix::Cepstre(const SpectreVoix &spectre, CepstreVoix &cepstre)
{
    float *norme = m_aubio->spectre->norm;
    for (int k = 0; k < Voix::NbCases; ++k)
        norme[k] = std::sqrt(std::max(spectre[k], Voix::PlancherSpectral));
    aubio_mfcc_do(m_aubio->mfcc, m_aubio->spectre, m_aubio->coefs);
    std::copy_n(m_aubio->coefs->data + 1, Voix::NbCepstres, cepstre.begin());
}

float AnalyseVoix::EnergieBande(const SpectreVoix &spectre)
{
    double somme = 0;
    for (int k = CaseDe(200); k <= CaseDe(4000); ++k)
        somme += spectre[k];
    return float(10 * std::log10(std::max(somme, 1e-12)));
}

void RetirerEcho(SpectreVoix &spectre,
                 const SpectreVoix &avant,
                 const SpectreVoix &bruit,
                 float decroissance)
{
    // An echo that dies at a steady rate: its power now is the power heard then, fallen by the
    // room's decay over the frames between (the reverberation of late echoes as a noise that
    // follows the sound).
    const float attenuation = std::pow(10.f, -decroissance * float(Voix::RetardEcho) / 10);
    for (int k = 0; k < Voix::NbCases; ++k) {
        const float echo = attenuation * std::max(avant[k] - bruit[k], 0.f);
        spectre[k] = std::max(spectre[k] - echo, Voix::ResteEcho * spectre[k]);
    }
}

AnalyseComplete AnalyserTout(AnalyseVoix &analyse, const float *echantillons, int nb)
{
    AnalyseComplete resultat;
    if (nb < Voix::Fenetre)
        return resultat;
    resultat.nbTrames = 1 + (nb - Voix::Fenetre) / Voix::Pas;
    resultat.trames = std::make_unique<TrameVoix[]>(resultat.nbTrames);
    std::array<float, Voix::Fenetre> fenetre{};
    for (int t = 0; t < resultat.nbTrames; ++t) {
        const int debut = t * Voix::Pas;
        for (int i = 0; i < Voix::Fenetre; ++i) {
            const int n = debut + i;
            fenetre[i]
                    = echantillons[n] - (n > 0 ? Voix::Preaccentuation * echantillons[n - 1] : 0.f);
        }
        analyse.Analyser(fenetre.data(), resultat.trames[t]);
    }
    return resultat;
}

void Deltas(const CepstreVoix *avant2,
            const CepstreVoix *avant1,
            const CepstreVoix *apres1,
            const CepstreVoix *apres2,
            float *sortie)
{
    for (int c = 0; c < Voix::NbCepstres; ++c)
        sortie[c] = ((*apres1)[c] - (*avant1)[c] + 2 * ((*apres2)[c] - (*avant2)[c])) / 10;
}
