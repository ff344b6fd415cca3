#pragma once

#include "settings/parametres.h"

#include <QString>
#include <QtGlobal>

class QSqlDatabase;

// The journal's tables, versioned by `PRAGMA user_version` and marked as the program's own by
// `PRAGMA application_id`.
//   1: one row per exercise (start, end, clef, range, note value, bars, offset reading, input,
//      counts) and one per expected note or answer.
//   2: the exercise's day, interval, names and rests; clef and day copied into every answer row
//      and indexed by clef, so that the progress window reads a year in a few queries.
//   3: pitches played in the bass clef kept as that clef writes them.
//   4: the accidental of the expected note and of the answer.
namespace SchemaJournal {

constexpr int Version = 4;
constexpr qint32 IdentifiantApplication = 0x50524c54; // "PRLT"

// Brings a database of the program (or an empty one) from its version to `jusqua`, one version
// per transaction. False, with `erreur` filled, when a step failed; the steps done stay done.
bool Migrer(QSqlDatabase &base, QString *erreur = nullptr, int jusqua = Version);

// `PRAGMA user_version` of the database, -1 when it cannot be read.
int VersionDe(QSqlDatabase &base);

// How a clef is stored: its text in the exercises ("sol", "fa", "ut3", "ut4", "sol8") and its
// code in the answers (0, 1, 3, 4, 5). The treble and bass clefs keep what every version wrote;
// an unknown text reads as the treble clef, as it always did. A grand-staff exercise is kept as a
// treble-clef one, and each of its answers under its own staff's clef: its notes then count with
// those of that clef, read on a staff of their own, without a new version.
QString TexteDeCle(TypeDeCle cle);
int CodeDeCle(TypeDeCle cle);
TypeDeCle CleDuTexte(const QString &texte);

} // namespace SchemaJournal
