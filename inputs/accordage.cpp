/*
 * Runs the microphone through a pitch analyser and reports the instrument's tuning. Audio blocks
 * are analysed on the capture thread, and results are posted back to this object's thread, where
 * the signals are emitted. The analyser belongs to the capture thread while listening, so it is
 * replaced or destroyed only once the capture is stopped.
 */
#include "inputs/accordage.h"

#include "inputs/accordeur.h"

#include <QMetaObject>

AccordageMicro::AccordageMicro(QObject *parent)
    : QObject(parent)
{
    // Stops first, so that whoever receives the error finds the analyser already released.
    connect(&m_capture, &CaptureAudio::erreur, this, [this](const QString &message) {
        Arreter();
        emit erreur(message);
    });
}

AccordageMicro::~AccordageMicro()
{
    // The block callback holds `this`, so the capture must end before the members go.
    Arreter();
}

bool AccordageMicro::Demarrer(const QString &source, int diapason, QString *erreur)
{
    // Ends any earlier listening before the fields shared with its callback are reset.
    Arreter();
    m_diapason = diapason;
    m_notes = 0;
    m_fini = false;
    // Made for the device's rate, known with the first block, on the capture thread.
    m_accordeur.reset();
    m_capture.setConsommateur([this](const BlocAudio &bloc) {
        // Blocks can still arrive before the queued stop runs; this keeps the result from being
        // posted twice.
        if (m_fini)
            return;
        if (!m_accordeur)
            m_accordeur = std::make_unique<Accordeur>(bloc.frequence, m_diapason);
        m_accordeur->Analyser(bloc.echantillons, bloc.nb);
        if (m_accordeur->NotesTenues() != m_notes) {
            m_notes = m_accordeur->NotesTenues();
            QMetaObject::invokeMethod(
                    this,
                    [this, n = m_notes] {
                        // The count travels by value, and a call that runs after listening has
                        // stopped is dropped.
                        if (EnCours())
                            emit progression(n, Accordeur::NotesVoulues);
                    },
                    Qt::QueuedConnection);
        }
        if (const auto diapason = m_accordeur->Diapason()) {
            m_fini = true;
            QMetaObject::invokeMethod(
                    this,
                    [this, d = *diapason] {
                        if (!EnCours())
                            return;
                        // Stopping before the signal lets a receiver start listening again without
                        // being cut off afterwards.
                        Arreter();
                        emit accorde(d);
                    },
                    Qt::QueuedConnection);
        }
    });
    CaptureAudio::Options options;
    options.source = source;
    return m_capture.Demarrer(options, erreur);
}

void AccordageMicro::Arreter()
{
    // This order matters: the callback uses the analyser until the capture has stopped.
    m_capture.Arreter();
    m_accordeur.reset();
}
