#include "inputs/accordeur.h"

#include <algorithm>
#include <cmath>

namespace {

// A held note: clear pitch, loud enough, staying within this much of where it began…
constexpr float ConfianceMin = 0.85f;
constexpr float NiveauMin = -50.f;
constexpr float EcartMax = 0.4f; // semitones: a vibrato stays within it
// …for this long; its first moments (the attack, where the pitch settles) do not count.
constexpr double DureeTenue = 0.5;
constexpr double DureeAttaque = 0.12;

template<size_t N>
float Mediane(std::array<float, N> valeurs, int debut, int fin)
{
    const auto milieu = valeurs.begin() + (debut + fin) / 2;
    std::nth_element(valeurs.begin() + debut, milieu, valeurs.begin() + fin);
    return *milieu;
}

} // namespace

Accordeur::Accordeur(int frequence, double diapason)
    : m_frequence(std::clamp(frequence, 8000, 192000))
    , m_diapason(diapason)
    // About 11 ms per hop and 85 ms per window at 48 kHz: the lowest notes hold two periods.
    , m_pas(m_frequence >= 32000 ? 512 : 256)
    , m_fenetre(m_pas * 8)
    , m_aubio(m_frequence, m_pas, m_fenetre, 0.06, NiveauMin)
{}

void Accordeur::Analyser(const float *echantillons, qsizetype n)
{
    if (!echantillons)
        return;
    for (qsizetype i = 0; i < n; ++i) {
        const float x
                = std::isfinite(echantillons[i]) ? std::clamp(echantillons[i], -1.f, 1.f) : 0.f;
        m_passe[size_t(m_echantillons % m_fenetre)] = x;
        ++m_echantillons;
        if (m_echantillons % m_pas == 0)
            AnalyserPas();
    }
}

void Accordeur::AnalyserPas()
{
    if (m_echantillons < m_fenetre)
        return;
    float *fenetre = m_aubio.Fenetre();
    double energie = 0;
    for (int i = 0; i < m_fenetre; ++i) {
        fenetre[i] = m_passe[size_t((m_echantillons - m_fenetre + i) % m_fenetre)];
        if (i >= m_fenetre - m_pas)
            energie += double(fenetre[i]) * fenetre[i];
    }
    const float niveau = float(10 * std::log10(energie / m_pas + 1e-12));
    const DetecteursAubio::Hauteur yin = m_aubio.MesurerHauteur();
    const bool clair = niveau >= NiveauMin && yin.confiance >= ConfianceMin && yin.hertz >= 30
                       && yin.hertz <= 4500;
    const float hauteur = clair ? float(69 + 12 * std::log2(double(yin.hertz) / m_diapason)) : 0.f;

    if (!clair || m_nbPas == 0 || std::abs(hauteur - m_hauteurTenue) > EcartMax) {
        // Another note, or none: a new one may begin here.
        m_nbPas = 0;
        m_compte = false;
        if (!clair)
            return;
        m_hauteurTenue = hauteur;
    }
    if (m_nbPas < PasMax)
        m_ecarts[size_t(m_nbPas++)] = hauteur - std::round(m_hauteurTenue);
    const int attaque = int(DureeAttaque * m_frequence / m_pas);
    if (!m_compte && m_nbPas >= int(DureeTenue * m_frequence / m_pas) && m_nbNotes < NotesVoulues) {
        m_notes[size_t(m_nbNotes++)] = Mediane(m_ecarts, attaque, m_nbPas);
        m_compte = true;
    }
}

std::optional<double> Accordeur::Diapason() const
{
    if (m_nbNotes < NotesVoulues)
        return std::nullopt;
    const float ecart = Mediane(m_notes, 0, m_nbNotes); // semitones
    return m_diapason * std::pow(2.0, double(ecart) / 12);
}
