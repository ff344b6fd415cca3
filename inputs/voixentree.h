#pragma once

#include "inputs/capture.h"
#include "inputs/entree.h"
#include "inputs/voixalterations.h"
#include "inputs/voixreconnaisseur.h"

#include <QString>

#include <atomic>
#include <memory>
#include <optional>
#include <thread>

// The answer a word heard gives: its name and accidental, stamped with the word's first frame;
// none for a word heard unsurely, which asks the learner to say it again.
std::optional<Reponse> ReponseDeLaVoix(const DecisionVoix &decision);

// Names said aloud as answers: the samples of the microphone, brought to 16 kHz, heard by the
// recogniser on a thread of its own; each name heard surely becomes a name answer, each word
// heard unsurely a request to say it again. With a key or accidentals in force, "dièse" and
// "bémol" are heard too, and alter the name before them while the display shows altered notes.
// Runs only between Ouvrir() and Fermer().
class EntreeVoix : public Entree
{
    Q_OBJECT

public:
    explicit EntreeVoix(QObject *parent = nullptr);
    ~EntreeVoix() override;

    // Loads the learner's takes and listens to the input `extras.Micro` (empty: the default
    // one). False, with the French reason, when some name has no usable take (or "dièse" or
    // "bémol", when the notes may be altered) or the input cannot be opened.
    bool Ouvrir(const Extras &extras, QString *erreur) override;
    void Fermer() override;
    void NouvelAffichage(bool alterations) override;
    // Where the takes are kept (tests give their own).
    void setDossier(const QString &dossier) { m_dossier = dossier; }

    // Says when the integrated metronome clicks: what is heard then is left out. Called on the
    // hearing thread; set it before Ouvrir().
    void setPorteClic(PorteClic porte) override;
    void setReglages(const ReglagesVoix &reglages) { m_reglages = reglages; }
    // A name answered here was right: with `[Extras] AdapterVoix`, its word refines the takes
    // while the input stays open (never the files).
    void Confirmer(const Reponse &reponse) override;
    void setAdaptation(bool adapter) { m_adaptation = adapter; }

    // Starts hearing what Alimenter() gives, without the capture: with the takes of `dossier`
    // (and those of "dièse" and "bémol" with `alterations`), or with takes already loaded (the
    // enrolment window's, or a test's). False, with the French reason, when some name has no
    // usable take.
    bool Entendre(QString *erreur = nullptr,
                  const QString &dossier = DossierDesPrises(),
                  bool alterations = false);
    bool Entendre(GabaritsVoix gabarits, QString *erreur = nullptr);
    bool Ouverte() const { return m_travailleur.joinable(); }

    // Samples of the microphone, mono, at `frequence`; `instant`: when the first one was heard.
    // Safe from the capture's thread: copies into a fixed ring, never blocks, never allocates.
    // What does not fit (the hearing thread stalled for seconds) is dropped.
    void Alimenter(const float *echantillons, int nb, int frequence, Instant instant);

    // Whether a name heard waits for its accidental.
    bool NomEnAttente() const;

    // Blocks dropped since Ouvrir() because the ring was full.
    int BlocsPerdus() const { return m_perdus.load(std::memory_order_relaxed); }

private:
    struct Anneau;
    struct Ecoute;

    void Ecouter(Ecoute *ecoute);
    void Publier(const DecisionVoix &decision);
    // On the window's thread: the answer, or the request to say it again.
    void Delivrer(const DecisionVoix &decision);
    void Arreter();

    QString m_dossier = DossierDesPrises();
    CaptureAudio m_capture; // feeds the ring: stopped before the hearing thread
    ReglagesVoix m_reglages;
    PorteClic m_porte;
    std::unique_ptr<Anneau> m_anneau;
    std::unique_ptr<Ecoute> m_ecoute;
    std::thread m_travailleur;
    std::atomic<bool> m_arret = false;
    std::atomic<bool> m_ouverte = false; // what the capture's thread may read
    std::atomic<int> m_perdus = 0;
    int m_generation = 0; // answers of an earlier opening are not delivered
    bool m_adaptation = false;
};
