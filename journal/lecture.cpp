/*
 * Reads the journal back for statistics and for a CSV export, through a read-only connection that
 * lives as long as the LectureJournal. The constructor leaves that connection open only for a file
 * with the expected application id and schema version; the queries test this through Pret and
 * otherwise give empty results. m_erreur separates a journal that cannot be read from one that is
 * merely missing or empty, and the export fails only in the first case. Clefs are stored as text
 * in `exercices` and as a code in `reponses`, so each query must bind the form its table uses.
 */
#include "journal/lecture.h"

#include "engine/grandeportee.h"
#include "engine/tonalite.h"
#include "journal/schema.h"
#include "settings/nomsnotes.h"

#include <QDateTime>
#include <QFileInfo>
#include <QIODevice>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <utility>

namespace {

QString NomDeConnexion()
{
    // Numbered so that several readers can exist at once, each with a connection of its own.
    static std::atomic<int> compteur = 0;
    return QStringLiteral("journal-lecture-%1").arg(++compteur);
}

using SchemaJournal::CodeDeCle;

// Sorts the caller's vector in place. An even count gives the mean of the two middle values,
// rounded down: 300, 500, 901, 1000 gives 700. With no values the result is -1.
int MedianeDe(std::vector<int> &valeurs)
{
    if (valeurs.empty())
        return -1;
    std::sort(valeurs.begin(), valeurs.end());
    const std::size_t n = valeurs.size();
    return n % 2 == 1 ? valeurs[n / 2] : (valeurs[n / 2 - 1] + valeurs[n / 2]) / 2;
}

// The export is read by French spreadsheets: fields apart by semicolons, decimal commas.
constexpr QLatin1Char Separateur(';');

// A CSV field, quoted when it holds a separator, a quote or a line break.
QString Champ(const QString &texte)
{
    if (!texte.contains(Separateur) && !texte.contains(QLatin1Char('"'))
        && !texte.contains(QLatin1Char('\n')) && !texte.contains(QLatin1Char('\r')))
        return texte;
    // Inner quotes are doubled before the outer ones are added: la "b" becomes "la ""b""".
    QString echappe = texte;
    echappe.replace(QStringLiteral("\""), QStringLiteral("\"\""));
    return QLatin1Char('"') + echappe + QLatin1Char('"');
}

// The learner's clock when the exercise began, as a spreadsheet reads a date and time
// ("2024-05-17 14:03:22"), and its offset from UTC ("+02:00"). A text that is no instant is
// given back as it is.
std::pair<QString, QString> HeureLocale(const QString &iso)
{
    // The parsed instant keeps the offset written in the text, so the clock shown is the learner's
    // and not this machine's: "2024-05-17T14:03:22+02:00" gives "2024-05-17 14:03:22" and
    // "+02:00".
    const QDateTime instant = QDateTime::fromString(iso, Qt::ISODate);
    if (!instant.isValid())
        return {iso, QString()};
    const int decalage = instant.offsetFromUtc();
    // The sign is set apart first, so that division works on a positive number: -12600 seconds is
    // 210 minutes, written "-03:30".
    const int minutes = std::abs(decalage) / 60;
    return {instant.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
            QStringLiteral("%1%2:%3")
                    .arg(decalage < 0 ? QLatin1Char('-') : QLatin1Char('+'))
                    .arg(minutes / 60, 2, 10, QLatin1Char('0'))
                    .arg(minutes % 60, 2, 10, QLatin1Char('0'))};
}

// Milliseconds as seconds with a decimal comma: "0,812".
QString Secondes(int ms)
{
    // The remainder is padded to three digits: 1045 ms gives "1,045", where "1,45" would be read
    // as 1450 ms.
    return QStringLiteral("%1,%2").arg(ms / 1000).arg(ms % 1000, 3, 10, QLatin1Char('0'));
}

const QString MessageIllisible = QStringLiteral("Le journal des exercices ne peut pas être lu.");

} // namespace

// Calls `lire` for sol, then for fa, and renumbers the fa notes through SonnanteDe. The lists are
// joined without merging or sorting, so one number may occur twice where the two ranges meet.
std::vector<StatistiqueNote> StatistiquesDeLaGrandePortee(const EtenduePortee &sol,
                                                          const EtenduePortee &fa,
                                                          const LectureStatistiques &lire)
{
    std::vector<StatistiqueNote> statistiques = lire(TypeDeCle::sol, sol.basse, sol.haute);
    for (StatistiqueNote s : lire(TypeDeCle::fa, fa.basse, fa.haute)) {
        s.note = SonnanteDe({s.note, TypeDeCle::fa});
        statistiques.push_back(s);
    }
    return statistiques;
}

