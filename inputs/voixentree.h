#pragma once

#include "inputs/voixreconnaisseur.h"
#include "practice/reponse.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <memory>
#include <thread>

// Names said aloud as answers: the samples of the microphone, brought to 16 kHz, heard by the
// recogniser on a thread of its own; each name heard surely becomes a name answer, each word
// heard unsurely a request to say it again. Runs only between Ouvrir() and Fermer().
class EntreeVoix : public QObject
{
    Q_OBJECT

public:
    explicit EntreeVoix(QObject *parent = nullptr);
    ~EntreeVoix() override;

    // Says when the integrated metronome clicks: what is heard then is left out. Called on the
    // hearing thread; set it before Ouvrir().
    void setPorteClic(PorteClic porte);
    void setReglages(const ReglagesVoix &reglages) { m_reglages = reglages; }

    // Loads the takes of `dossier` and starts hearing. False, with the French reason, when
    // some name has no usable take.
    bool Ouvrir(QString *erreur = nullptr, const QString &dossier = DossierDesPrises());
    // The same with takes already loaded (the enrollment window's, or a test's).
    bool Ouvrir(GabaritsVoix gabarits, QString *erreur = nullptr);
    void Fermer();
    bool Ouverte() const { return m_travailleur.joinable(); }

    // Samples of the microphone, mono, at `frequence`; `instant`: when the first one was heard.
    // Safe from the capture's thread: copies into a fixed ring, never blocks, never allocates.
    // What does not fit (the hearing thread stalled for seconds) is dropped.
    void Alimenter(const float *echantillons, int nb, int frequence, Instant instant);

    // Blocks dropped since Ouvrir() because the ring was full.
    int BlocsPerdus() const { return m_perdus.load(std::memory_order_relaxed); }

signals:
    void reponse(const Reponse &reponse);
    // A word was heard but no name stood out: the learner is asked to say it again.
    void incertain(Instant instant);

private:
    struct Anneau;
    struct Ecoute;

    void Ecouter(Ecoute *ecoute);
    void Publier(const DecisionVoix &decision);

    ReglagesVoix m_reglages;
    PorteClic m_porte;
    std::unique_ptr<Anneau> m_anneau;
    std::unique_ptr<Ecoute> m_ecoute;
    std::thread m_travailleur;
    std::atomic<bool> m_arret = false;
    std::atomic<bool> m_ouverte = false; // what the capture's thread may read
    std::atomic<int> m_perdus = 0;
    int m_generation = 0; // answers of an earlier opening are not delivered
};
