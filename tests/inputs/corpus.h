#pragma once

// Recorded instruments for the microphone's tests and benchmark: Debian's sampled General MIDI
// sound fonts played note by note by FluidSynth, at test time, never kept as audio. Natural
// notes over each instrument's usual range in an order drawn from a seed, detached at 2 notes a
// second or legato at 3, some notes played again at once (re-articulated), dynamics from p to
// f; clean, with a room's noise at 20 dB SNR, or in a reverberant room (sox's reverb). Same
// samples on every run.

#include "sonsmicro.h"

#include "inputs/detecteurnotes.h"

#include <fluidsynth.h>

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <optional>
#include <random>
#include <vector>

namespace Corpus {

using SonsMicro::Rendu;

inline constexpr int Frequence = 48000;

// The two sound fonts: the first is the one the detector is tuned on (half of its instruments);
// the second, sampled apart, is held out whole.
enum class Police : quint8 { fluid, timgm };

inline QString CheminDePolice(Police police)
{
    return police == Police::fluid ? QStringLiteral("/usr/share/sounds/sf2/FluidR3_GM.sf2")
                                   : QStringLiteral("/usr/share/sounds/sf2/TimGM6mb.sf2");
}

inline const char *NomDePolice(Police police)
{
    return police == Police::fluid ? "FluidR3" : "TimGM6mb";
}

struct Instrument
{
    const char *nom = "";
    int programme = 0; // General MIDI, from 0
    int bas = 60;      // the usual range, sounding MIDI numbers
    int haut = 84;
    bool reglage = false; // the detector is tuned on it; otherwise held out
    bool voix = false;    // sung: heard with the microphone set to the voice
};

// Every register: keyboards, plucked strings, bowed strings high and low, flutes, reeds,
// brasses, low woodwinds, sung vowels. The first of each pair is tuned on, the second held out.
// FluidR3's double bass is silent above La3.
inline const std::vector<Instrument> &Instruments()
{
    static const std::vector<Instrument> instruments = {
            {"piano", 0, 36, 96, true},
            {"clavecin", 6, 41, 89, false},
            {"guitare", 24, 40, 76, true},
            {"harpe", 46, 36, 91, false},
            {"violon", 40, 55, 93, true},
            {"alto", 41, 48, 84, false},
            {"violoncelle", 42, 36, 76, true},
            {"contrebasse", 43, 28, 57, false},
            {"flûte", 73, 60, 96, true},
            {"flûte à bec", 74, 60, 91, false},
            {"clarinette", 71, 50, 91, true},
            {"hautbois", 68, 58, 91, false},
            {"saxophone alto", 65, 49, 80, true},
            {"saxophone ténor", 66, 44, 75, false},
            {"trompette", 56, 52, 82, true},
            {"trombone", 57, 40, 72, false},
            {"basson", 70, 34, 72, true},
            {"cor", 60, 41, 77, false},
            {"voix « ou »", 53, 48, 79, true, true},
            {"chœur « a »", 52, 48, 79, false, true},
    };
    return instruments;
}

inline const Instrument *InstrumentNomme(const QString &nom)
{
    for (const Instrument &i : Instruments()) {
        if (QString::fromUtf8(i.nom) == nom)
            return &i;
    }
    return nullptr;
}

enum class Jeu : quint8 { detache, lie };
enum class Salle : quint8 { nette, bruit, reverb };

inline const char *NomDeJeu(Jeu jeu)
{
    return jeu == Jeu::detache ? "détaché" : "lié";
}

inline const char *NomDeSalle(Salle salle)
{
    switch (salle) {
    case Salle::nette:
        return "net";
    case Salle::bruit:
        return "bruit 20 dB";
    case Salle::reverb:
        return "réverbération";
    }
    return "";
}

// One note played: its sounding pitch, its start and its length in seconds, its velocity.
struct NoteCorpus
{
    int midi = 69;
    double debut = 0;
    double duree = 0.5;
    int velocite = 90;
};

// The natural notes of the instrument's range, each once, in an order drawn from `graine`; one
// in five played again at once. Detached: 2 notes a second, each sounding 60 % of its time;
// legato: 3 a second, each until the next, a repeated note lifted for 40 ms. Velocities from 40
// (p) to 112 (f). `nbMax` > 0 keeps the first notes only.
inline std::vector<NoteCorpus>
Partition(const Instrument &instrument, Jeu jeu, unsigned graine, int nbMax = 0, double debut = 0.5)
{
    std::mt19937 generateur(graine);
    std::vector<int> hauteurs = SonsMicro::NotesNaturelles(instrument.bas, instrument.haut);
    std::shuffle(hauteurs.begin(), hauteurs.end(), generateur);
    std::vector<int> suite;
    std::uniform_int_distribution<int> de(0, 4);
    for (int h : hauteurs) {
        suite.push_back(h);
        if (de(generateur) == 0)
            suite.push_back(h);
    }
    if (nbMax > 0 && int(suite.size()) > nbMax)
        suite.resize(size_t(nbMax));
    std::uniform_int_distribution<int> velocites(40, 112);
    const double periode = jeu == Jeu::detache ? 0.5 : 1.0 / 3;
    std::vector<NoteCorpus> notes;
    for (size_t i = 0; i < suite.size(); ++i) {
        NoteCorpus n;
        n.midi = suite[i];
        n.debut = debut + double(i) * periode;
        n.duree = jeu == Jeu::detache ? 0.6 * periode : periode;
        n.velocite = velocites(generateur);
        if (jeu == Jeu::lie && !notes.empty() && notes.back().midi == n.midi)
            notes.back().duree -= 0.04;
        notes.push_back(n);
    }
    return notes;
}

// FluidSynth with one sound font, without its own reverb or chorus.
class Synthetiseur
{
public:
    explicit Synthetiseur(Police police)
    {
        fluid_set_log_function(FLUID_WARN, nullptr, nullptr);
        fluid_set_log_function(FLUID_INFO, nullptr, nullptr);
        m_reglages.reset(new_fluid_settings());
        fluid_settings_setnum(m_reglages.get(), "synth.sample-rate", Frequence);
        fluid_settings_setint(m_reglages.get(), "synth.reverb.active", 0);
        fluid_settings_setint(m_reglages.get(), "synth.chorus.active", 0);
        fluid_settings_setnum(m_reglages.get(), "synth.gain", 0.5);
        fluid_settings_setint(m_reglages.get(), "synth.dynamic-sample-loading", 1);
        m_synthe.reset(new_fluid_synth(m_reglages.get()));
        const QString chemin = CheminDePolice(police);
        if (!QFile::exists(chemin)) {
            m_erreur = QStringLiteral("%1 is not installed").arg(chemin);
            return;
        }
        m_police = fluid_synth_sfload(m_synthe.get(), chemin.toLocal8Bit().constData(), 1);
        if (m_police == FLUID_FAILED)
            m_erreur = QStringLiteral("FluidSynth cannot load %1").arg(chemin);
    }

