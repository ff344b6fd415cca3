#pragma once

#include <QtGlobal>

#include <array>
#include <cstddef>
#include <optional>

// A key pressed on a MIDI keyboard: a note-on with a velocity above 0.
struct NoteMidi
{
    quint8 note = 0;     // MIDI number, 60 being Do4
    quint8 velocite = 0; // 1 to 127
    quint8 canal = 0;    // 0 to 15

    bool operator==(const NoteMidi &) const = default;
};

// Reads the bytes that a MIDI input delivers and keeps only the keys pressed. A note-on with
// velocity 0 is a note-off, as many keyboards send it; note-offs, controllers, program changes,
// pressure, pitch bend, system-exclusive data, the system common messages and the real-time
// bytes (clock, active sensing…, which may come between the bytes of another message) are read
// and dropped. Data bytes without a status reuse the last one (running status).
//
// The MIDI systems deliver whole messages, a packet at a time: a message that its packet leaves
// unfinished was cut short and is dropped, and the next packet cannot complete it. The running
// status and a system-exclusive block still open carry on into the next packet.
class AnalyseurMidi
{
public:
    // The note that this byte completes, if any.
    std::optional<NoteMidi> Lire(quint8 octet);

    // Ends the packet: drops a message left unfinished.
    void FinDePaquet();

    // Reads one packet and hands each note to `recevoir`, in order. Reads no byte beyond
    // `taille` and allocates nothing: the MIDI callback calls it.
    template<typename Recevoir>
    void LirePaquet(const quint8 *octets, std::size_t taille, Recevoir &&recevoir)
    {
        for (std::size_t i = 0; i < taille; ++i) {
            if (const std::optional<NoteMidi> note = Lire(octets[i]))
                recevoir(*note);
        }
        FinDePaquet();
    }

private:
    quint8 m_statut = 0; // the status that data bytes belong to; 0 when they belong to none
    std::array<quint8, 2> m_donnees{};
    quint8 m_recues = 0; // data bytes of the current message read so far
};
