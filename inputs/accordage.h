#pragma once

#include "inputs/capture.h"

#include <QObject>

#include <memory>

class Accordeur;

// « Accorder sur mon instrument… »: listens to the microphone until a few held notes have shown
// how the instrument is tuned, then stops by itself.
class AccordageMicro : public QObject
{
    Q_OBJECT

public:
    explicit AccordageMicro(QObject *parent = nullptr);
    ~AccordageMicro() override;

    // Listens to `source` (empty: the default input), the reference in force being `diapason`
    // Hz. False, with a French message in `erreur`, when the input cannot be opened.
    bool Demarrer(const QString &source, int diapason, QString *erreur = nullptr);
    void Arreter();
    bool EnCours() const { return m_capture.Active(); }

signals:
    // On the main thread.
    void progression(int notes, int voulues); // held notes heard so far
    void accorde(double diapason);            // Hz; listening has stopped
    void erreur(const QString &message);      // the capture stopped by itself, in French

private:
    CaptureAudio m_capture;
    std::unique_ptr<Accordeur> m_accordeur; // used on the capture thread while listening
    int m_diapason = 440;
    int m_notes = 0; // on the capture thread
    bool m_fini = false;
};
