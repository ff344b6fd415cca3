#pragma once

#include "inputs/entree.h"
#include "inputs/midiports.h"

#include <QString>

#include <memory>

class QSocketNotifier;
class QTimer;
struct ClientMidi;
struct ReceptionMidi;

// The MIDI inputs found now, on ALSA and on JACK. "Préférences…" calls it each time it opens:
// a keyboard plugged in since then is listed, one taken away is not.
EntreesMidi ListerEntreesMidi();

// Answers played on a MIDI keyboard: each key pressed is one answer, its pitch, stamped with the
// steady clock when it reaches the program. RtMidi reads an ALSA keyboard on a thread of its
// own, JACK's process thread a JACK one; the notes come to the main thread through a queue without
// locks, and `reponse` is emitted there. While connected it checks that the keyboard and its
// system are still there; one that goes away is let go and said once (`perdue`), and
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

    // How often a connected keyboard is looked for.
    static constexpr int PeriodeDeSurveillanceMs = 250;

private:
    void Lacher();
    void Relever();
    // The keyboard connected is still there; otherwise it is let go and said lost.
    void Surveiller();
    bool ClavierPresent() const;

    std::unique_ptr<ReceptionMidi> m_reception; // what the MIDI thread shares with this one
    std::unique_ptr<ClientMidi> m_client;       // the connection, when there is one
    QSocketNotifier *m_reveil = nullptr;
    QTimer *m_surveillance = nullptr;
    bool m_choisi = false; // Connecter() was called and Deconnecter() not since
    QString m_nomVoulu;
    PortMidi m_port;
};