// The order of these ten columns must match the order in which ExporterCsv appends its fields.
QString EnTeteCsv()
{
    return QStringLiteral("exercice;debut;decalage_utc;cle;affichage;note_attendue;reponse;entree;"
                          "issue;temps_s");
}

LectureJournal::LectureJournal(const QString &chemin)
    : m_nom(NomDeConnexion())
{
    m_base = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_nom);
    m_base.setDatabaseName(chemin);
    m_base.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=2000"));
    // Opening a missing file read-only fails: that is an empty journal, not an error.
    if (!QFileInfo::exists(chemin))
        return;
    if (!m_base.open()) {
        m_erreur = MessageIllisible;
        return;
    }
    QSqlQuery q(m_base);
    const bool notre = q.exec(QStringLiteral("PRAGMA application_id")) && q.next()
                       && q.value(0).toLongLong() == SchemaJournal::IdentifiantApplication;
    // The query is ended before the connection may be closed below.
    q.finish();
    if (!notre || SchemaJournal::VersionDe(m_base) != SchemaJournal::Version) {
        // Not yet migrated, set aside or foreign: the writer deals with it at its start.
        m_base.close();
        // A file of zero length is a journal not yet begun, so it leaves no error.
        if (QFileInfo(chemin).size() > 0)
            m_erreur = MessageIllisible;
    }
}

LectureJournal::~LectureJournal()
{
    // The handle is emptied before the name is removed, because Qt expects no QSqlDatabase to
    // refer to the connection by then.
    m_base.close();
    m_base = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_nom);
}

bool LectureJournal::Pret()
{
    return m_base.isOpen();
}

std::optional<Etendue> LectureJournal::EtendueDeCle(TypeDeCle cle)
{
    if (!Pret())
        return std::nullopt;
    QSqlQuery q(m_base);
    // Separate subqueries: SQLite reads a lone min() or max() straight from an index end.
    q.prepare(QStringLiteral(
            "SELECT (SELECT min(note_basse) FROM exercices WHERE cle = :texte),"
            " (SELECT max(note_haute) FROM exercices WHERE cle = :texte),"
            " (SELECT min(attendue) FROM reponses WHERE cle = :code AND attendue IS NOT NULL),"
            " (SELECT max(attendue) FROM reponses WHERE cle = :code AND attendue IS NOT NULL)"));
    q.bindValue(QStringLiteral(":texte"), SchemaJournal::TexteDeCle(cle));
    q.bindValue(QStringLiteral(":code"), CodeDeCle(cle));
    if (!q.exec() || !q.next())
        return std::nullopt;
    // Merges the ranges that were set with the notes really asked: exercises from 20 to 30 and
    // answers from 18 to 27 give 18 to 30. Even columns are minima, odd ones maxima, and a column
    // is null when its table has nothing for this clef.
    std::optional<int> bas;
    std::optional<int> haut;
    for (int i = 0; i < 4; ++i) {
        if (q.isNull(i))
            continue;
        const int n = q.value(i).toInt();
        if (i % 2 == 0)
            bas = bas ? std::min(*bas, n) : n;
        else
            haut = haut ? std::max(*haut, n) : n;
    }
    if (!bas || !haut)
        return std::nullopt;
    // An exercise stored with its bounds reversed can leave `bas` above `haut`, hence the second
    // min and max. The clamp keeps both within 0 to 69 before the conversion.
    const int min = std::clamp(std::min(*bas, *haut), 0, 69);
    const int max = std::clamp(std::max(*bas, *haut), 0, 69);
    return Etendue{NumeroNote(min), NumeroNote(max)};
}

