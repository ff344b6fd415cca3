#pragma once

#include "sound/metronomeintegre.h"

#include <QThread>

#include <atomic>
#include <memory>

class ProducteurClics;

// The integrated metronome's stream, through libpulse (PulseAudio, or PipeWire's PulseAudio
// service). The clicks are mixed on libpulse's thread as the server asks for sound; the
// output's progress is read on a thread of its own, so a busy window never delays either.
//
// A watchdog: the server gone, the output gone, or a server that stops answering for 300 ms,
// and the output is lost: panne() says so once, the displays go on at the clock's pace, and the
// output is opened again as soon as it can be, the clicks where they were due; retablie() says
// so.
class SortieClics : public MetronomeIntegre
{
    Q_OBJECT

public:
    explicit SortieClics(QObject *parent = nullptr);
    ~SortieClics() override;

    Demarrage
    Demarrer(const QString &fichierSon, Cadence cadence, bool accent, QString *message) override;
    void Arreter() override;
    bool Actif() const override;
    bool ServeurJoignable(QString *erreur) const override;
    Instant InstantDuTop(qint64 n) const override;
    Instant InstantDuClic(qint64 k) const override;
    bool ClicEntendu(Instant debut, Instant fin) const override;
    int Interruptions() const override { return m_interruptions.load(std::memory_order_relaxed); }

private:
    QThread m_fil;
    std::unique_ptr<ProducteurClics> m_producteur; // lives on m_fil while it runs
    EcouteAtomique m_ecoute;
    std::atomic<int> m_interruptions{0};
};
