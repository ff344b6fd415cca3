#include "practice/reponse.h"

#include "settings/nomsnotes.h"

#include <array>

namespace {

// Semitones from Do to each natural note of an octave.
constexpr std::array<int, 7> DemiTonsDesNotes = {0, 2, 4, 5, 7, 9, 11};

// The note index of each semitone of an octave, -1 for a black key.
constexpr std::array<int, 12> NoteDuDemiTon = {0, -1, 1, -1, 2, 3, -1, 4, -1, 5, -1, 6};

// MIDI 12 is Do0.
constexpr int MidiDeDo0 = 12;

} // namespace

std::optional<NumeroNote> NoteDeMidi(int midi)
{
    if (midi < MidiDeDo0 || midi > 127)
        return std::nullopt;
    const int depuisDo0 = midi - MidiDeDo0;
    const int indice = NoteDuDemiTon[depuisDo0 % 12];
    if (indice < 0)
        return std::nullopt;
    return NumeroNote((depuisDo0 / 12) * 7 + indice);
}

int MidiDeNote(NumeroNote note)
{
    return MidiDeDo0 + (note / 7) * 12 + DemiTonsDesNotes[note % 7];
}

Reponse ReponseDeMidi(int midi, EntreeReponse entree, Instant instant)
{
    Reponse r;
    r.entree = entree;
    r.instant = instant;
    if (const auto note = NoteDeMidi(midi)) {
        r.genre = Reponse::Genre::hauteur;
        r.valeur = qint16(*note);
    } else {
        r.genre = Reponse::Genre::sansNom;
        r.valeur = qint16(midi);
    }
    return r;
}

QString TexteDeCents(int cents)
{
    // A true minus sign, as a measure is written.
    return cents < 0 ? QStringLiteral("\u2212%1").arg(-cents) : QStringLiteral("+%1").arg(cents);
}

QString TexteDeReponse(const Reponse &reponse)
{
    switch (reponse.genre) {
    case Reponse::Genre::nom:
        return reponse.valeur >= 0 && reponse.valeur < 7 ? NomDeNote(NumeroNote(reponse.valeur))
                                                         : QString();
    case Reponse::Genre::hauteur:
        return reponse.valeur >= 0 ? NumeroNoteToString(NumeroNote(reponse.valeur)) : QString();
    case Reponse::Genre::sansNom: {
        // A black key is written as the sharp of the white key below it.
        const int midi = reponse.valeur;
        const int octave = midi / 12 - 1;
        const int demiTon = midi % 12;
        if (midi < 0)
            return {};
        int indice = NoteDuDemiTon[demiTon];
        QString diese;
        if (indice < 0) {
            indice = NoteDuDemiTon[demiTon - 1];
            diese = QStringLiteral("♯");
        }
        const QString texte = NomDeNote(NumeroNote(indice)) + diese + QString::number(octave);
        if (reponse.cents == 0)
            return texte;
        return texte + QStringLiteral(" %1\u00a0c").arg(TexteDeCents(reponse.cents));
    }
    }
    return {};
}
