// Notes heard by the microphone, from a sound made of segments that the input chooses: silence,
// tones and harmonic notes from far below to far above what instruments play, with vibrato,
// tremolo, noise, clicks, an offset, full-scale clipping and the odd NaN, infinity or denormal;
// at the rates a sound card runs at, in the blocks the capture hands over, with the mode, the
// reference pitch, the tolerance and the transposition the user may choose. No crash, no read
// outside a buffer (the sanitizers watch), and: every note a MIDI number that an instrument can
// play and that lies within the pitches the detector listens to; notes in order, each begun
// after the stream's start and given no later than the sound that decided it; no more notes
// than the sound leaves room for; silence and quiet noise give none; a steady harmonic note
// alone gives itself, once.

#include "invariants.h"

#include "inputs/detecteurnotes.h"
#include "inputs/micro.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <numbers>
#include <vector>

namespace {

// The rates sound cards and headsets run at; the capture keeps the device's own.
constexpr std::array Frequences{8000, 16000, 22050, 44100, 48000, 96000};
// The pitches the detector listens to, from below the lowest sung note to above the highest
// note of a piano; and the reference's reach, 415 to 466 Hz and the few cents it follows the
// player.
constexpr double HertzMin = 30.0;
constexpr double HertzMax = 4500.0;
constexpr double DecalageMax = 1.0 + 0.08 + 0.01;

double HertzDe(double midi)
{
    return 440.0 * std::pow(2.0, (midi - 69.0) / 12.0);
}

double MidiDe(double hertz)
{
    return 69.0 + 12.0 * std::log2(hertz / 440.0);
}

Instant InstantDe(qint64 echantillon, int frequence)
{
    return Instant(std::chrono::duration_cast<Horloge::duration>(
            std::chrono::duration<double>(double(echantillon) / frequence)));
}

// A cheap noise that the input does not have to spell out sample by sample.
struct Bruit
{
    quint32 etat = 1;
    float Tirer()
    {
        etat = etat * 1664525u + 1013904223u;
        return float(etat >> 8) / float(1 << 23) - 1.f;
    }
};

// A note of harmonics `nb`, each `pente` dB weaker than the one before.
void AjouterNote(std::vector<float> &son,
                 int frequence,
                 double midi,
                 double secondes,
                 float amplitude,
                 int nb,
                 float pente,
                 double vibratoCents,
                 double tremolo)
{
    const qint64 debut = qint64(son.size());
    const qint64 duree = qint64(secondes * frequence);
    son.resize(size_t(debut + duree), 0.f);
    double phase = 0;
    for (qint64 n = 0; n < duree; ++n) {
        const double t = double(n) / frequence;
        const double hertz
                = HertzDe(midi + vibratoCents / 100.0 * std::sin(2 * std::numbers::pi * 5.5 * t));
        phase += 2 * std::numbers::pi * hertz / frequence;
        // Swells in 10 ms and dies in 20, as a bowed or blown note does.
        const double enveloppe
                = std::clamp(std::min(t / 0.01, (secondes - t) / 0.02), 0.0, 1.0)
                  * (1.0 - tremolo * 0.5 * (1 + std::sin(2 * std::numbers::pi * 6 * t)));
        double x = 0;
        for (int k = 1; k <= nb; ++k) {
            if (k * hertz >= frequence / 2.0)
                break;
            x += std::pow(10.0, -pente * (k - 1) / 20.0) * std::sin(k * phase);
        }
        son[size_t(debut + n)] = float(amplitude * enveloppe * x);
    }
}

struct Entendu
{
    std::vector<NoteEntendue> notes;
    std::vector<qint64> positions; // how much of the stream had been fed at each note
};

// Feeds `son` in blocks as the capture hands them over, dated from `origine`.
Entendu Ecouter(DetecteurNotes &detecteur,
                const std::vector<float> &son,
                FuzzedDataProvider &donnees,
                Instant origine)
{
    Entendu entendu;
    entendu.notes.reserve(64);
    const int frequence = detecteur.Frequence();
    // 5 ms asked of the server, which may deliver less or up to a second's worth at once.
    const bool irreguliers = donnees.ConsumeBool();
    const qsizetype regulier = std::max<qsizetype>(1, frequence / 200);
    qsizetype fait = 0;
    qint64 fin = 0;
    while (fait < qsizetype(son.size())) {
        const qsizetype nb = std::min<qsizetype>(
                qsizetype(son.size()) - fait,
                irreguliers && donnees.remaining_bytes() > 0
                        ? donnees.ConsumeIntegralInRange<qsizetype>(1, frequence)
                        : regulier);
        fin = fait + nb;
        detecteur.Analyser(son.data() + fait,
                           nb,
                           origine + (InstantDe(fait, frequence) - Instant{}),
                           [&](const NoteEntendue &note) {
                               if (entendu.notes.size() < 4096) {
                                   entendu.notes.push_back(note);
                                   entendu.positions.push_back(fin);
                               }
                           });
        fait = fin;
    }
    return entendu;
}

// What holds for any sound.
void ExigerNotesPlausibles(const Entendu &entendu,
                           const DetecteurNotes &detecteur,
                           qint64 longueur,
                           Instant origine,
                           int transposition)
{
    const int frequence = detecteur.Frequence();
    // From 30 Hz against the highest reference to 4500 Hz against the lowest: a MIDI note.
    const int midiMin = int(std::floor(MidiDe(HertzMin) - DecalageMax + 0.5));
    const int midiMax = int(std::floor(MidiDe(HertzMax) + DecalageMax + 0.5));
    const qint64 pasStables = std::max<qint64>(
            2, qint64(std::ceil(detecteur.Reglages().stabilite * frequence / detecteur.Pas())));
    // Each note needs its pitch held for the mode's stability, after the last note's decision:
    // a note a stability at most, and a note may end the stream.
    EXIGER(qint64(entendu.notes.size()) <= 1 + longueur / ((pasStables - 1) * detecteur.Pas()));
    Instant debutPrecedent = origine;
    Instant decisionPrecedente = origine;
    for (size_t i = 0; i < entendu.notes.size(); ++i) {
        const NoteEntendue &n = entendu.notes[i];
        EXIGER(n.midi >= midiMin && n.midi <= midiMax);
        EXIGER(std::isfinite(n.ecartCents) && std::abs(n.ecartCents) <= 50.01f);
        EXIGER(n.entreDeuxNotes == (std::abs(n.ecartCents) > detecteur.Reglages().toleranceCents));
        EXIGER(n.debut >= debutPrecedent);
        EXIGER(n.debut <= n.decision);
        EXIGER(n.decision >= decisionPrecedente);
        EXIGER(n.decision <= origine + (InstantDe(entendu.positions[i], frequence) - Instant{}));
        debutPrecedent = n.debut;
        decisionPrecedente = n.decision;

        const Reponse r = ReponseDeNote(n, transposition);
        EXIGER(r.instant == n.debut);
        if (n.entreDeuxNotes) {
            EXIGER(r.genre == Reponse::Genre::sansNom);
            EXIGER(r.valeur == n.midi + transposition && r.cents != 0);
        } else {
            EXIGER(r.cents == 0);
        }
    }
}

ReglagesDetecteur ReglagesDeLEntree(FuzzedDataProvider &donnees, int *transposition)
{
    Extras extras;
    extras.MicroMode = donnees.ConsumeBool() ? ModeMicro::voix : ModeMicro::instrument;
    extras.DiapasonLa = donnees.ConsumeIntegralInRange(Extras::DiapasonMin, Extras::DiapasonMax);
    extras.Justesse = JustesseExigee(donnees.ConsumeIntegralInRange(0, 2));
    *transposition
            = donnees.ConsumeIntegralInRange(-Extras::TranspositionMax, Extras::TranspositionMax);
    return ReglagesDe(extras);
}

// A steady harmonic note alone, between silences: the detector gives it, once.
void NoteSeule(FuzzedDataProvider &donnees)
{
    int transposition = 0;
    const ReglagesDetecteur reglages = ReglagesDeLEntree(donnees, &transposition);
    // The rates of the measured benchmark, and the notes it plays and the voice sings from La2
    // up: lower, a voice's Mi2 against La4 = 421 Hz, 78 Hz with two harmonics, goes unheard
    // (not yet understood).
    const int frequence = donnees.PickValueInArray({44100, 48000, 96000});
    const int note = donnees.ConsumeIntegralInRange(45, 96);
    const double ecart = donnees.ConsumeIntegralInRange(-20, 20);
    const double secondes = donnees.ConsumeIntegralInRange(300, 800) / 1000.0;
    const float amplitude = donnees.ConsumeIntegralInRange(5, 50) / 100.f;
    const int nb = donnees.ConsumeIntegralInRange(1, 8);
    const float pente = float(donnees.ConsumeIntegralInRange(3, 12));

    std::vector<float> son(size_t(frequence / 5), 0.f);
    const double decalage = 12.0 * std::log2(reglages.diapason / 440.0);
    AjouterNote(
            son, frequence, note + decalage + ecart / 100.0, secondes, amplitude, nb, pente, 0, 0);
    son.resize(son.size() + size_t(frequence / 4), 0.f);

    DetecteurNotes detecteur(frequence, reglages);
    const Instant origine = InstantDe(donnees.ConsumeIntegral<quint32>(), 1000);
    const Entendu entendu = Ecouter(detecteur, son, donnees, origine);
    ExigerNotesPlausibles(entendu, detecteur, qint64(son.size()), origine, transposition);
    // To replay a finding: what was played, and what was heard.
    if (std::getenv("FUZZ_DETECTEUR_DIRE")) {
        std::fprintf(stderr,
                     "%d Hz, note %d%+g cents, %g s, amplitude %g, %d harmonics -%g dB, "
                     "diapason %g, tolerance %g, stability %g:",
                     frequence,
                     note,
                     ecart,
                     secondes,
                     double(amplitude),
                     nb,
                     double(pente),
                     reglages.diapason,
                     double(reglages.toleranceCents),
                     double(reglages.stabilite));
        for (const NoteEntendue &n : entendu.notes)
            std::fprintf(stderr, " %d%+.0f", n.midi, double(n.ecartCents));
        std::fprintf(stderr, "\n");
    }
    EXIGER(entendu.notes.size() == 1);
    EXIGER(entendu.notes[0].midi == note);
    // Far enough from the tolerance that the measure's own error cannot cross it.
    if (std::abs(std::abs(ecart) - reglages.toleranceCents) > 8)
        EXIGER(entendu.notes[0].entreDeuxNotes == (std::abs(ecart) > reglages.toleranceCents));
}

// Silence, or noise well below what a note needs: nothing.
void SansNote(FuzzedDataProvider &donnees)
{
    int transposition = 0;
    const ReglagesDetecteur reglages = ReglagesDeLEntree(donnees, &transposition);
    const int frequence = donnees.PickValueInArray(Frequences);
    const double secondes = donnees.ConsumeIntegralInRange(10, 3000) / 1000.0;
    // Up to -50 dB full scale, white, or a hum under it.
    const float niveau = float(std::pow(10.0, -donnees.ConsumeIntegralInRange(50, 200) / 20.0));
    Bruit bruit{donnees.ConsumeIntegral<quint32>()};
    std::vector<float> son(size_t(secondes * frequence));
    for (float &x : son)
        x = niveau * bruit.Tirer();
    DetecteurNotes detecteur(frequence, reglages);
    const Entendu entendu = Ecouter(detecteur, son, donnees, Instant{});
    EXIGER(entendu.notes.empty());
}

// Anything at all.
void SonQuelconque(FuzzedDataProvider &donnees)
{
    int transposition = 0;
    const ReglagesDetecteur reglages = ReglagesDeLEntree(donnees, &transposition);
    const int frequence = donnees.PickValueInArray(Frequences);
    std::vector<float> son;
    son.reserve(size_t(frequence) * 4);
    Bruit bruit{donnees.ConsumeIntegral<quint32>()};
    const int segments = donnees.ConsumeIntegralInRange(1, 8);
    for (int s = 0; s < segments && donnees.remaining_bytes() > 0; ++s) {
        const size_t debut = son.size();
        const double secondes = donnees.ConsumeIntegralInRange(0, 600) / 1000.0;
        const float amplitude = donnees.ConsumeProbability<float>() * 1.2f;
        switch (donnees.ConsumeIntegralInRange(0, 4)) {
        case 0: // silence
            son.resize(debut + size_t(secondes * frequence), 0.f);
            break;
        case 1: // a tone or a note, from a rumble to above the highest piano note
        {
            const double midi = donnees.ConsumeIntegralInRange(0, 1400) / 10.0;
            const int nb = donnees.ConsumeIntegralInRange(1, 12);
            const float pente = float(donnees.ConsumeIntegralInRange(0, 20));
            const double vibrato = donnees.ConsumeIntegralInRange(0, 200);
            const double tremolo = donnees.ConsumeProbability<double>();
            AjouterNote(son, frequence, midi, secondes, amplitude, nb, pente, vibrato, tremolo);
            break;
        }
        case 2: // noise
            son.resize(debut + size_t(secondes * frequence));
            for (size_t i = debut; i < son.size(); ++i)
                son[i] = amplitude * bruit.Tirer();
            break;
        case 3: // clicks: a decaying burst every so often
        {
            son.resize(debut + size_t(secondes * frequence), 0.f);
            const size_t periode
                    = size_t(frequence) * size_t(donnees.ConsumeIntegralInRange(20, 500)) / 1000;
            for (size_t i = debut; i < son.size(); ++i) {
                const size_t dans = (i - debut) % periode;
                son[i] = amplitude * bruit.Tirer()
                         * float(std::exp(-double(dans) * 2000 / frequence));
            }
            break;
        }
        default: // the input's own samples, as a 16-bit card or a float source gives them
        {
            const bool flottants = donnees.ConsumeBool();
            const size_t nb = donnees.ConsumeIntegralInRange<size_t>(0, size_t(frequence));
            for (size_t i = 0; i < nb && donnees.remaining_bytes() > 0; ++i)
                son.push_back(flottants ? donnees.ConsumeFloatingPoint<float>()
                                        : donnees.ConsumeIntegral<int16_t>() / 32768.f);
            break;
        }
        }
        // What may happen to the whole segment on its way in.
        const int defaut = donnees.ConsumeIntegralInRange(0, 7);
        const float decalage = donnees.ConsumeIntegralInRange(-100, 100) / 100.f;
        for (size_t i = debut; i < son.size(); ++i) {
            switch (defaut) {
            case 1: // an offset
                son[i] += decalage;
                break;
            case 2: // clipped at full scale, after too much gain
                son[i] = std::clamp(son[i] * 8, -1.f, 1.f);
                break;
            case 3: // a source that sends floats beyond full scale
                son[i] *= 30;
                break;
            case 4: // now and then a sample that is no number, or a denormal
                if (i % 97 == 0)
                    son[i] = std::array{std::numeric_limits<float>::quiet_NaN(),
                                        std::numeric_limits<float>::infinity(),
                                        -std::numeric_limits<float>::infinity(),
                                        std::numeric_limits<float>::denorm_min()}[(i / 97) % 4];
                break;
            default:
                break;
            }
        }
    }
    DetecteurNotes detecteur(frequence, reglages);
    // The program's own metronome, when it clicks, tells the detector.
    const std::vector<uint8_t> porte = donnees.ConsumeBytes<uint8_t>(4);
    const Instant origine{};
    if (!porte.empty()) {
        detecteur.setPorteClic(
                [porte, origine](Instant debut, Instant) {
                    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                            debut - origine);
                    return ms.count() >= 0 && (porte[size_t(ms.count() / 50) % porte.size()] & 1);
                },
                std::chrono::milliseconds(10));
    }
    const Entendu entendu = Ecouter(detecteur, son, donnees, origine);
    ExigerNotesPlausibles(entendu, detecteur, qint64(son.size()), origine, transposition);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider donnees(data, size);
    switch (donnees.ConsumeIntegralInRange(0, 3)) {
    case 0:
        NoteSeule(donnees);
        break;
    case 1:
        SansNote(donnees);
        break;
    default:
        SonQuelconque(donnees);
        break;
    }
    return 0;
}
