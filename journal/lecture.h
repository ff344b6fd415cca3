#pragma once

#include "engine/ponderation.h"
#include "journal/journal.h"
#include "settings/extras.h"

#include <QDate>
#include <QSqlDatabase>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

class QIODevice;

// One day of practice in one clef.
struct BilanJour
{
    QDate jour;
    int justes = 0;
    int total = 0;          // expected notes and extras
    int tempsMedianMs = -1; // over the day's answered notes; -1 when none was answered

    double Precision() const { return total > 0 ? double(justes) / total : 0; }
};

// A range of notes.
struct Etendue
{
    NumeroNote bas = 0;
    NumeroNote haut = 0;
};

// Reads the journal through a connection of its own, read-only, on the thread that creates it:
// the writer's log lets it read while an exercise is written. A journal that does not exist
// yet reads as an empty one.
class LectureJournal
{
public:
    explicit LectureJournal(const QString &chemin);
    ~LectureJournal();
    LectureJournal(const LectureJournal &) = delete;
    LectureJournal &operator=(const LectureJournal &) = delete;

    // A French text when the journal exists but cannot be read; empty otherwise.
    const QString &Erreur() const { return m_erreur; }

    // The notes the clef was practised on: every exercise's range and every note asked.
    std::optional<Etendue> EtendueDeCle(TypeDeCle cle);
    // Each note of the range with its latest answers, from `bas` upwards. With a key, only the
    // answers to each note as that key spells it: Fa♯ in Sol majeur, Fa in Do majeur.
    std::vector<StatistiqueNote> Statistiques(TypeDeCle cle,
                                              NumeroNote bas,
                                              NumeroNote haut,
                                              std::optional<int> armure = std::nullopt);
    // Whether a note with a sharp or a flat was ever asked.
    bool ADesNotesAlterees();
    // The days the clef was practised, oldest first.
    std::vector<BilanJour> Jours(TypeDeCle cle);
    // The counts of the last `nombre` exercises that ended, the latest first.
    std::vector<ComptesExercice> DerniersExercices(int nombre);
    // Every answer of every exercise, one CSV row each, as French spreadsheets read it: UTF-8
    // with its byte-order mark, a header, semicolons, the local time with its offset, seconds
    // with a decimal comma. False when the journal could not be read or the device not written.
    bool ExporterCsv(QIODevice &sortie);

private:
    bool Pret();

    QString m_nom;
    QSqlDatabase m_base;
    QString m_erreur;
};

// Where the latest answers of a clef's range are read: LectureJournal::Statistiques without a
// key, or what a test gives in its place.
using LectureStatistiques
        = std::function<std::vector<StatistiqueNote>(TypeDeCle, NumeroNote, NumeroNote)>;

// The grand staff's latest answers, numbered as its notes sound: each staff's range is read
// under its own clef, where its answers are kept, the treble's first, then the bass's.
std::vector<StatistiqueNote> StatistiquesDeLaGrandePortee(const EtenduePortee &sol,
                                                          const EtenduePortee &fa,
                                                          const LectureStatistiques &lire);

// The CSV header of the export.
QString EnTeteCsv();
