#include "sound/calendrierclics.h"

#include <algorithm>

namespace {

constexpr qint64 NanosecondesParSeconde = 1000000000;

// round(a × b / c) for positive c, without overflow for the products that a long run reaches.
qint64 Arrondi(qint64 a, qint64 b, qint64 c)
{
    const __int128 produit = __int128(a) * b;
    const __int128 q = (2 * produit + (produit >= 0 ? c : -c)) / (2 * c);
    return qint64(q);
}

} // namespace

CalendrierClics::CalendrierClics(Cadence cadence, int taux)
    : m_cadence(cadence)
    , m_taux(std::max(taux, 1))
{
    // Exercice::Initialiser never gives less than 1; stored settings edited by hand are kept
    // from dividing by zero all the same.
    m_cadence.periodeMs = std::max(m_cadence.periodeMs, 1);
    m_cadence.topsMetronome = std::max(m_cadence.topsMetronome, 1);
    m_cadence.topsAffichage = std::max(m_cadence.topsAffichage, 1);
}

qint64 CalendrierClics::TrameDuTop(qint64 n) const
{
    return Arrondi(n * m_cadence.periodeMs, m_taux, 1000);
}

TempsFlux CalendrierClics::TempsDuTop(qint64 n) const
{
    return std::chrono::milliseconds(n * m_cadence.periodeMs);
}

bool CalendrierClics::ClicAccentue(qint64 k) const
{
    // The display countdown starts at 1: ticks 1, 1 + topsAffichage, … draw a display.
    return (TopDuClic(k) - 1) % m_cadence.topsAffichage == 0;
}

qint64 CalendrierClics::PremierClicDesLa(qint64 trame) const
{
    if (trame <= TrameDuClic(0))
        return 0;
    // A first guess from the exact ratio, then a step either way to undo the rounding.
    const qint64 trameParClic = qint64(m_cadence.topsMetronome) * m_cadence.periodeMs;
    qint64 k = std::max<qint64>(0, Arrondi(trame, 1000, qint64(m_taux) * trameParClic) - 1);
    while (k > 0 && TrameDuClic(k - 1) >= trame)
        --k;
    while (TrameDuClic(k) < trame)
        ++k;
    return k;
}

TempsFlux CalendrierClics::TempsDeTrame(qint64 trame) const
{
    return TempsFlux(Arrondi(trame, NanosecondesParSeconde, m_taux));
}

qint64 CalendrierClics::TrameDuTemps(TempsFlux temps) const
{
    const __int128 produit = __int128(temps.count()) * m_taux;
    __int128 q = produit / NanosecondesParSeconde;
    if (produit < 0 && q * NanosecondesParSeconde != produit)
        --q;
    return qint64(q);
}

Instant InstantEntendu(const RepereEcoute &repere, TempsFlux temps)
{
    return repere.instant + (temps - repere.temps);
}

TempsFlux TempsEntendu(const RepereEcoute &repere, Instant instant)
{
    return repere.temps + std::chrono::duration_cast<TempsFlux>(instant - repere.instant);
}

bool ClicEntendu(const CalendrierClics &calendrier,
                 qint64 dureeClic,
                 const RepereEcoute &repere,
                 Instant debut,
                 Instant fin)
{
    if (fin < debut || dureeClic <= 0)
        return false;
    const qint64 premiere = calendrier.TrameDuTemps(TempsEntendu(repere, debut));
    const qint64 derniere = calendrier.TrameDuTemps(TempsEntendu(repere, fin));
    // The click that sounds at `premiere` or after it starts no earlier than dureeClic - 1
    // frames before it.
    const qint64 k = calendrier.PremierClicDesLa(premiere - dureeClic + 1);
    return calendrier.TrameDuClic(k) <= derniere;
}
