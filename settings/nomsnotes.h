#pragma once

#include "settings/parametres.h"

#include <QString>

// Conversions between note numbers, clef and note-value kinds and their French texts.
// None of them fails: unknown texts map to fixed values (name position 7, clef 2, note value 6).
// Texts are compared exactly: case and accents count.

void NumeroNoteToNoteEnClair(NumeroNote numero, QString &NomNote, quint16 &HauteurNote);
NumeroNote NoteEnClairToNumeroNote(const QString &NomNote, quint16 HauteurNote);
QString NumeroNoteToString(NumeroNote numero);

// Empty for a value outside the table.
QString TypeCleToString(TypeDeCle cle);
TypeDeCle StringToTypeCle(const QString &clestr);

// Empty for a value outside `toutes` to `ronde`.
QString TypeNoteToString(TypeDeNote typnt);
TypeDeNote StringToTypeNote(const QString &ntstr);

// The name part of a note number ("Do" … "Si"), without copying any text.
const QString &NomDeNote(NumeroNote numero);
