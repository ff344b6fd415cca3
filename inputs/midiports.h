#pragma once

#include <QList>
#include <QString>

// The two MIDI systems of Linux that RtMidi speaks: ALSA's sequencer, where USB keyboards
// appear, and JACK (which PipeWire serves too).
enum class SystemeMidi : quint8 { alsa, jack };

// A MIDI output of a device or of another program, which the program can read.
struct PortMidi
{
    QString nom; // as RtMidi lists it: "Client:Port 20:0" on ALSA, "client:port" on JACK
    SystemeMidi systeme = SystemeMidi::alsa;

    bool operator==(const PortMidi &) const = default;
};

// What "Préférences…" offers: the inputs found when it opens.
struct EntreesMidi
{
    QList<PortMidi> ports;       // ALSA's first, then JACK's
    bool systemePresent = false; // an ALSA sequencer or a JACK server answered
    QString message;             // in French, when `ports` is empty: why
};

// The name without the numbers that a system gives a client or a port when it appears, which
// change when the keyboard is plugged again: ALSA's " 20:0" at the end, a2jmidid's " [20]".
QString NomSansNumeros(const QString &nom);

// A port that is no keyboard: a system client's (ALSA's timer and announcements, JACK's
// hardware bridge) or a "Through" port, which only echoes what other programs send.
bool EstPortSysteme(const QString &nom);

// The port to connect to: the one named `voulu`, by its full name first, then by its name
// without numbers; with `voulu` empty, the first that is no system port. -1 when none is.
qsizetype ChoisirPort(const QList<PortMidi> &ports, const QString &voulu);

// The choice's sentence when nothing is found, or an empty text when ports were.
QString MessageDesEntrees(bool systemePresent, qsizetype nombreDePorts);