std::vector<StatistiqueNote> LectureJournal::Statistiques(TypeDeCle cle,
                                                          NumeroNote bas,
                                                          NumeroNote haut,
                                                          std::optional<int> armure)
{
    std::vector<StatistiqueNote> statistiques;
    if (bas > haut)
        std::swap(bas, haut);
    // Each note of the range gets an entry, even with no answers or with the journal closed, so
    // the caller can rely on a full list in ascending order.
    for (int note = bas; note <= haut; ++note)
        statistiques.push_back(StatistiqueNote{NumeroNote(note)});
    if (!Pret())
        return statistiques;

    QSqlQuery q(m_base);
    q.setForwardOnly(true);
    // The highest ids are the latest answers, and the limit applies to each note separately. With
    // a key signature, only answers whose expected alteration is the one it gives that note are
    // counted.
    q.prepare(QStringLiteral("SELECT issue, temps_ms FROM reponses"
                             " WHERE cle = ? AND attendue = ?%1 ORDER BY id DESC LIMIT %2")
                      .arg(armure ? QStringLiteral(" AND alteration_attendue = ?") : QString())
                      .arg(DernieresReponses));
    std::vector<int> temps;
    for (StatistiqueNote &s : statistiques) {
        q.bindValue(0, CodeDeCle(cle));
        q.bindValue(1, int(s.note));
        if (armure)
            q.bindValue(2, AlterationDeLArmure(*armure, s.note));
        if (!q.exec())
            break;
        temps.clear();
        while (q.next()) {
            switch (IssueReponse(q.value(0).toInt())) {
            case IssueReponse::juste:
                ++s.justes;
                break;
            case IssueReponse::fausse:
                ++s.fausses;
                break;
            // Extras are written with a null `attendue`, which the equality in the query does not
            // match.
            case IssueReponse::manquee:
            case IssueReponse::extra:
                ++s.manquees;
                break;
            }
            // An answer without a time still counts in the totals but stays out of the median.
            if (!q.isNull(1))
                temps.push_back(q.value(1).toInt());
        }
        s.tempsMedianMs = MedianeDe(temps);
    }
    return statistiques;
}

bool LectureJournal::ADesNotesAlterees()
{
    if (!Pret())
        return false;
    QSqlQuery q(m_base);
    // Stops at the first row found. Null alterations do not match, and a failed query answers
    // false like an empty one.
    return q.exec(QStringLiteral("SELECT 1 FROM reponses WHERE alteration_attendue <> 0 LIMIT 1"))
           && q.next();
}

std::vector<ComptesExercice> LectureJournal::DerniersExercices(int nombre)
{
    std::vector<ComptesExercice> derniers;
    if (!Pret())
        return derniers;
    QSqlQuery q(m_base);
    q.setForwardOnly(true);
    // Newest first. An exercise that was cut short has no `fin` and is left out.
    q.prepare(QStringLiteral("SELECT justes, fausses, manquees, extras FROM exercices"
                             " WHERE fin IS NOT NULL ORDER BY id DESC LIMIT ?"));
    q.addBindValue(nombre);
    if (!q.exec())
        return derniers;
    while (q.next())
        derniers.push_back(
                {q.value(0).toInt(), q.value(1).toInt(), q.value(2).toInt(), q.value(3).toInt()});
    return derniers;
}

std::vector<BilanJour> LectureJournal::Jours(TypeDeCle cle)
{
    std::vector<BilanJour> jours;
    if (!Pret())
        return jours;
    QSqlQuery q(m_base);
    q.setForwardOnly(true);
    // Extras weigh in the total: 8 right, 1 wrong, 1 missed and 2 extra give 8 out of 12. The sums
    // come from the counts kept in `exercices`, the times further down from `reponses`.
    q.prepare(QStringLiteral("SELECT jour, sum(justes), sum(justes + fausses + manquees + extras)"
                             " FROM exercices WHERE cle = ? GROUP BY jour ORDER BY jour"));
    q.addBindValue(SchemaJournal::TexteDeCle(cle));
    if (!q.exec())
        return jours;
    while (q.next()) {
        BilanJour b;
        b.jour = QDate::fromJulianDay(q.value(0).toLongLong());
        b.justes = q.value(1).toInt();
        b.total = q.value(2).toInt();
        // A day whose exercises got no answer at all was no practice.
        if (b.total > 0)
            jours.push_back(b);
    }
    q.finish();

    // Each day's median read from the index of its times, skipping to the middle.
    QSqlQuery nombre(m_base);
    nombre.prepare(QStringLiteral("SELECT count(*) FROM reponses WHERE cle = ? AND jour = ?"
                                  " AND attendue IS NOT NULL AND temps_ms IS NOT NULL"));
    QSqlQuery milieu(m_base);
    milieu.setForwardOnly(true);
    milieu.prepare(QStringLiteral("SELECT temps_ms FROM reponses WHERE cle = ? AND jour = ?"
                                  " AND attendue IS NOT NULL AND temps_ms IS NOT NULL"
                                  " ORDER BY temps_ms LIMIT ? OFFSET ?"));
    for (BilanJour &b : jours) {
        nombre.bindValue(0, CodeDeCle(cle));
        nombre.bindValue(1, b.jour.toJulianDay());
        if (!nombre.exec() || !nombre.next())
            continue;
        const int n = nombre.value(0).toInt();
        nombre.finish();
        // Without any time there is no middle to read, and the day keeps the default median of
        // BilanJour.
        if (n == 0)
            continue;
        milieu.bindValue(0, CodeDeCle(cle));
        milieu.bindValue(1, b.jour.toJulianDay());
        // One row for an odd count, two for an even one: 5 times skip 2 and read the third, 4
        // times skip 1 and read the second and third. MedianeDe then gives the same result as on
        // the full list.
        milieu.bindValue(2, n % 2 == 1 ? 1 : 2);
        milieu.bindValue(3, (n - 1) / 2);
        if (!milieu.exec())
            continue;
        std::vector<int> valeurs;
        while (milieu.next())
            valeurs.push_back(milieu.value(0).toInt());
        b.tempsMedianMs = MedianeDe(valeurs);
    }
    return jours;
}

