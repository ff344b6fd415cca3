#include "journal/schema.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <vector>

namespace {

// Each version's statements, applied in order. A journal is always built through every step,
// so a new journal and a migrated one have the same tables, column for column.
const std::vector<std::vector<const char *>> &Etapes()
{
    static const std::vector<std::vector<const char *>> etapes = {
            // Version 1.
            {
                    "PRAGMA application_id = 1347570772",
                    "CREATE TABLE exercices ("
                    " id INTEGER PRIMARY KEY,"
                    " debut TEXT NOT NULL," // ISO 8601, with the offset from UTC
                    " fin TEXT,"            // none while running, or when the program died
                    " cle TEXT NOT NULL,"
                    " note_basse INTEGER NOT NULL,"
                    " note_haute INTEGER NOT NULL,"
                    " valeur_notes TEXT NOT NULL,"
                    " notes_par_mesure INTEGER NOT NULL,"
                    " mesures_par_affichage INTEGER NOT NULL,"
                    " lecture_decalee INTEGER NOT NULL,"
                    " entree TEXT NOT NULL,"
                    " justes INTEGER NOT NULL DEFAULT 0,"
                    " fausses INTEGER NOT NULL DEFAULT 0,"
                    " manquees INTEGER NOT NULL DEFAULT 0,"
                    " extras INTEGER NOT NULL DEFAULT 0)",
                    "CREATE TABLE reponses ("
                    " id INTEGER PRIMARY KEY,"
                    " exercice INTEGER NOT NULL REFERENCES exercices(id) ON DELETE CASCADE,"
                    " affichage INTEGER NOT NULL,"
                    " attendue INTEGER," // note number; none for an extra
                    " issue INTEGER NOT NULL,"
                    " genre INTEGER," // the answer; none for a missed note
                    " valeur INTEGER,"
                    " entree INTEGER,"
                    " temps_ms INTEGER)",
                    "CREATE INDEX reponses_exercice ON reponses(exercice)",
            },
            // Version 2.
            {
                    "ALTER TABLE exercices ADD COLUMN jour INTEGER NOT NULL DEFAULT 0",
                    // The Julian day of the local date written at the start of `debut`.
                    "UPDATE exercices"
                    " SET jour = CAST(julianday(substr(debut, 1, 10)) + 0.5 AS INTEGER)",
                    "ALTER TABLE exercices ADD COLUMN intervalle INTEGER",
                    "ALTER TABLE exercices ADD COLUMN noms_affiches INTEGER",
                    "ALTER TABLE exercices ADD COLUMN silences INTEGER",
                    // 0 for "sol", 1 for "fa".
                    "ALTER TABLE reponses ADD COLUMN cle INTEGER NOT NULL DEFAULT 0",
                    "ALTER TABLE reponses ADD COLUMN jour INTEGER NOT NULL DEFAULT 0",
                    "UPDATE reponses SET (cle, jour) = ("
                    " SELECT CASE e.cle WHEN 'fa' THEN 1 ELSE 0 END, e.jour"
                    " FROM exercices e WHERE e.id = reponses.exercice)",
                    "CREATE INDEX exercices_jour ON exercices(cle, jour)",
                    // Answers are read by clef, never by exercise: a sixth of the file saved.
                    "DROP INDEX reponses_exercice",
                    // The last answers of a note, newest first.
                    "CREATE INDEX reponses_note ON reponses(cle, attendue)"
                    " WHERE attendue IS NOT NULL",
                    // The times of a day in order, for its median.
                    "CREATE INDEX reponses_temps ON reponses(cle, jour, temps_ms)"
                    " WHERE attendue IS NOT NULL AND temps_ms IS NOT NULL",
            },
            // Version 3. A pitch played in a bass-clef exercise was kept as the treble clef
            // writes its sound, two octaves (14 steps) below the written note it answered:
            // it is now kept as the bass clef writes it, beside the note expected. A pitch
            // that the numbering cannot write so (above Si9) becomes a sound without a name,
            // kept by its MIDI number.
            {
                    "UPDATE reponses SET genre = 2, valeur = 12 + valeur / 7 * 12"
                    " + CASE valeur % 7 WHEN 0 THEN 0 WHEN 1 THEN 2 WHEN 2 THEN 4 WHEN 3 THEN 5"
                    " WHEN 4 THEN 7 WHEN 5 THEN 9 ELSE 11 END"
                    " WHERE cle = 1 AND genre = 1 AND valeur + 14 > 69",
                    "UPDATE reponses SET valeur = valeur + 14 WHERE cle = 1 AND genre = 1",
            },
            // Version 4. Notes and answers are spelled: the semitones that the expected note's
            // accidental and the answer's add to their natural note (−1, 0, +1). Every row
            // written before had none.
            {
                    "ALTER TABLE reponses ADD COLUMN alteration_attendue INTEGER NOT NULL"
                    " DEFAULT 0",
                    "ALTER TABLE reponses ADD COLUMN alteration INTEGER NOT NULL DEFAULT 0",
            },
    };
    return etapes;
}

bool Executer(QSqlDatabase &base, const QString &texte, QString *erreur)
{
    QSqlQuery requete(base);
    if (requete.exec(texte))
        return true;
    if (erreur)
        *erreur = requete.lastError().text();
    return false;
}

} // namespace

namespace SchemaJournal {

static_assert(IdentifiantApplication == 1347570772);

int VersionDe(QSqlDatabase &base)
{
    QSqlQuery requete(base);
    if (!requete.exec(QStringLiteral("PRAGMA user_version")) || !requete.next())
        return -1;
    return requete.value(0).toInt();
}

bool Migrer(QSqlDatabase &base, QString *erreur, int jusqua)
{
    const auto &etapes = Etapes();
    int version = VersionDe(base);
    if (version < 0) {
        if (erreur)
            *erreur = base.lastError().text();
        return false;
    }
    for (; version < jusqua && version < int(etapes.size()); ++version) {
        if (!base.transaction()) {
            if (erreur)
                *erreur = base.lastError().text();
            return false;
        }
        bool reussi = true;
        for (const char *instruction : etapes[std::size_t(version)]) {
            reussi = Executer(base, QString::fromLatin1(instruction), erreur);
            if (!reussi)
                break;
        }
        reussi = reussi
                 && Executer(
                         base, QStringLiteral("PRAGMA user_version = %1").arg(version + 1), erreur);
        if (!reussi || !base.commit()) {
            if (reussi && erreur)
                *erreur = base.lastError().text();
            base.rollback();
            return false;
        }
    }
    return true;
}

QString TexteDeCle(TypeDeCle cle)
{
    switch (cle) {
    case TypeDeCle::sol:
        break;
    case TypeDeCle::fa:
        return QStringLiteral("fa");
    case TypeDeCle::ut3:
        return QStringLiteral("ut3");
    case TypeDeCle::ut4:
        return QStringLiteral("ut4");
    case TypeDeCle::sol8:
        return QStringLiteral("sol8");
    }
    return QStringLiteral("sol");
}

int CodeDeCle(TypeDeCle cle)
{
    return int(cle);
}

TypeDeCle CleDuTexte(const QString &texte)
{
    for (TypeDeCle cle : {TypeDeCle::fa, TypeDeCle::ut3, TypeDeCle::ut4, TypeDeCle::sol8}) {
        if (texte == TexteDeCle(cle))
            return cle;
    }
    return TypeDeCle::sol;
}

} // namespace SchemaJournal
