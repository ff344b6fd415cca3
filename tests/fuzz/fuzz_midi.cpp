// What a MIDI keyboard, a faulty device or another program may send: any bytes, cut into any
// packets. The analyser reads each packet from a buffer of its exact size (AddressSanitizer
// stops at a read outside it), and every note-on with a velocity above 0 becomes exactly one
// note, in order, as a plain second reading of the same bytes finds them.
//
// Input: packets one after another, each a length byte (modulo 24) and that many bytes.

#include "invariants.h"

#include "inputs/midianalyseur.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace {

using Paquet = std::vector<quint8>;

// The same rules read another way: the real-time bytes taken out first, then each message
// found by looking ahead for its data bytes.
std::vector<NoteMidi> LectureDeReference(const std::vector<Paquet> &paquets)
{
    std::vector<NoteMidi> notes;
    int courant = 0; // the running status; 0xF0 inside a system-exclusive block; 0 for none
    for (const Paquet &paquet : paquets) {
        Paquet o;
        for (quint8 b : paquet) {
            if (b < 0xF8)
                o.push_back(b);
        }
        std::size_t i = 0;
        while (i < o.size()) {
            const quint8 b = o[i];
            if (b == 0xF0) {
                courant = 0xF0;
                ++i;
            } else if (b > 0xF0) {
                courant = 0;
                const std::size_t donnees = b == 0xF2 ? 2 : (b == 0xF1 || b == 0xF3) ? 1 : 0;
                std::size_t j = i + 1;
                while (j < o.size() && j < i + 1 + donnees && o[j] < 0x80)
                    ++j;
                i = j;
            } else if (b >= 0x80) {
                courant = b;
                ++i;
            } else if (courant == 0 || courant == 0xF0) {
                ++i;
            } else {
                const std::size_t donnees = (courant & 0xE0) == 0xC0 ? 1 : 2;
                bool complet = i + donnees <= o.size();
                for (std::size_t k = i; complet && k < i + donnees; ++k)
                    complet = o[k] < 0x80;
                if (!complet) {
                    while (i < o.size() && o[i] < 0x80)
                        ++i;
                    continue;
                }
                if ((courant & 0xF0) == 0x90 && o[i + 1] > 0)
                    notes.push_back(NoteMidi{o[i], o[i + 1], quint8(courant & 0x0F)});
                i += donnees;
            }
        }
    }
    return notes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::vector<Paquet> paquets;
    for (std::size_t i = 0; i < size;) {
        const std::size_t longueur = std::min<std::size_t>(data[i] % 24, size - i - 1);
        paquets.emplace_back(data + i + 1, data + i + 1 + longueur);
        i += 1 + longueur;
    }

    AnalyseurMidi analyseur;
    std::vector<NoteMidi> notes;
    for (const Paquet &paquet : paquets) {
        // Exactly the packet's bytes: one more read would be outside the allocation.
        const std::unique_ptr<quint8[]> octets(new quint8[paquet.size()]);
        std::copy(paquet.begin(), paquet.end(), octets.get());
        analyseur.LirePaquet(octets.get(), paquet.size(), [&](const NoteMidi &note) {
            EXIGER(note.velocite > 0 && note.velocite < 0x80 && note.note < 0x80);
            EXIGER(note.canal < 16);
            notes.push_back(note);
        });
    }
    EXIGER(notes == LectureDeReference(paquets));
    return 0;
}
