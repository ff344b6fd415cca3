#pragma once

#include "sound/calendrierclics.h"
#include "sound/lecteurson.h"

#include <QObject>
#include <QString>

#include <array>
#include <atomic>
#include <memory>

// Plays nothing: with the integrated output the click is already in the stream, and the run
// control's ticks only draw.
class LecteurMuet : public LecteurDeSon
{
public:
    void MyPlaySound(const QString &) override {}
};

// What the stream's thread publishes and any thread reads, without a lock: one writer at a
// time, readers retry while a write is under way.
class EcouteAtomique
{
public:
    struct Etat
    {
        bool actif = false;
        Cadence cadence;
        int taux = 48000;
        qint64 dureeClic = 0; // frames
        RepereEcoute repere;
    };

    void Ecrire(const Etat &etat);
    Etat Lire() const;

private:
    static constexpr int NbMots = 8;
    std::atomic<quint32> m_version{0};
    std::array<std::atomic<qint64>, NbMots> m_mots{};
};

// The integrated metronome: one output stream opened when an exercise starts and kept until it
// stops, into which the click is mixed at the frames the calendar gives. Lives on the main
// thread; the queries marked so may be called from any thread. Its stream comes from the module
// "son", loaded by CreerMetronomeIntegre() the first time it is needed.
class MetronomeIntegre : public QObject
{
    Q_OBJECT

public:
    enum class Demarrage {
        demarre,     // the stream plays the clicks
        sansSortie,  // no output device could be opened: use the external player
        sonIllisible // the sound file cannot be read: the exercise goes on without clicks
    };

    using QObject::QObject;

    // Reads the click, opens the output and starts the stream: its time 0 is now. On failure
    // `message` receives the French text for the user.
    virtual Demarrage
    Demarrer(const QString &fichierSon, Cadence cadence, bool accent, QString *message)
            = 0;
    virtual void Arreter() = 0;
    virtual bool Actif() const = 0;
    // Whether a sound server answers now; false with the French reason and its remedy.
    virtual bool ServeurJoignable(QString *erreur) const = 0;

    // Any thread. The steady-clock instant at which tick n (n ≥ 1) is heard, estimated from the
    // output's progress and latency; before the first estimate, from the start. While the
    // output is lost, the last estimate goes on at the clock's pace.
    virtual Instant InstantDuTop(qint64 n) const = 0;
    // Any thread. The instant at which click k (k ≥ 0) starts to be heard.
    virtual Instant InstantDuClic(qint64 k) const = 0;
    // Any thread. Whether a click is heard at some moment between `debut` and `fin`; false when
    // the metronome is not playing.
    virtual bool ClicEntendu(Instant debut, Instant fin) const = 0;

    // How many times in the run the output found nothing to play: each gap delays every later
    // click, and the displays with them.
    virtual int Interruptions() const = 0;

    // The texts for the user.
    static QString MessageSansSortie();
    static QString MessagePanne();
    static QString MessageRetablie();

signals:
    // The output stopped during a run (the server or the device went away, or it stood still);
    // emitted once per loss, on the main thread. The stream is opened again as soon as it can
    // be, its clicks where they were due.
    void panne(const QString &message);
    // The output lost is heard again.
    void retablie(const QString &message);
};

// The integrated metronome, its module loaded the first time; null, with the French reason in
// `erreur`, when the module cannot be loaded.
std::unique_ptr<MetronomeIntegre> CreerMetronomeIntegre(QString *erreur = nullptr);

// The module's entry point: MetronomeIntegre *portelecteur_metronome_integre().
using FabriqueMetronome = MetronomeIntegre *();
