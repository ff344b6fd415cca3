#include "inputs/midianalyseur.h"

namespace {

constexpr quint8 NoteOn = 0x90;
constexpr quint8 DebutExclusif = 0xF0;
constexpr quint8 FinExclusif = 0xF7;
constexpr quint8 PremierTempsReel = 0xF8;

// How many data bytes follow a status byte.
int DonneesDe(quint8 statut)
{
    switch (statut & 0xF0) {
    case 0xC0: // program change
    case 0xD0: // channel pressure
        return 1;
    case 0xF0:
        break;
    default:
        return 2;
    }
    switch (statut) {
    case 0xF1: // time code quarter frame
    case 0xF3: // song select
        return 1;
    case 0xF2: // song position
        return 2;
    default: // system exclusive until its end; tune request and undefined ones have none
        return 0;
    }
}

} // namespace

std::optional<NoteMidi> AnalyseurMidi::Lire(quint8 octet)
{
    // Real-time bytes may sit anywhere, even inside another message, and change nothing.
    if (octet >= PremierTempsReel)
        return std::nullopt;

    if (octet & 0x80) {
        m_recues = 0;
        // A system message cancels the running status; one without data is already complete.
        const bool complet
                = octet == FinExclusif || (octet > DebutExclusif && DonneesDe(octet) == 0);
        m_statut = complet ? 0 : octet;
        return std::nullopt;
    }

    if (m_statut == 0 || m_statut == DebutExclusif)
        return std::nullopt;
    m_donnees[m_recues++] = octet;
    if (m_recues < DonneesDe(m_statut))
        return std::nullopt;

    m_recues = 0;
    if (m_statut > DebutExclusif) {
        m_statut = 0; // no running status for system common messages
        return std::nullopt;
    }
    if ((m_statut & 0xF0) != NoteOn || m_donnees[1] == 0)
        return std::nullopt;
    return NoteMidi{m_donnees[0], m_donnees[1], quint8(m_statut & 0x0F)};
}

void AnalyseurMidi::FinDePaquet()
{
    m_recues = 0;
    if (m_statut > DebutExclusif)
        m_statut = 0;
}
