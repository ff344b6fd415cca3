#pragma once

#include "practice/reponse.h"

#include <QList>
#include <QObject>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>

class QThread;

// An input that the sound server offers: a microphone, a line input.
struct EntreeAudio
{
    QString nom;         // the sound server's name of the source, as the settings keep it
    QString description; // what the user reads
    bool parDefaut = false;
};

// The inputs of the sound server, the default one first; empty when there is none (no server,
// no device). Monitors of outputs are not inputs. Call it on the main thread.
QList<EntreeAudio> EntreesAudio();

// One block of captured sound, mono.
struct BlocAudio
{
    const float *echantillons = nullptr; // valid during the call that hands the block over
    qsizetype nb = 0;
    int frequence = 0;
    Instant debut{};       // when its first sample reached the input (see CaptureAudio)
    float niveau = -120.f; // its peak, in dB below full scale
};

// Captures sound from one input of the sound server (Qt Multimedia's QAudioSource: PulseAudio,
// or PipeWire's PulseAudio service) on a thread of its own, and hands it over in blocks of
// float samples to one consumer.
//
// - Mono, at the device's rate unless another rate is asked for: the sound server then
//   converts (one way to get 16 kHz for speech without resampling in the program).
// - Each block carries the steady-clock instant of its first sample, from the stream's own
//   clock: the sound server's count of what the input has recorded by now, latency included
//   (QAudioSource::processedUSecs()), against the steady clock; bounded by when the blocks of
//   the last second were read, since nothing is read before it is recorded (DatationFlux).
// - The consumer runs on the capture thread, once per block, in order: it must not block nor
//   touch a widget, and it passes results to other threads by queued signals or lock-free
//   queues. The capture allocates nothing per block.
// - The level is available at any time (Niveau()) and as the signal niveau(), about twenty
//   times a second, for a meter.
class CaptureAudio : public QObject
{
    Q_OBJECT

public:
    using Consommateur = std::function<void(const BlocAudio &)>;

    struct Options
    {
        QString source;    // the sound server's name of the input; empty: the default input
        int frequence = 0; // samples per second; 0: the device's own rate
        int dureeBloc = 5; // milliseconds of sound per block, asked of the server
    };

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
    int Frequence() const { return m_frequence; } // once started
    QString Source() const { return m_source; }   // the input in use, once started
    float Niveau() const { return m_niveau.load(std::memory_order_relaxed); }

signals:
    void niveau(float decibels);         // the peak of the last ~50 ms, in dB below full scale
    void erreur(const QString &message); // the capture stopped by itself, in French

private:
    class Travail;

    std::unique_ptr<QThread> m_fil;
    Travail *m_travail = nullptr; // lives on m_fil, deleted there
    Consommateur m_consommateur;
    bool m_active = false;
    int m_frequence = 0;
    QString m_source;
    std::atomic<float> m_niveau{-120.f};
};
