/*
 * Decides whether the journal can be written to, and words the French message when it cannot or
 * when it starts afresh. ExaminerLeJournal first proves the folder writable with a probe file,
 * then has Examiner classify what lies at the path. A missing, empty or known journal is accepted,
 * one from a newer version is refused and left in place, and an unreadable one is renamed by
 * MettreDeCote so that a new one can take its place. DossierDuJournalInaccessible is a lighter
 * check that looks at the folder alone.
 */
#include "journal/examen.h"

#include "journal/schema.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryFile>

#include <atomic>
#include <optional>

namespace {

// French typography wants a space before a colon and inside guillemets; a non-breaking one keeps
// the sign from being cut off at a line's end.
constexpr QChar Insecable(0x00a0);

QString Guillemets(const QString &texte)
{
    return QStringLiteral("«") + Insecable + texte + Insecable + QStringLiteral("»");
}

QString MessageDossier(const QString &dossier)
{
    return QStringLiteral("Le journal des exercices est désactivé") + Insecable
           + QStringLiteral(": le dossier ") + Guillemets(QDir::toNativeSeparators(dossier))
           + QStringLiteral(" ne peut pas être écrit. Les exercices continuent sans être "
                            "enregistrés.");
}

QString MessageMisDeCote(const QString &nouveauNom)
{
    return QStringLiteral("Le journal des exercices était illisible. Il a été mis de côté sous "
                          "le nom ")
           + Guillemets(nouveauNom) + QStringLiteral(", et un nouveau journal commence.");
}

QString MessagePlusRecent()
{
    return QStringLiteral("Le journal des exercices vient d'une version plus récente de "
                          "Portelecteur")
           + Insecable + QStringLiteral(": il est laissé tel quel, et rien n'y est enregistré.");
}

// Every connection has a name of its own, for the thread that opened it.
QString NomDeConnexion()
{
    static std::atomic<int> compteur = 0;
    return QStringLiteral("journal-examen-%1").arg(++compteur);
}

// What is at the journal's path.
enum class EtatDuFichier { absent, journal, plusRecent, illisible };

EtatDuFichier Examiner(const QString &chemin)
{
    QFile fichier(chemin);
    // An empty file is a valid new database to SQLite, so it counts as absent rather than
    // unreadable.
    if (!fichier.exists() || fichier.size() == 0)
        return EtatDuFichier::absent;
    if (!fichier.open(QIODevice::ReadOnly))
        return EtatDuFichier::illisible;
    // The header is 15 characters and a zero byte, hence the explicit length; a shorter file fails
    // the comparison too.
    if (fichier.read(16) != QByteArray("SQLite format 3", 16))
        return EtatDuFichier::illisible;
    fichier.close();

    const QString nom = NomDeConnexion();
    // Stands unless the checks below all succeed: a failed opening or query leaves the file
    // classed as unreadable.
    EtatDuFichier etat = EtatDuFichier::illisible;
    {
        // The inner block ends the lives of `base` and `q` before removeDatabase, which wants the
        // connection unused.
        QSqlDatabase base = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), nom);
        base.setDatabaseName(chemin);
        if (base.open()) {
            QSqlQuery q(base);
            const auto entier = [&q](const QString &texte) -> std::optional<qint64> {
                if (!q.exec(texte) || !q.next())
                    return std::nullopt;
                return q.value(0).toLongLong();
            };
            // A damaged page shows here, before anything is written over it.
            const bool intact = q.exec(QStringLiteral("PRAGMA quick_check")) && q.next()
                                && q.value(0).toString() == QLatin1String("ok");
            const auto application = entier(QStringLiteral("PRAGMA application_id"));
            const auto version = entier(QStringLiteral("PRAGMA user_version"));
            const auto tables = entier(QStringLiteral("SELECT count(*) FROM sqlite_schema"));
            if (intact && application && version && tables) {
                // A database with another application id is set aside if it holds tables, even
                // when intact; with the journal's own id, only a higher version is refused, and an
                // older one is left for the writer to migrate.
                if (*application == SchemaJournal::IdentifiantApplication)
                    etat = *version > SchemaJournal::Version ? EtatDuFichier::plusRecent
                                                             : EtatDuFichier::journal;
                else if (*tables == 0)
                    etat = EtatDuFichier::absent; // an empty database: nothing to keep
            }
            q.finish();
        }
        base.close();
    }
    QSqlDatabase::removeDatabase(nom);
    return etat;
}

