#pragma once

#include <QString>

// What lies at the journal's place, looked at before anything is written there:
// - a folder that cannot be written switches the journal off;
// - a journal of a newer version is refused and left untouched;
// - a file that is not a journal (damaged, or another program's) is set aside under a name
//   that carries the date, and a new journal starts at its place.
struct ExamenDuJournal
{
    bool utilisable = false; // the journal may be opened at its place
    QString message;         // what the user must hear of it, in French; often nothing
};

// Looks at `chemin` and sets aside what must be. Blocks on the disk: the writer's thread runs
// it, never the timer's.
ExamenDuJournal ExaminerLeJournal(const QString &chemin);

// Writing to `chemin` failed, and the journal is switched off.
QString MessageEcriture(const QString &chemin);

// Before a checked run: why the journal's folder cannot take the journal, with the remedy, or
// nothing when it can. A missing folder is made, as the journal would make it.
QString DossierDuJournalInaccessible(const QString &chemin);
