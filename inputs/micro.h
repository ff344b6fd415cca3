#pragma once

#include "inputs/capture.h"
#include "inputs/detecteurnotes.h"
#include "inputs/entree.h"

#include <memory>

// The written note of a sounding one, for an instrument whose written notes stand
// `transposition` semitones above what sounds (a clarinet in Si♭: 2).
int MidiEcrit(int midiSonnant, int transposition);

// The answer that a heard note gives: its written pitch when it is a natural note, a sound
// without a name when it is a sharp or a flat, or when it lies between two notes (then it
// names the nearest, and is wrong all the same).
Reponse ReponseDeNote(const NoteEntendue &note, int transposition);

// Answers played or sung into a microphone: the capture, the note detector, the transposition
// and the click gate together. It listens only between Ouvrir() and Fermer().
class EntreeMicro : public Entree
{
    Q_OBJECT

public:
    explicit EntreeMicro(QObject *parent = nullptr);
    ~EntreeMicro() override;

    // Tells the detector when the program's own metronome clicks, so that what is heard then
    // is ignored. It is called on the capture thread, while the input is open: it must be
    // safe to call from there. Set it before Ouvrir(); an empty one (the external player)
    // leaves the detector to its own gate.
    void setPorteClic(PorteClic porte) override;

    // Starts listening to `source` (the sound server's name; empty: the default input).
    // False, with a French message in `erreur`, when the input cannot be opened.
    bool
    Ouvrir(const QString &source, ModeMicro mode, int transposition, QString *erreur = nullptr);
    bool Ouvrir(const QString &source,
                const ReglagesDetecteur &reglages,
                int transposition,
                QString *erreur = nullptr);
    bool Ouvrir(const Extras &extras, QString *erreur = nullptr) override;
    void Fermer() override;
    bool Ouverte() const { return m_capture.Active(); }

    const CaptureAudio &Capture() const { return m_capture; }

signals:
    // Each note as heard, on the main thread in the order played, just before its answer: the
    // same note as heard, sounding pitch and tuning, for a display.
    void entendue(const NoteEntendue &note, const Reponse &reponse);
    void niveau(float decibels);

private:
    CaptureAudio m_capture;
    std::unique_ptr<DetecteurNotes> m_detecteur; // used on the capture thread while open
    PorteClic m_porte;
    // How long a click is still heard after it ends: its decay in the room.
    static constexpr std::chrono::milliseconds Traine{10};
    int m_transposition = 0;
};
