#pragma once

#include <QtGlobal>

#include <array>

// What one hop of the note detector showed.
struct MesurePas
{
    qint64 fin = 0;        // the stream's sample count at the hop's end
    float niveau = -120.f; // dBFS over the hop
    float hauteur = 0.f;   // MIDI number with its fraction; 0: no pitch
    bool attaque = false;  // the onset detector heard an attack
    bool masque = false;   // a click sounded within the pitch's window
};

// The last hops, a ring indexed by each hop's number in the stream.
class HistoriqueDesPas
{
public:
    static constexpr int Taille = 128; // hops: 0.7 s at 48 kHz

    // Adds the next hop; returns its number.
    qint64 Ajouter(const MesurePas &mesure)
    {
        const qint64 pas = m_nb++;
        (*this)[pas] = mesure;
        return pas;
    }
    qint64 Nb() const { return m_nb; }

    // A hop to change; a number before the first one gives the first slot.
    MesurePas &operator[](qint64 pas) { return m_pas[size_t(std::max<qint64>(pas, 0) % Taille)]; }
    // A hop to read; one no longer kept, or before the first, reads as silence.
    const MesurePas &Lire(qint64 pas) const
    {
        static const MesurePas avantLeDebut;
        if (pas < 0 || pas <= m_nb - Taille)
            return avantLeDebut;
        return m_pas[size_t(pas % Taille)];
    }

    // The quietest of the last `nbPas` hops that ended by sample `echantillon`.
    float NiveauMinAvant(qint64 echantillon, int nbPas) const
    {
        float minimum = -120.f;
        bool trouve = false;
        for (qint64 p = m_nb - 1; p >= 0 && p > m_nb - Taille && nbPas > 0; --p) {
            const MesurePas &m = Lire(p);
            if (m.fin > echantillon)
                continue;
            minimum = trouve ? std::min(minimum, m.niveau) : m.niveau;
            trouve = true;
            --nbPas;
        }
        return minimum;
    }

private:
    std::array<MesurePas, Taille> m_pas{};
    qint64 m_nb = 0;
};
