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

// The bass clef writes every note two octaves (14 steps) above where the treble clef's
// numbering puts its sound.
constexpr int DecalageDeLaCleDeFa = 14;

// The C clefs and the octave treble clef are numbered near the treble clef's positions, and
// sound one octave (7 steps) below what that numbering says.
constexpr int DecalageDesAutresCles = 7;

// Steps between a written note and the treble clef's numbering of its sound.
int DecalageDeLaCle(TypeDeCle cle)
{
    switch (cle) {
    case TypeDeCle::sol:
        break;
    case TypeDeCle::fa:
        return DecalageDeLaCleDeFa;
    case TypeDeCle::ut3:
    case TypeDeCle::ut4:
    case TypeDeCle::sol8:
        return DecalageDesAutresCles;
    }
    return 0;
}

// Si9, the highest note number.
constexpr int NoteLaPlusHaute = 69;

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

int MidiSonnant(TypeDeCle cle, NumeroNote note)
{
    return MidiDeNote(note) - DecalageDeLaCle(cle) / 7 * 12;
}

int MidiSonnant(TypeDeCle cle, NumeroNote note, int alteration)
{
    return MidiSonnant(cle, note) + alteration;
}

std::optional<NumeroNote> NoteEcrite(TypeDeCle cle, int midi)
{
    const auto note = NoteDeMidi(midi);
    if (!note)
        return std::nullopt;
    const int ecrite = int(*note) + DecalageDeLaCle(cle);
    if (ecrite > NoteLaPlusHaute)
        return std::nullopt;
    return NumeroNote(ecrite);
}

QString TexteSonnant(TypeDeCle cle, NumeroNote note)
{
    // The bass clef's lowest written notes sound below Do0: octaves -1 and -2.
    const int sonnante = int(note) - DecalageDeLaCle(cle);
    const int octave = sonnante >= 0 ? sonnante / 7 : (sonnante - 6) / 7;
    return NomDeNote(NumeroNote(note % 7)) + QString::number(octave);
}

QString TexteDAlteration(int alteration)
{
    if (alteration > 0)
        return QStringLiteral("♯");
    if (alteration < 0)
        return QStringLiteral("♭");
    return {};
}

QString TexteSonnant(TypeDeCle cle, NumeroNote note, int alteration)
{
    const QString naturelle = TexteSonnant(cle, note);
    const QString nom = NomDeNote(NumeroNote(note % 7));
    return nom + TexteDAlteration(alteration) + naturelle.mid(nom.size());
}

Reponse ReponseDeMidi(int midi, EntreeReponse entree, Instant instant)
{
    Reponse r;
    r.entree = entree;
    r.instant = instant;
    r.genre = Reponse::Genre::sonnant;
    r.valeur = qint16(midi);
    return r;
}

QString TexteDeCents(int cents)
{
    // A true minus sign, as a measure is written.
    return cents < 0 ? QStringLiteral("\u2212%1").arg(-cents) : QStringLiteral("+%1").arg(cents);
}

Reponse LueDansLaCle(const Reponse &reponse, TypeDeCle cle)
{
    if (reponse.genre != Reponse::Genre::sonnant)
        return reponse;
    Reponse lue = reponse;
    if (const auto note = NoteEcrite(cle, reponse.valeur)) {
        lue.genre = Reponse::Genre::hauteur;
        lue.valeur = qint16(*note);
    } else {
        lue.genre = Reponse::Genre::sansNom;
    }
    return lue;
}

QString TexteDeReponse(const Reponse &reponse, TypeDeCle cle)
{
    switch (reponse.genre) {
    case Reponse::Genre::nom:
        return reponse.valeur >= 0 && reponse.valeur < 7
                       ? NomDeNote(NumeroNote(reponse.valeur))
                                 + TexteDAlteration(reponse.alteration)
                       : QString();
    case Reponse::Genre::hauteur:
        return reponse.valeur >= 0
                       ? TexteSonnant(cle, NumeroNote(reponse.valeur), reponse.alteration)
                       : QString();
    case Reponse::Genre::sonnant:
        if (const auto note = NoteDeMidi(reponse.valeur))
            return NumeroNoteToString(*note);
        [[fallthrough]];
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
