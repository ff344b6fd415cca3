#pragma once

#include "practice/reponse.h"

#include <QList>
#include <QObject>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>

class QThread;

// An input that the sound server offers: a microphone, a line input, or the monitor of an
// output (what it plays), which is no microphone and is listened to only when chosen.
struct EntreeAudio
{
    QString nom;         // the sound server's name of the source, as the settings keep it
    QString description; // what the user reads, as the desktop shows it
    bool parDefaut = false;
    bool moniteur = false;
};

// The inputs of the sound server: the default one first, then the other real inputs, then the
// monitors of outputs. Empty when there is none; when no server answers, `erreur` says so and
// what to do.
QList<EntreeAudio> EntreesAudio(QString *erreur = nullptr);

// One block of captured sound, mono.
struct BlocAudio
{
    const float *echantillons = nullptr; // valid during the call that hands the block over
    qsizetype nb = 0;
    int frequence = 0;
    Instant debut{};       // when its first sample reached the input (see CaptureAudio)
    float niveau = -120.f; // its peak, in dB below full scale
};

// Captures sound from one input of the sound server (PulseAudio, or PipeWire's PulseAudio
// service, through libpulse) and hands it over in blocks of float samples to one consumer.
//
// - Mono, at the device's rate unless another rate is asked for: the sound server then
//   converts (one way to get 16 kHz for speech without resampling in the program).
// - The chosen input or nothing: the server may not move the stream to another input (its
//   fallback when a USB microphone is unplugged is often an output's monitor). The default
//   input is taken only when it is no monitor.
// - Each block carries the steady-clock instant of its first sample, from the stream's own
//   clock: the sound server's count of what the input has recorded by now, latency included,
//   against the steady clock; bounded by when the blocks of the last second were read, since
//   nothing is read before it is recorded (DatationFlux).
// - The consumer runs on libpulse's thread, once per block, in order: it must not block nor
//   touch a widget, and it passes results to other threads by queued signals or lock-free
//   queues. The capture allocates nothing per block.
// - A watchdog: the server gone, the input gone, or no sound for 300 ms, and the input is lost:
//   erreur() says so once. With Options::reprendre it is then opened again as soon as it can
//   be, and retablie() says so.
// - The level is available at any time (Niveau()) and as the signal niveau(), about twenty
//   times a second, for a meter.
class CaptureAudio : public QObject
{
    Q_OBJECT

public:
    using Consommateur = std::function<void(const BlocAudio &)>;

    struct Options
    {
        QString source;         // the sound server's name of the input; empty: the default input
        int frequence = 0;      // samples per second; 0: the device's own rate
        int dureeBloc = 5;      // milliseconds of sound per block, asked of the server
        bool reprendre = false; // once lost, take the input back as soon as it returns
    };

    // How long the input may give nothing before it counts as lost.
    static constexpr auto SansSonMax = std::chrono::milliseconds(300);
    // How often a lost input is looked for again.
    static constexpr auto PeriodeDeReprise = std::chrono::milliseconds(250);

    explicit CaptureAudio(QObject *parent = nullptr);
    ~CaptureAudio() override;

    // Set while the capture is stopped.
    void setConsommateur(Consommateur consommateur);

    // Opens the input and starts capturing; returns once it runs. False, with a French
    // message in `erreur`, when there is no such input or it cannot be opened.
    bool Demarrer(const Options &options, QString *erreur = nullptr);
    // Stops, and waits until the consumer is no longer called. Harmless when stopped.
    void Arreter();

    bool Active() const { return m_active; }
    // Started, but lost since and not yet taken back.
    bool Perdue() const { return m_perdue.load(std::memory_order_relaxed); }
    int Frequence() const { return m_frequence; } // once started
    QString Source() const { return m_source; }   // the input in use, once started
    QString Description() const { return m_description; }
    float Niveau() const { return m_niveau.load(std::memory_order_relaxed); }

signals:
    void niveau(float decibels); // the peak of the last ~50 ms, in dB below full scale
    // The input is lost, in French: why, and what to do. Once per loss.
    void erreur(const QString &message);
    // The input lost is heard again (Options::reprendre), in French.
    void retablie(const QString &message);

private:
    class Travail;

    std::unique_ptr<QThread> m_fil;
    Travail *m_travail = nullptr; // lives on m_fil, deleted there
    Consommateur m_consommateur;
    bool m_active = false;
    int m_frequence = 0;
    QString m_source;
    QString m_description;
    std::atomic<float> m_niveau{-120.f};
    std::atomic<bool> m_perdue{false};
};
