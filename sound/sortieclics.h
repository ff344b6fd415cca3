#pragma once

#include "sound/metronomeintegre.h"

#include <QThread>

#include <atomic>
#include <memory>

class ProducteurClics;

// The integrated metronome's stream through Qt Multimedia (PulseAudio on Linux), fed on a thread
// of its own, so a busy window never starves it.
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