// Moves the file at `chemin` and its write-ahead log aside, under a name that carries the date.
// The new name, or an empty text when the file could not be moved.
QString MettreDeCote(const QString &chemin)
{
    const QFileInfo info(chemin);
    const QString date = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd-HHmmss"));
    QString nom;
    // Several files set aside within one second get -2, -3 and so on. Were all 99 names taken, the
    // last would still exist, and QFile::rename, which does not overwrite, would fail.
    for (int n = 1; n < 100; ++n) {
        nom = info.completeBaseName() + QStringLiteral("-illisible-") + date
              + (n > 1 ? QStringLiteral("-%1").arg(n) : QString()) + QStringLiteral(".")
              + info.suffix();
        if (!QFileInfo::exists(info.dir().filePath(nom)))
            break;
    }
    const QString cible = info.dir().filePath(nom);
    if (!QFile::rename(chemin, cible))
        return {};
    // A log left beside a new database would be replayed into it.
    for (const char *suffixe : {"-wal", "-shm"}) {
        // The log follows under the new name, where SQLite looks for it beside the database; if it
        // cannot be moved it is deleted.
        const QString compagnon = chemin + QLatin1String(suffixe);
        if (QFileInfo::exists(compagnon)
            && !QFile::rename(compagnon, cible + QLatin1String(suffixe)))
            QFile::remove(compagnon);
    }
    return nom;
}

} // namespace

QString MessageEcriture(const QString &chemin)
{
    return QStringLiteral("Le journal des exercices est désactivé") + Insecable
           + QStringLiteral(": l'écriture dans ") + Guillemets(QDir::toNativeSeparators(chemin))
           + QStringLiteral(" a échoué. Les exercices continuent sans être enregistrés.");
}

QString DossierDuJournalInaccessible(const QString &chemin)
{
    const QString dossier = QFileInfo(chemin).absolutePath();
    const QFileInfo info(dossier);
    // The folder is looked up afresh after mkpath, because `info` may still hold what it read
    // before the folder existed.
    if ((info.isDir() || QDir().mkpath(dossier)) && QFileInfo(dossier).isWritable())
        return {};
    return QStringLiteral("Le dossier ") + Guillemets(QDir::toNativeSeparators(dossier))
           + QStringLiteral(" du journal des exercices ne peut pas être écrit") + Insecable
           + QStringLiteral(": rendez-le accessible en écriture, ou lancez l'exercice sans "
                            "vérifier vos réponses.");
}

ExamenDuJournal ExaminerLeJournal(const QString &chemin)
{
    const QFileInfo info(chemin);
    const QString dossier = info.absolutePath();
    // A probe file, because the folder's permission bits say nothing of a read-only mount,
    // nor of what a privileged user may do.
    QTemporaryFile sonde(dossier + QStringLiteral("/.sonde-XXXXXX"));
    // mkpath comes first, as the probe needs the folder; the probe creates its file at open and
    // deletes it when `sonde` is destroyed.
    if (!QDir().mkpath(dossier) || !sonde.open())
        return {false, MessageDossier(dossier)};
    sonde.close();

    switch (Examiner(chemin)) {
    case EtatDuFichier::absent:
    case EtatDuFichier::journal:
        break;
    case EtatDuFichier::plusRecent:
        return {false, MessagePlusRecent()};
    case EtatDuFichier::illisible: {
        const QString nom = MettreDeCote(chemin);
        // If the file could not be moved, the journal is refused rather than written over.
        if (nom.isEmpty())
            return {false, MessageEcriture(chemin)};
        return {true, MessageMisDeCote(nom)};
    }
    }
    return {true, {}};
}