// A missing or empty journal gives a file with only the header, and succeeds. A result of false
// may leave part of the export already written to `sortie`.
bool LectureJournal::ExporterCsv(QIODevice &sortie)
{
    // The byte-order mark tells a spreadsheet that the file is UTF-8.
    QByteArray tampon = "\xEF\xBB\xBF" + EnTeteCsv().toUtf8() + '\n';
    if (Pret()) {
        QSqlQuery q(m_base);
        q.setForwardOnly(true);
        if (!q.exec(QStringLiteral(
                    "SELECT r.exercice, e.debut, e.cle, r.affichage, r.attendue, r.genre,"
                    " r.valeur, r.entree, r.issue, r.temps_ms, r.alteration_attendue,"
                    " r.alteration"
                    " FROM reponses r JOIN exercices e ON e.id = r.exercice ORDER BY r.id")))
            return false;
        QString ligne;
        while (q.next()) {
            // Pitches are named as they sound.
            const TypeDeCle cle = SchemaJournal::CleDuTexte(q.value(2).toString());
            QString reponse;
            QString entree;
            // A null genre marks a missed note, whose answer and input columns stay empty.
            if (!q.isNull(5)) {
                Reponse r;
                r.genre = Reponse::Genre(q.value(5).toInt());
                r.valeur = qint16(q.value(6).toInt());
                r.alteration = qint8(q.value(11).toInt());
                reponse = TexteDeReponse(r, cle);
                entree = TexteDEntree(EntreeReponse(q.value(7).toInt()));
            }
            const auto [debut, decalage] = HeureLocale(q.value(1).toString());
            ligne = q.value(0).toString();
            ligne += Separateur + Champ(debut);
            ligne += Separateur + decalage;
            ligne += Separateur + Champ(q.value(2).toString());
            ligne += Separateur + q.value(3).toString();
            ligne += Separateur;
            // Null for an extra: the column stays empty, but its separator is written all the same
            // to keep the fields aligned.
            if (!q.isNull(4))
                ligne += TexteSonnant(cle, NumeroNote(q.value(4).toInt()), q.value(10).toInt());
            ligne += Separateur + Champ(reponse);
            ligne += Separateur + entree;
            ligne += Separateur + TexteDIssue(IssueReponse(q.value(8).toInt()));
            ligne += Separateur;
            if (!q.isNull(9))
                ligne += Secondes(q.value(9).toInt());
            tampon += ligne.toUtf8();
            tampon += '\n';
            // Written out each time the buffer passes 65536 bytes, so memory does not grow with
            // the journal. A short write counts as a failure.
            if (tampon.size() > (1 << 16)) {
                if (sortie.write(tampon) != tampon.size())
                    return false;
                tampon.clear();
            }
        }
        // next() also returns false on a read error; without this test a truncated export would
        // pass for a complete one.
        if (q.lastError().isValid())
            return false;
    } else if (!m_erreur.isEmpty()) {
        return false;
    }
    return sortie.write(tampon) == tampon.size();
}
