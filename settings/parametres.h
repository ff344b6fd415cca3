#pragma once

#include <QString>
#include <QtGlobal>

// A pitch as a count of diatonic staff steps from "Do" of octave 0: octave × 7 + name index.
// There are no accidentals; arithmetic is unsigned 16-bit and wraps.
using NumeroNote = quint16;

// Kind of one entry of a bar, or the note value chosen for an exercise. Values below 6 are
// notes, the rest are rests; durations are counted in sixteenths.
enum class TypeDeNote : quint8 {
    toutes,
    doublecroche,
    croche,
    noire,
    blanche,
    ronde,
    silpause,
    sildemipause,
    silsoupir,
    sildemisoupir,
    silquartsoupir
};

// The clef. An unknown clef text converts to 2, which names no clef. The training parameters
// hold only sol and fa; the C clefs and the octave treble clef come from "Préférences…".
enum class TypeDeCle : quint8 { sol, fa, ut3 = 3, ut4, sol8 };

inline constexpr bool EstUneNote(TypeDeNote type)
{
    return static_cast<int>(type) < static_cast<int>(TypeDeNote::silpause);
}

// Duration in sixteenths of a note or rest kind; 0 for `toutes` and for values outside the list.
int DureeDeType(TypeDeNote type);

// The one set of training parameters of the program, with its defaults.
struct Parametres
{
    quint16 Intervalle = 1000;
    NumeroNote NoteBasse = 28; // "Do" 4
    NumeroNote NoteHaute = 46; // "Sol" 6
    quint16 NbNotesParmesure = 1;
    quint16 NbMesuresParAff = 1;
    TypeDeNote MonTypeDeNotes = TypeDeNote::noire;
    TypeDeCle MonTypeDeCle = TypeDeCle::sol;
    bool LectureDecallee = false;
    bool AffNomNotes = true;
    quint16 Zoom = 100;
    bool AffSilences = false;
    quint16 DureeMetronome = 1000;
    bool UseMetronome = true;
    QString fPathToSoundFile;

    // Set once at start from the user's home folder, never stored.
    QString DossierPerso;   // ends in "/"
    QString DossierDesSons; // DossierPerso + ".Portelecteur/"
};

// The defaults of a fresh start, for a user whose home folder is `dossierPerso` (ending in "/").
Parametres ParametresParDefaut(const QString &dossierPerso);
