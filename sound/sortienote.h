#pragma once

#include "sound/notejuste.h"

#include <QTimer>

#include <atomic>
#include <memory>

class ConnexionPulse;
class SynthNote;
struct pa_stream;

// The right note's stream, through libpulse: silence, and the note when one is asked for,
// rendered by FluidSynth on libpulse's thread as the server asks for sound. A short buffer, so
// that the note follows the wrong answer closely.
class SortieNote : public NoteJuste
{
    Q_OBJECT

public:
    explicit SortieNote(QObject *parent = nullptr);
    ~SortieNote() override;

    bool Ouvrir(int programme, QString *erreur) override;
    void Fermer() override;
    bool Ouverte() const override { return m_flux != nullptr; }
    void Jouer(int midi) override;
    bool SonEntendu(Instant debut, Instant fin) const override;

private:
    static void Ecrire(pa_stream *flux, size_t demande, void *moi);
    static void EtatDuFlux(pa_stream *flux, void *moi);
    void Surveiller();

    std::unique_ptr<SynthNote> m_synthe;
    std::unique_ptr<ConnexionPulse> m_connexion;
    pa_stream *m_flux = nullptr; // under m_connexion's lock
    QTimer m_surveillance;
    // When the last note asked for sounds, on the steady clock: from the moment it is asked
    // for (0: none yet) until its last sample is heard. That end is known once libpulse's
    // thread has written that sample: m_fin then holds it, and m_finDe the start of the note it
    // ended. Only that thread writes these two.
    std::atomic<Horloge::rep> m_debut{0};
    std::atomic<Horloge::rep> m_fin{0};
    std::atomic<Horloge::rep> m_finDe{0};
    Horloge::rep m_enCours = 0; // libpulse's thread's: the start of the note it renders
    std::atomic<bool> m_echec = false;
};
