#pragma once

#include "commun/horloge.h"

#include <QObject>
#include <QString>

#include <memory>

// The right note, heard after a wrong answer: a sampled instrument (FluidSynth and the General
// MIDI sound font) played through the program's own audio output. The output is opened when a
// run starts and kept until it stops, so that a note sounds at once. Lives on the main thread;
// SonEntendu() may be asked from any thread. Its stream comes from the module "note", loaded by
// CreerNoteJuste() the first time it is needed.
class NoteJuste : public QObject
{
    Q_OBJECT

public:
    // How long a note is held, and how long it then takes to fade out.
    static constexpr std::chrono::milliseconds Tenue{600};
    static constexpr std::chrono::milliseconds Extinction{150};

    using QObject::QObject;

    // Loads the instrument (a General MIDI program, from 0) and opens the output. False, with
    // the French reason and its remedy in `erreur`, when the sound font or the sound server
    // is missing.
    virtual bool Ouvrir(int programme, QString *erreur) = 0;
    virtual void Fermer() = 0;
    virtual bool Ouverte() const = 0;

    // Plays `midi` (60 is middle C) once; a note still sounding stops for it.
    virtual void Jouer(int midi) = 0;

    // Any thread. Whether the note sounds at some moment between `debut` and `fin`: from the
    // moment it is asked for until its last sample has been heard.
    virtual bool SonEntendu(Instant debut, Instant fin) const = 0;

    static QString MessagePanne();

signals:
    // The output stopped during a run; emitted once, on the main thread. Notes are no longer
    // played until the next run.
    void panne(const QString &message);
};

// The right note's player, its module loaded the first time; null, with the French reason in
// `erreur`, when the module cannot be loaded.
std::unique_ptr<NoteJuste> CreerNoteJuste(QString *erreur = nullptr);

// The module's entry point: NoteJuste *portelecteur_note_juste().
using FabriqueNoteJuste = NoteJuste *();
