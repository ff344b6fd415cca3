#pragma once

#include "inputs/entree.h"
#include "inputs/midiports.h"

#include <QString>

#include <memory>

class QSocketNotifier;
struct ClientMidi;
struct ReceptionMidi;

// The MIDI inputs found now, on ALSA and on JACK. "Préférences…" calls it each time it opens:
// a keyboard plugged in since then is listed, one taken away is not.
EntreesMidi ListerEntreesMidi();

// Answers played on a MIDI keyboard: each key pressed is one answer, its pitch, stamped with the
// steady clock when it reaches the program. RtMidi reads the keyboard on a thread of its own
// (JACK's process thread on JACK); the notes come to the main thread through a queue without
// locks, and `reponse` is emitted there. A keyboard that goes away just stops answering;
// Verifier() takes it back when it returns. With no MIDI system at all nothing fails: there is
// no keyboard, that is all.
class EntreeMidi : public Entree
{
    Q_OBJECT

public:
    explicit EntreeMidi(QObject *parent = nullptr);
    ~EntreeMidi() override;

    // For a run: connects to the keyboard `extras.ClavierMidi` names, or takes it back. Always
    // true: a keyboard that is not plugged in is said by Etat(), and the exercise goes on.
    bool Ouvrir(const Extras &extras, QString *erreur) override;
    void Fermer() override { Deconnecter(); }
    QString Etat() const override;

    // Chooses the keyboard by the name that ListerEntreesMidi() gave it (`Extras::ClavierMidi`;
    // empty for the first keyboard found) and connects to it when it is there. True when
    // connected; otherwise each Verifier() looks for it again.
    bool Connecter(const QString &nom);

    // Lets go of the keyboard: no answer comes until the next Connecter().
    void Deconnecter();

    // For each start of an exercise: connects afresh to the chosen keyboard when it is there
    // (one unplugged and plugged back keeps its name but has lost its connection), lets go of
    // it when it is not. True when connected.
    bool Verifier();

    bool Connectee() const;
    // The full name of the port connected to, as RtMidi lists it; empty when none is.
    QString PortConnecte() const;
    // Notes dropped because the main thread had not taken the previous ones yet.
    quint64 NotesPerdues() const;

private:
    void Lacher();
    void Relever();

    std::unique_ptr<ReceptionMidi> m_reception; // what the MIDI thread shares with this one
    std::unique_ptr<ClientMidi> m_client;       // the connection, when there is one
    QSocketNotifier *m_reveil = nullptr;
    bool m_choisi = false; // Connecter() was called and Deconnecter() not since
    QString m_nomVoulu;
    PortMidi m_port;
};
