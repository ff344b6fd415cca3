/*
 * Renders the metronome's stream from a click held in memory and a calendar of start frames.
 * Produire() cuts each request into blocks: Mixer() sums into m_bloc the clicks that overlap the
 * block, Convertir() clips that sum and writes it in the output's format, then the position
 * advances. Both steps share m_bloc, so their order matters, and the position alone decides which
 * part of which click comes next.
 */
#include "sound/mixeurclics.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

int OctetsDe(QAudioFormat::SampleFormat format)
{
    switch (format) {
    case QAudioFormat::UInt8:
        return 1;
    case QAudioFormat::Int16:
        return 2;
    case QAudioFormat::Int32:
    case QAudioFormat::Float:
    case QAudioFormat::Unknown:
    case QAudioFormat::NSampleFormats:
        break;
    }
    return 4;
}

template<typename T>
void Ecrire(char *sortie, qint64 indice, T valeur)
{
    // The device's buffer has no promised alignment.
    std::memcpy(sortie + indice * qint64(sizeof(T)), &valeur, sizeof(T));
}

} // namespace

GainsClic GainsDeLAccent(float crete, bool accent)
{
    if (!accent)
        return {};
    // A peak of 0.8 gives gains of 0.625 and 1.25, the accent just reaching full scale. At 0.5 or
    // less the accent stays at 2 and the others at 1, which also avoids dividing by a zero peak.
    const float fort = crete > 0.5f ? 1.0f / crete : 2.0f;
    return {fort / 2, fort};
}

// Initialization follows the order of declaration: m_trames needs m_clic and m_canaux, and the
// sample size needs m_format, already reduced to a format that Convertir() writes.
MixeurClics::MixeurClics(const CalendrierClics &calendrier,
                         SonClic clic,
                         GainsClic gains,
                         QAudioFormat::SampleFormat format)
    : m_calendrier(calendrier)
    , m_clic(std::move(clic.echantillons))
    , m_canaux(std::max(clic.canaux, 1))
    , m_trames(qint64(m_clic.size()) / m_canaux)
    , m_gains(gains)
    , m_format(format == QAudioFormat::UInt8 || format == QAudioFormat::Int16
                               || format == QAudioFormat::Int32
                       ? format
                       : QAudioFormat::Float)
    , m_octetsParEchantillon(OctetsDe(m_format))
    , m_bloc(std::size_t(TramesParBloc * m_canaux))
{}

qint64 MixeurClics::Produire(char *sortie, qint64 octets)
{
    // Bytes short of a whole frame are left unwritten: with 8-byte frames, a request for 20 bytes
    // writes and returns 16.
    const qint64 trames = octets / OctetsParTrame();
    for (qint64 fait = 0; fait < trames;) {
        const qint64 n = std::min(TramesParBloc, trames - fait);
        Mixer(m_position, n);
        Convertir(sortie + fait * OctetsParTrame(), n);
        m_position += n;
        fait += n;
    }
    return trames * OctetsParTrame();
}

void MixeurClics::Mixer(qint64 debut, qint64 trames)
{
    std::fill_n(m_bloc.begin(), trames * m_canaux, 0.0f);
    if (m_trames == 0)
        return;
    // For a block at frame 1000 and a click of 100 frames, the search starts at 901, the earliest
    // start whose last frame still falls in the block.
    const qint64 fin = debut + trames;
    // Every click that is still sounding at `debut`, then those that start within the block.
    for (qint64 k = m_calendrier.PremierClicDesLa(debut - m_trames + 1);; ++k) {
        const qint64 depart = m_calendrier.TrameDuClic(k);
        if (depart >= fin)
            break;
        const float gain = m_calendrier.ClicAccentue(k) ? m_gains.accent : m_gains.normal;
        // Only the overlap is mixed: a click at 1000 lasting 100 frames, in a block starting at
        // 1024, skips its first 24 frames and adds the other 76.
        const qint64 premiere = std::max(depart, debut);
        const qint64 derniere = std::min(depart + m_trames, fin);
        const float *source = m_clic.data() + (premiere - depart) * m_canaux;
        float *cible = m_bloc.data() + (premiere - debut) * m_canaux;
        for (qint64 i = 0; i < (derniere - premiere) * m_canaux; ++i)
            cible[i] += gain * source[i];
    }
}

void MixeurClics::Convertir(char *sortie, qint64 trames) const
{
    const qint64 n = trames * m_canaux;
    for (qint64 i = 0; i < n; ++i) {
        // Overlapping clicks and gains above 1 can push the sum past full scale, which would
        // overflow the integer formats below.
        const float x = std::clamp(m_bloc[std::size_t(i)], -1.0f, 1.0f);
        switch (m_format) {
        case QAudioFormat::UInt8:
            // Unsigned samples are centred on 128: -1 gives 1, silence 128 and 1 gives 255.
            Ecrire(sortie, i, quint8(std::lround(128.0f + x * 127.0f)));
            break;
        case QAudioFormat::Int16:
            Ecrire(sortie, i, qint16(std::lround(x * 32767.0f)));
            break;
        case QAudioFormat::Int32:
            // In float, 2147483647 would round up to 2147483648, one more than qint32 holds;
            // double keeps it exact.
            Ecrire(sortie, i, qint32(std::llround(double(x) * 2147483647.0)));
            break;
        default:
            Ecrire(sortie, i, x);
            break;
        }
    }
}
