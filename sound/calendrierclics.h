#pragma once

#include "commun/horloge.h"

#include <QtGlobal>

#include <chrono>

// Time within the output stream: 0 is its first frame, the start of the exercise.
using TempsFlux = std::chrono::nanoseconds;

// Where the ticks and the clicks of an exercise fall in a stream of `taux` frames per second.
// Every position is computed from its own index, never by adding up periods: the ten
// thousandth click is as exactly placed as the first.
class CalendrierClics
{
public:
    CalendrierClics() = default;
    CalendrierClics(Cadence cadence, int taux);

    const Cadence &cadence() const { return m_cadence; }
    int taux() const { return m_taux; }

    // Tick n (n ≥ 1) is due at n × P: frame round(n × P × taux / 1000).
    qint64 TrameDuTop(qint64 n) const;
    TempsFlux TempsDuTop(qint64 n) const;
    // Click k (k ≥ 0) sounds on tick 1 + k × topsMetronome.
    qint64 TopDuClic(qint64 k) const { return 1 + k * m_cadence.topsMetronome; }
    qint64 TrameDuClic(qint64 k) const { return TrameDuTop(TopDuClic(k)); }
    // The click falls on a tick that draws a display.
    bool ClicAccentue(qint64 k) const;
    // The first click k ≥ 0 that starts at `trame` or later.
    qint64 PremierClicDesLa(qint64 trame) const;

    TempsFlux TempsDeTrame(qint64 trame) const;
    // The frame that is playing at `temps`: the last one that starts at or before it.
    qint64 TrameDuTemps(TempsFlux temps) const;

private:
    Cadence m_cadence;
    int m_taux = 48000;
};

// What the output last said of its progress: at `instant`, the listener hears stream time
// `temps`. Between two such readings the stream runs at the pace of the steady clock.
struct RepereEcoute
{
    Instant instant{};
    TempsFlux temps{0};
};

Instant InstantEntendu(const RepereEcoute &repere, TempsFlux temps);
TempsFlux TempsEntendu(const RepereEcoute &repere, Instant instant);

// Whether a click of `dureeClic` frames sounds at some moment between `debut` and `fin`.
bool ClicEntendu(const CalendrierClics &calendrier,
                 qint64 dureeClic,
                 const RepereEcoute &repere,
                 Instant debut,
                 Instant fin);
