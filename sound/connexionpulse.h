#pragma once

#include <QList>
#include <QString>

#include <pulse/pulseaudio.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <optional>

// One connection to the sound server (PulseAudio, or PipeWire's PulseAudio service) through
// libpulse, with a thread of its own on which every callback of its streams runs. Each opening of
// a stream makes a new one: a server that restarted is found again by the next connection, and a
// connection that failed is simply dropped.
//
// Made, connected and destroyed on any thread but its own. Whatever touches the context or its
// streams from another thread holds the lock (Verrou).
class ConnexionPulse
{
public:
    // `nomDuFil` names libpulse's thread, as the system lists it.
    explicit ConnexionPulse(const char *nomDuFil = "son");
    ~ConnexionPulse(); // no callback runs once it returns
    ConnexionPulse(const ConnexionPulse &) = delete;
    ConnexionPulse &operator=(const ConnexionPulse &) = delete;

    // Connects within `limite`. False, with the French reason and its remedy, when no server
    // answers.
    bool Connecter(QString *erreur, std::chrono::milliseconds limite = std::chrono::seconds(2));

    // The connection broke since (the server stopped or went away). Any thread.
    bool Rompue() const { return m_rompue.load(std::memory_order_acquire); }

    pa_context *Contexte() const { return m_contexte; }
    pa_threaded_mainloop *Boucle() const { return m_boucle; }

    // Holds the loop's lock for its scope.
    class Verrou
    {
    public:
        explicit Verrou(const ConnexionPulse &connexion);
        ~Verrou();
        Verrou(const Verrou &) = delete;
        Verrou &operator=(const Verrou &) = delete;

    private:
        pa_threaded_mainloop *m_boucle;
    };

    // Under the lock, from another thread: waits until `fini()` is true, the connection broke or
    // `limite` passed; returns `fini()`. Callbacks that change what `fini` reads call Reveiller().
    bool Attendre(const std::function<bool()> &fini, std::chrono::milliseconds limite);
    // Under the lock: waits for the operation to finish (and unreferences it). False when the
    // connection broke or the limit passed first.
    bool Terminer(pa_operation *operation,
                  std::chrono::milliseconds limite = std::chrono::seconds(2));
    // On the loop's thread: wakes whoever waits in Attendre().
    void Reveiller();

    // Ends a stream of this connection and sets `flux` to null: none of its callbacks runs
    // once it returns. Takes the lock itself.
    void LacherFlux(pa_stream *&flux);

    struct Source
    {
        QString nom;           // the server's name: stable while the device stays the same
        QString description;   // as the desktop shows it
        bool moniteur = false; // what an output plays, not a microphone
        int frequence = 0;
    };
    // Under the lock. The inputs, or the one named, as the server has them now.
    QList<Source> Sources();
    std::optional<Source> SourceNommee(const QString &nom);
    // Under the lock. The server's default input and output.
    QString SourceParDefaut();
    QString SortieParDefaut();

private:
    static void EtatDuContexte(pa_context *contexte, void *moi);

    pa_threaded_mainloop *m_boucle = nullptr;
    pa_context *m_contexte = nullptr;
    std::atomic<bool> m_rompue = false;
};

// The texts for the learner.
QString MessageServeurSonAbsent();
