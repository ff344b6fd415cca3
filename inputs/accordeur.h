#pragma once

#include "inputs/detecteursaubio.h"

#include <QtGlobal>

#include <array>
#include <optional>

// How an instrument is tuned, from a few notes held one after the other: each held note's
// deviation from the nearest note of the reference, and the reference that the median of them
// gives. A deviation of up to a quarter tone either way is found; beyond, the nearest note is
// another one. Pure computation, without allocation once constructed.
class Accordeur
{
public:
    static constexpr int NotesVoulues = 3;

    // `diapason`: the reference La4 in force, in Hz.
    Accordeur(int frequence, double diapason);

    void Analyser(const float *echantillons, qsizetype n);

    // The notes held long enough so far.
    int NotesTenues() const { return m_nbNotes; }
    // The reference La4 in Hz that the held notes give, once there are enough of them.
    std::optional<double> Diapason() const;

private:
    static constexpr int PasMax = 256; // hops of one held note kept, 2.7 s at 48 kHz

    void AnalyserPas();

    int m_frequence = 48000;
    double m_diapason = 440;
    int m_pas = 512;
    int m_fenetre = 4096;
    DetecteursAubio m_aubio;
    std::array<float, 8192> m_passe{}; // the last window, a ring
    qint64 m_echantillons = 0;

    // The note held now: its hops' deviations from the nearest note, in semitones.
    std::array<float, PasMax> m_ecarts{};
    int m_nbPas = 0;
    float m_hauteurTenue = 0.f; // MIDI number, against the reference
    bool m_compte = false;      // already counted
    std::array<float, NotesVoulues> m_notes{};
    int m_nbNotes = 0;
};
