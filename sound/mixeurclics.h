#pragma once

#include "sound/calendrierclics.h"
#include "sound/sonclic.h"

#include <QAudioFormat>

#include <vector>

// How loud the clicks are played. With the accent, the clicks that open a display are twice as
// loud as the others (6 dB), and as loud as the sound allows without clipping.
struct GainsClic
{
    float normal = 1;
    float accent = 1;
};

GainsClic GainsDeLAccent(float crete, bool accent);

// Writes the metronome's stream: silence, with the click mixed in at every position of the
// calendar. The stream's position counts the frames written so far, so that the clicks never
// drift and a click longer than the period overlaps the next one without loss. Mixing never
// allocates: its working buffer is made once, here.
class MixeurClics
{
public:
    // `clic` has the stream's rate and channel count; `format` is the stream's sample format
    // (UInt8, Int16, Int32 or Float).
    MixeurClics(const CalendrierClics &calendrier,
                SonClic clic,
                GainsClic gains,
                QAudioFormat::SampleFormat format);

    // Writes the next whole frames that fit in `octets` bytes; returns the bytes written.
    qint64 Produire(char *sortie, qint64 octets);

    qint64 Position() const { return m_position; }
    // Goes on from frame `trame` of the calendar: a stream opened again mid-run keeps its clicks
    // where they were.
    void setPosition(qint64 trame) { m_position = trame; }
    int OctetsParTrame() const { return m_octetsParEchantillon * m_canaux; }
    qint64 DureeClic() const { return m_trames; }
    const CalendrierClics &calendrier() const { return m_calendrier; }

private:
    void Mixer(qint64 debut, qint64 trames);
    void Convertir(char *sortie, qint64 trames) const;

    static constexpr qint64 TramesParBloc = 1024;

    CalendrierClics m_calendrier;
    std::vector<float> m_clic;
    int m_canaux = 1;
    qint64 m_trames = 0;
    GainsClic m_gains;
    QAudioFormat::SampleFormat m_format = QAudioFormat::Float;
    int m_octetsParEchantillon = 4;
    qint64 m_position = 0;
    std::vector<float> m_bloc;
};