    bool Pret() const { return m_erreur.isEmpty(); }
    QString Erreur() const { return m_erreur; }

    // The notes played by `instrument`, mono, its peak at -6 dBFS, with 1.5 s of silence after
    // the last note.
    Rendu Jouer(const Instrument &instrument, const std::vector<NoteCorpus> &notes)
    {
        Rendu rendu;
        rendu.frequence = Frequence;
        if (!Pret() || notes.empty())
            return rendu;
        fluid_synth_system_reset(m_synthe.get());
        fluid_synth_program_select(m_synthe.get(), 0, m_police, 0, instrument.programme);
        struct Evenement
        {
            qint64 echantillon;
            bool debut;
            int midi;
            int velocite;
        };
        std::vector<Evenement> evenements;
        double fin = 0;
        for (const NoteCorpus &n : notes) {
            evenements.push_back(
                    {qint64(std::llround(n.debut * Frequence)), true, n.midi, n.velocite});
            evenements.push_back(
                    {qint64(std::llround((n.debut + n.duree) * Frequence)), false, n.midi, 0});
            fin = std::max(fin, n.debut + n.duree);
        }
        // At the same instant, a note ends before the next begins.
        std::stable_sort(evenements.begin(), evenements.end(), [](const auto &a, const auto &b) {
            return a.echantillon < b.echantillon
                   || (a.echantillon == b.echantillon && !a.debut && b.debut);
        });
        const qint64 total = qint64(std::llround((fin + 1.5) * Frequence));
        std::vector<float> gauche(size_t(total), 0.f), droite(size_t(total), 0.f);
        rendu.actif.assign(size_t(total), false);
        qint64 position = 0;
        const auto avancer = [&](qint64 jusque) {
            while (position < jusque) {
                const int n = int(std::min<qint64>(jusque - position, 4096));
                fluid_synth_write_float(m_synthe.get(),
                                        n,
                                        gauche.data() + position,
                                        0,
                                        1,
                                        droite.data() + position,
                                        0,
                                        1);
                position += n;
            }
        };
        for (const Evenement &e : evenements) {
            avancer(std::min(e.echantillon, total));
            if (e.debut)
                fluid_synth_noteon(m_synthe.get(), 0, e.midi, e.velocite);
            else
                fluid_synth_noteoff(m_synthe.get(), 0, e.midi);
        }
        avancer(total);
        fluid_synth_all_sounds_off(m_synthe.get(), 0);

        rendu.echantillons.resize(size_t(total));
        float crete = 1e-9f;
        for (size_t i = 0; i < rendu.echantillons.size(); ++i) {
            rendu.echantillons[i] = 0.5f * (gauche[i] + droite[i]);
            crete = std::max(crete, std::abs(rendu.echantillons[i]));
        }
        for (float &x : rendu.echantillons)
            x *= 0.5f / crete;
        for (const NoteCorpus &n : notes) {
            const qint64 a = qint64(n.debut * Frequence),
                         b = qint64((n.debut + n.duree) * Frequence);
            for (qint64 i = std::max<qint64>(a, 0); i < std::min(b, total); ++i)
                rendu.actif[size_t(i)] = true;
        }
        return rendu;
    }

private:
    struct LibererReglages
    {
        void operator()(fluid_settings_t *r) const { delete_fluid_settings(r); }
    };
    struct LibererSynthe
    {
        void operator()(fluid_synth_t *s) const { delete_fluid_synth(s); }
    };
    std::unique_ptr<fluid_settings_t, LibererReglages> m_reglages;
    std::unique_ptr<fluid_synth_t, LibererSynthe> m_synthe; // declared after: deleted first
    int m_police = FLUID_FAILED;
    QString m_erreur;
};

// The same sound played `cents` sharp (flat when negative), as by an instrument tuned away from
// La = 440 Hz: read faster or slower, so that every preset is detuned alike; the notes' times
// follow.
inline void Desaccorder(Rendu &rendu, std::vector<NoteCorpus> &notes, double cents)
{
    const double rapport = std::pow(2.0, cents / 1200);
    const std::vector<float> avant = rendu.echantillons;
    const std::vector<bool> actifAvant = rendu.actif;
    const size_t n = size_t(double(avant.size()) / rapport);
    rendu.echantillons.assign(n, 0.f);
    rendu.actif.assign(n, false);
    for (size_t i = 0; i < n; ++i) {
        const double x = double(i) * rapport;
        const size_t j = size_t(x);
        const double a = x - double(j);
        const float suivant = j + 1 < avant.size() ? avant[j + 1] : 0.f;
        rendu.echantillons[i] = float((1 - a) * avant[std::min(j, avant.size() - 1)] + a * suivant);
        rendu.actif[i] = actifAvant[std::min(j, actifAvant.size() - 1)];
    }
    for (NoteCorpus &note : notes) {
        note.debut /= rapport;
        note.duree /= rapport;
    }
}

// A room's noise, pink (Paul Kellet's filter on a seeded white noise), whose power is `snr` dB
// under the mean power of the notes while they sound.
inline void AjouterBruitDeSalle(Rendu &rendu, double snr, unsigned graine)
{
    double puissance = 0;
    qint64 actifs = 0;
    for (size_t i = 0; i < rendu.echantillons.size(); ++i) {
        if (rendu.actif[i]) {
            puissance += double(rendu.echantillons[i]) * rendu.echantillons[i];
            ++actifs;
        }
    }
    if (actifs == 0)
        return;
    std::mt19937 generateur(graine);
    std::normal_distribution<double> loi(0.0, 1.0);
    std::vector<double> bruit(rendu.echantillons.size());
    double b0 = 0, b1 = 0, b2 = 0, puissanceBruit = 0;
    for (double &x : bruit) {
        const double w = loi(generateur);
        b0 = 0.99765 * b0 + w * 0.0990460;
        b1 = 0.96300 * b1 + w * 0.2965164;
        b2 = 0.57000 * b2 + w * 1.0526913;
        x = b0 + b1 + b2 + w * 0.1848;
        puissanceBruit += x * x;
    }
    puissanceBruit /= double(bruit.size());
    const double gain
            = std::sqrt(puissance / double(actifs) * std::pow(10.0, -snr / 10) / puissanceBruit);
    for (size_t i = 0; i < bruit.size(); ++i)
        rendu.echantillons[i] += float(gain * bruit[i]);
}

// The same sound in a reverberant room, through sox's reverb (reverberance 60 %, a middle-sized
// room, 10 ms before the first reflection). False, with the reason, when sox cannot do it.
inline bool Reverberer(Rendu &rendu, QString *erreur)
{
    if (QStandardPaths::findExecutable(QStringLiteral("sox")).isEmpty()) {
        *erreur = QStringLiteral("sox is not installed");
        return false;
    }
    const QStringList format = {QStringLiteral("-t"),
                                QStringLiteral("raw"),
                                QStringLiteral("-e"),
                                QStringLiteral("floating-point"),
                                QStringLiteral("-b"),
                                QStringLiteral("32"),
                                QStringLiteral("-c"),
                                QStringLiteral("1"),
                                QStringLiteral("-r"),
                                QString::number(rendu.frequence)};
    QProcess sox;
    sox.start(QStringLiteral("sox"),
              QStringList{QStringLiteral("-q")} + format + QStringList{QStringLiteral("-")} + format
                      + QStringList{QStringLiteral("-"),
                                    QStringLiteral("reverb"),
                                    QStringLiteral("60"),
                                    QStringLiteral("50"),
                                    QStringLiteral("70"),
                                    QStringLiteral("100"),
                                    QStringLiteral("10")});
    if (!sox.waitForStarted(5000)) {
        *erreur = QStringLiteral("sox did not start");
        return false;
    }
    QByteArray sortie;
    const char *donnees = reinterpret_cast<const char *>(rendu.echantillons.data());
    const qint64 taille = qint64(rendu.echantillons.size() * sizeof(float));
    qint64 ecrit = 0;
    while (ecrit < taille) {
        const qint64 n = sox.write(donnees + ecrit, std::min<qint64>(taille - ecrit, 1 << 16));
        if (n < 0)
            break;
        ecrit += n;
        sox.waitForBytesWritten(1000);
        sortie += sox.readAllStandardOutput();
    }
    sox.closeWriteChannel();
    while (sox.state() != QProcess::NotRunning && sox.waitForReadyRead(10000))
        sortie += sox.readAllStandardOutput();
    sox.waitForFinished(10000);
    sortie += sox.readAllStandardOutput();
    if (sox.exitCode() != 0 || sortie.size() < taille) {
        *erreur = QStringLiteral("sox failed: ")
                  + QString::fromLocal8Bit(sox.readAllStandardError());
        return false;
    }
    std::memcpy(rendu.echantillons.data(), sortie.constData(), size_t(taille));
    return true;
}

// What a detector heard in a sound, fed in blocks of 5 ms dated from instant 0, as the program
// feeds it.
template<typename Detecteur>
std::vector<NoteEntendue> Ecouter(Detecteur &detecteur, const Rendu &rendu, qsizetype bloc = 240)
{
    std::vector<NoteEntendue> notes;
    const std::vector<float> &e = rendu.echantillons;
    for (qsizetype i = 0; i < qsizetype(e.size()); i += bloc) {
        const qsizetype nb = std::min(bloc, qsizetype(e.size()) - i);
        const Instant debut(std::chrono::duration_cast<Horloge::duration>(
                std::chrono::duration<double>(double(i) / rendu.frequence)));
        detecteur.Analyser(
                e.data() + i, nb, debut, [&](const NoteEntendue &n) { notes.push_back(n); });
    }
    return notes;
}

inline double Secondes(Instant instant)
{
    return std::chrono::duration<double>(instant.time_since_epoch()).count();
}

// The verdicts on a played sequence. An answer belongs to the note being played at the instant
// it dates its note from (from 80 ms before a note's start to 80 ms before the next one's): the
// first is that note's verdict, any other is an extra answer, and so is one before the first
// note or long after the last.
struct Bilan
{
    int notes = 0;
    int justes = 0;
    int fausses = 0;
    int octaves = 0;   // of the wrong ones: the right name an octave or more away
    int entreDeux = 0; // of the wrong ones: between two notes
    int manquees = 0;
    int extras = 0;
    std::vector<double> latences;       // ms from a right note's start to its verdict
    std::vector<double> latencesAigues; // the same, above Do4
    QStringList details;                // one line per fault

