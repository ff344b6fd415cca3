/*
 * Measures how strong chosen frequencies are in the latest samples, which a ring keeps. A public
 * measure first checks that its whole window is still in the ring, then runs Goertzel's recurrence
 * under a Hann window and divides by the square of the weights' sum, so that windows of different
 * lengths compare. Multiple and MultipleApparu gather partials through Partiel and leave the
 * choice of `k` to MultipleDe. The caller counts the samples and passes that count in.
 */
#include "inputs/partiels.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <tuple>

// The ring must hold at least the shortest long window, max(16, fenetre / 2): SommeHarmonique()
// and LongueurMax() take for granted that `m_longues` is not empty.
MesureDesPartiels::MesureDesPartiels(int frequence, int fenetre, int fenetresGardees)
    : m_frequence(frequence)
    , m_passe(size_t(fenetre) * size_t(fenetresGardees), 0.f)
{
    for (auto [table, gain, n] : {std::tuple(&m_hann, &m_gainHann, fenetre),
                                  std::tuple(&m_hannDemi, &m_gainHannDemi, fenetre / 2)}) {
        table->resize(size_t(n));
        double somme = 0;
        for (size_t i = 0; i < table->size(); ++i) {
            (*table)[i] = float(
                    0.5 - 0.5 * std::cos(2 * std::numbers::pi * (double(i) + 0.5) / double(n)));
            somme += (*table)[i];
        }
        *gain = somme * somme;
    }
    // Each length doubles the one before: a window of 2048 with 4 kept gives 1024, 2048, 4096 and
    // 8192.
    m_plusCourte = std::max(16, fenetre / 2);
    for (int n = m_plusCourte; n <= int(m_passe.size()); n *= 2) {
        std::vector<float> table(static_cast<size_t>(n));
        double somme = 0;
        for (size_t i = 0; i < table.size(); ++i) {
            table[i] = float(0.5 - 0.5 * std::cos(2 * std::numbers::pi * (double(i) + 0.5) / n));
            somme += table[i];
        }
        m_longues.push_back(std::move(table));
        m_gainsLongues.push_back(somme * somme);
    }
}

void MesureDesPartiels::Oublier()
{
    // The ring keeps its size, since Place() divides by it; what was forgotten then reads as
    // silence.
    std::fill(m_passe.begin(), m_passe.end(), 0.f);
}

std::optional<Partiels> MesureDesPartiels::Mesurer(
        float hauteur, qint64 fin, qint64 echantillons, bool seule, bool courte) const
{
    const double hertz = HertzDeLaHauteur(hauteur);
    const qint64 n = qint64((courte ? m_hannDemi : m_hann).size());
    const qint64 garde = qint64(m_passe.size());
    // The window covers samples fin - n to fin - 1. With 8192 kept out of 10000, the oldest is
    // 1808, so a window of 2048 needs `fin` at 3856 or later. The bound of 0 keeps ring indices
    // from going negative early in the stream.
    if (fin > echantillons || fin - n < std::max<qint64>(0, echantillons - garde))
        return std::nullopt;
    Partiels partiels;
    // Stops short of half the sampling rate: at 48000 the limit is 21600 Hz, so pitch 108 (4186
    // Hz) has 5 partials measured, not 8.
    for (int k = 1; k <= (seule ? 1 : 8) && k * hertz < m_frequence * 0.45; ++k) {
        const float db = float(10 * std::log10(std::max(Goertzel(k * hertz, fin, courte), 1e-20)));
        if (k == 1)
            partiels.fondamentale = db;
        partiels.forte = std::max(partiels.forte, db);
    }
    return partiels;
}

std::optional<float> MesureDesPartiels::Partiel(double hertz, qint64 fin, qint64 echantillons) const
{
    const qint64 n = qint64(m_hann.size());
    const qint64 garde = qint64(m_passe.size());
    if (fin > echantillons || fin - n < std::max<qint64>(0, echantillons - garde)
        || hertz >= m_frequence * 0.45)
        return std::nullopt;
    return float(10 * std::log10(std::max(Goertzel(hertz, fin, false), 1e-20)));
}

namespace {

constexpr int PartielsMax = 12;

// The `k`, from `kMax` down to 2, for which the partials `p[j]` (1 ≤ j ≤ `nb`, in dB) at
// multiples of `k` carry the sound, all the others `ecartDb` weaker; 1 when none fits.
int MultipleDe(const std::array<float, PartielsMax + 1> &p, int nb, int kMax, float ecartDb)
{
    // From the highest down, because a sound carried by partials 4 and 8 alone fits k = 2 as well
    // as k = 4.
    for (int k = kMax; k >= 2; --k) {
        // Two multiples of k at least, and the partials between them.
        if (nb < 2 * k)
            continue;
        // With partials 3 and 6 at -20 dB, the others at -50 and `ecartDb` 20, k = 3 fits, as -50
        // is below -40. In silence both stay at -200 and nothing fits.
        float multiples = -200.f, autres = -200.f;
        for (int j = 1; j <= nb; ++j)
            (j % k == 0 ? multiples : autres)
                    = std::max(j % k == 0 ? multiples : autres, p[size_t(j)]);
        if (autres < multiples - ecartDb)
            return k;
    }
    return 1;
}

} // namespace

