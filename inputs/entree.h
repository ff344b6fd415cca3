#pragma once

#include "inputs/porteclic.h"
#include "practice/reponse.h"
#include "settings/extras.h"

#include <QList>
#include <QObject>
#include <QString>

#include <memory>

// An input of answers: the computer's keyboard and the note buttons, a MIDI keyboard, a
// microphone, the voice. It opens for a run, gives its answers on the main thread, and closes
// at the run's end; nothing comes from it while it is closed.
class Entree : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // Opens with the settings in force. False, with the French reason and its remedy in
    // `erreur`, when it cannot answer.
    virtual bool Ouvrir(const Extras &extras, QString *erreur) = 0;
    // Harmless when closed. No answer is emitted once it returns.
    virtual void Fermer() = 0;

    // What to show instead of the score while the input, though open, has nothing to give (a
    // MIDI keyboard that is not plugged in); empty otherwise.
    virtual QString Etat() const { return {}; }
    // For the inputs that hear the room: when the program's own metronome clicks. Set it before
    // Ouvrir(); it is asked from the input's own thread while it is open.
    virtual void setPorteClic(PorteClic porte) { Q_UNUSED(porte); }
    // A key typed to the main window: true when it named a note (the keyboard's input only).
    virtual bool Touche(int touche, Qt::KeyboardModifiers modificateurs)
    {
        Q_UNUSED(touche);
        Q_UNUSED(modificateurs);
        return false;
    }
    // A note button clicked, with the accidental chosen for it (the keyboard's input only).
    virtual void Bouton(int nom, int alteration = 0)
    {
        Q_UNUSED(nom);
        Q_UNUSED(alteration);
    }
    // A new display is about to open for answers; `alterations`: it may ask an altered note.
    // Whatever the input still holds for the display going away is given first.
    virtual void NouvelAffichage(bool alterations) { Q_UNUSED(alterations); }
    // The checker found `reponse`, one of this input's, right (the voice learns from it when
    // the learner agreed).
    virtual void Confirmer(const Reponse &reponse) { Q_UNUSED(reponse); }

signals:
    void reponse(const Reponse &reponse);
    // A word was heard and no name stood out: the learner is asked to say it again.
    void incertain(Instant instant);
    // The input stopped by itself during a run (its device or server went away): what the
    // learner should know, in French. Said once per loss.
    void perdue(const QString &message);
    // An input lost during the run is heard again, in French. Not every input comes back by
    // itself: the others are taken back at the next run.
    void retrouvee(const QString &message);
};

// The input of a way of checking answers, its module loaded the first time. Null for
// Verification::non, and null with the French reason in `erreur` when its module cannot be
// loaded.
std::unique_ptr<Entree> CreerEntree(Verification verification, QString *erreur = nullptr);

// A device that an input can listen to: a MIDI keyboard, a microphone.
struct Appareil
{
    QString id;          // what the settings keep: stable while the device stays the same
    QString description; // what the learner reads
    bool parDefaut = false;
};

// The devices found now for an input, as "Préférences…" lists them each time it opens, and in
// French, when none is found, why.
struct Appareils
{
    QList<Appareil> liste;
    QString message;
};
Appareils AppareilsDe(Verification verification);

// A module's entry points, one pair per input it brings, named after the input's stored text:
//   Entree *portelecteur_entree_<texte>()
//   void portelecteur_appareils_<texte>(Appareils *)
using FabriqueEntree = Entree *();
using ListeAppareils = void(Appareils *);
