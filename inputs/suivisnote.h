#pragma once

#include "inputs/mesurepas.h"

#include <cmath>

// A possible note, from an attack or the end of a click, waiting for its pitch.
struct SuiviAttaque
{
    // Attacks closer than this, in seconds, are one attack.
    static constexpr double ReattaqueMin = 0.06;

    bool ouverte = false;
    qint64 debut = 0;  // sample
    qint64 repere = 0; // where later attacks are the same one: its start, or the end of the
                       // click it was heard after
    float niveauAvant = -120.f;
};

// The last note given, while it sounds and after.
struct SuiviNoteTenue
{
    // Hops below the level gate, or without pitch, that end a held note.
    static constexpr int PasMuetsFinDeNote = 8;

    bool tenue = false;
    bool dejaEntendue = false;
    qint64 debut = 0;    // sample
    qint64 decision = 0; // sample: when it was given
    float hauteur = 0.f;
    float crete = -120.f;
    float partielDonne = -200.f; // its own partial when it was given
    int pasMuets = 0;

    // Whether `autre` is the same note as the last one given.
    bool MemeNote(float autre) const { return std::abs(autre - hauteur) < 0.5f; }

    // A note ends in silence, or in a background without pitch; while it sounds, its peak.
    void Suivre(const MesurePas &m, float porteNiveau)
    {
        pasMuets = m.niveau < porteNiveau || m.hauteur <= 0 ? pasMuets + 1 : 0;
        if (pasMuets >= PasMuetsFinDeNote)
            tenue = false;
        else if (m.hauteur > 0 && MemeNote(m.hauteur))
            crete = std::max(crete, m.niveau);
    }
};