int MesureDesPartiels::Multiple(
        double hertz, qint64 fin, qint64 echantillons, int kMax, float ecartDb) const
{
    std::array<float, PartielsMax + 1> p{};
    int nb = 0;
    // Two multiples of `kMax` are enough for MultipleDe. The cap of 12 partials means that no `k`
    // above 6 can be found.
    for (int j = 1; j <= std::min(PartielsMax, 2 * kMax); ++j) {
        const std::optional<float> partiel = Partiel(j * hertz, fin, echantillons);
        if (!partiel)
            break;
        p[size_t(j)] = *partiel;
        nb = j;
    }
    return MultipleDe(p, nb, kMax, ecartDb);
}

int MesureDesPartiels::MultipleApparu(
        double hertz, qint64 avant, qint64 fin, qint64 echantillons, int kMax, float ecartDb) const
{
    // The power each partial gained: what sounded before (the last note's tail, the room) is
    // taken away, the new sound is left.
    std::array<float, PartielsMax + 1> p{};
    int nb = 0;
    for (int j = 1; j <= std::min(PartielsMax, 2 * kMax); ++j) {
        const std::optional<float> maintenant = Partiel(j * hertz, fin, echantillons);
        const std::optional<float> alors = Partiel(j * hertz, avant, echantillons);
        if (!maintenant || !alors)
            break;
        // Subtracted as powers, not as dB: -20 now against -23 before leaves about -23. A partial
        // that weakened gives a negative gain, which the floor turns into -200 dB.
        const double gagne = std::pow(10.0, *maintenant / 10.0) - std::pow(10.0, *alors / 10.0);
        p[size_t(j)] = float(10 * std::log10(std::max(gagne, 1e-20)));
        nb = j;
    }
    return MultipleDe(p, nb, kMax, ecartDb);
}

std::optional<float> MesureDesPartiels::SommeHarmonique(double hertz,
                                                        int longueur,
                                                        qint64 fin,
                                                        qint64 echantillons,
                                                        int premier,
                                                        int ecart,
                                                        int nb) const
{
    // Takes the longest window that fits: 3000 gives 2048 among powers of two. A `longueur` below
    // the shortest window still gets the shortest.
    size_t i = 0;
    while (i + 1 < m_longues.size() && int(m_longues[i + 1].size()) <= longueur)
        ++i;
    const qint64 n = qint64(m_longues[i].size());
    const qint64 garde = qint64(m_passe.size());
    if (fin > echantillons || fin - n < std::max<qint64>(0, echantillons - garde))
        return std::nullopt;
    // Powers are added before the conversion to dB. With `premier` 1, `ecart` 2 and `nb` 3,
    // harmonics 1, 3 and 5 count; those past the frequency limit are left out and nothing makes up
    // for them.
    double somme = 0;
    for (int j = 0, k = premier; j < nb && k * hertz < m_frequence * 0.45; ++j, k += ecart)
        somme += Goertzel(k * hertz, fin, m_longues[i]) / m_gainsLongues[i];
    return float(10 * std::log10(std::max(somme, 1e-20)));
}

// Divides by the gain, which the other overload leaves to its caller. A steady sine of amplitude 1
// comes out near 0.25, or -6 dB, over either window.
double MesureDesPartiels::Goertzel(double hertz, qint64 fin, bool courte) const
{
    return Goertzel(hertz, fin, courte ? m_hannDemi : m_hann)
           / (courte ? m_gainHannDemi : m_gainHann);
}

double
MesureDesPartiels::Goertzel(double hertz, qint64 fin, const std::vector<float> &ponderation) const
{
    // Goertzel's recurrence: one partial's power, without a whole spectrum.
    const qint64 n = qint64(ponderation.size());
    const qint64 garde = qint64(m_passe.size());
    // `hertz` need not fall on a whole number of periods in the window, so any pitch can be
    // measured directly.
    const double coefficient = 2 * std::cos(2 * std::numbers::pi * hertz / m_frequence);
    double s1 = 0, s2 = 0;
    for (qint64 i = 0; i < n; ++i) {
        // Reads oldest first, wrapping round the ring as Place() does; the callers have already
        // made sure that fin - n is not negative.
        const double x = m_passe[size_t((fin - n + i) % garde)] * ponderation[size_t(i)];
        const double s0 = x + coefficient * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    return s1 * s1 + s2 * s2 - coefficient * s1 * s2;
}