    void Ajouter(const Bilan &b)
    {
        notes += b.notes;
        justes += b.justes;
        fausses += b.fausses;
        octaves += b.octaves;
        entreDeux += b.entreDeux;
        manquees += b.manquees;
        extras += b.extras;
        latences.insert(latences.end(), b.latences.begin(), b.latences.end());
        latencesAigues.insert(
                latencesAigues.end(), b.latencesAigues.begin(), b.latencesAigues.end());
        details += b.details;
    }
    double Part() const { return notes ? 100.0 * justes / notes : 0; }
};

inline Bilan Juger(const std::vector<NoteCorpus> &notes, const std::vector<NoteEntendue> &entendues)
{
    constexpr double Avance = 0.08;
    Bilan bilan;
    bilan.notes = int(notes.size());
    std::vector<bool> prise(notes.size(), false);
    for (const NoteEntendue &n : entendues) {
        const double t = Secondes(n.debut);
        std::optional<size_t> note;
        for (size_t i = 0; i < notes.size(); ++i) {
            const double suivante = i + 1 < notes.size() ? notes[i + 1].debut
                                                         : notes[i].debut + notes[i].duree + 1.0;
            if (t >= notes[i].debut - Avance && t < suivante - Avance)
                note = i;
        }
        const QString quand = QString::number(t, 'f', 3);
        if (!note || prise[*note]) {
            ++bilan.extras;
            bilan.details << QStringLiteral("extra %1%2 at %3 s")
                                     .arg(n.entreDeuxNotes ? QStringLiteral("~") : QString())
                                     .arg(n.midi)
                                     .arg(quand);
            continue;
        }
        prise[*note] = true;
        const NoteCorpus &jouee = notes[*note];
        if (n.midi == jouee.midi && !n.entreDeuxNotes) {
            ++bilan.justes;
            const double latence = (Secondes(n.decision) - jouee.debut) * 1000;
            bilan.latences.push_back(latence);
            if (jouee.midi > 60)
                bilan.latencesAigues.push_back(latence);
            continue;
        }
        ++bilan.fausses;
        if (n.entreDeuxNotes)
            ++bilan.entreDeux;
        else if ((n.midi - jouee.midi) % 12 == 0)
            ++bilan.octaves;
        bilan.details << QStringLiteral("%1 heard as %2%3 (%4 c) at %5 s")
                                 .arg(jouee.midi)
                                 .arg(n.entreDeuxNotes ? QStringLiteral("~") : QString())
                                 .arg(n.midi)
                                 .arg(double(n.ecartCents), 0, 'f', 0)
                                 .arg(quand);
    }
    for (size_t i = 0; i < notes.size(); ++i) {
        if (!prise[i]) {
            ++bilan.manquees;
            bilan.details << QStringLiteral("missed %1 at %2 s")
                                     .arg(notes[i].midi)
                                     .arg(notes[i].debut, 0, 'f', 3);
        }
    }
    return bilan;
}

} // namespace Corpus
