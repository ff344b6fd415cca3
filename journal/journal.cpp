/*
 * Keeps the practice journal in an SQLite file without making the caller wait for the disk. The
 * public calls pack their arguments into a command and append it to a queue guarded by m_verrou; a
 * worker thread takes the queue in batches and passes the commands to the Ecrivain it owns.
 * Starting an exercise stores its row id in m_exercice, displays add rows under that id, and
 * ending it puts back -1. A failed opening or write sets m_desactive, after which commands are
 * dropped. Messages and signals return to the Journal's thread as queued calls.
 */
#include "journal/journal.h"

#include "journal/schema.h"
#include "settings/dossiers.h"
#include "settings/nomsnotes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryFile>

#include <array>

namespace {

// French typography puts a no-break space inside guillemets and before a colon; an ordinary space
// would let a line break fall there.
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

QString MessageEcriture(const QString &chemin)
{
    return QStringLiteral("Le journal des exercices est désactivé") + Insecable
           + QStringLiteral(": l'écriture dans ") + Guillemets(QDir::toNativeSeparators(chemin))
           + QStringLiteral(" a échoué. Les exercices continuent sans être enregistrés.");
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
QString NomDeConnexion(const char *role)
{
    // Atomic because each Journal builds its names on its own worker thread. A name used twice
    // would make addDatabase replace the connection already registered under it.
    static std::atomic<int> compteur = 0;
    return QStringLiteral("journal-%1-%2").arg(QLatin1String(role)).arg(++compteur);
}

// The start or end of an exercise as stored: local time with its offset from UTC, so that the
// day and the hour stay those the learner lived.
QString TexteDInstant(const QDateTime &instant)
{
    // A local QDateTime prints in ISO form without its offset, so it is first given a fixed one:
    // 14:03:22 at two hours ahead of UTC becomes "2024-05-17T14:03:22+02:00".
    return instant.toOffsetFromUtc(instant.offsetFromUtc()).toString(Qt::ISODate);
}

QVariant Nul()
{
    // A typed but null variant, which the SQLite driver binds as SQL NULL. Readers can then tell a
    // missing note, answer or time from a real 0.
    return QVariant(QMetaType::fromType<int>());
}

// What is at the journal's path.
enum class EtatDuFichier { absent, journal, plusRecent, illisible };

// Tests the header bytes first, then the contents through a connection of its own. A journal is
// called newer only once quick_check has passed, and a database with another application id counts
// as absent only when its schema is empty.
EtatDuFichier Examiner(const QString &chemin)
{
    QFile fichier(chemin);
    if (!fichier.exists() || fichier.size() == 0)
        return EtatDuFichier::absent;
    if (!fichier.open(QIODevice::ReadOnly))
        return EtatDuFichier::illisible;
    // The SQLite header is these 15 characters and a zero byte, hence the length of 16, which
    // takes in the literal's terminator. A shorter file fails the comparison too.
    if (fichier.read(16) != QByteArray("SQLite format 3", 16))
        return EtatDuFichier::illisible;
    fichier.close();

    const QString nom = NomDeConnexion("examen");
    // Stays so unless the database opens and all four queries answer: a failure leads to the file
    // being set aside, not written over.
    EtatDuFichier etat = EtatDuFichier::illisible;
    {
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
    // Must follow the block above, which destroys `base` and the query: Qt wants no handle left on
    // a connection when its name is removed.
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
    // The first name tried is like "journal-illisible-2024-05-17-140322.sqlite"; if it is taken,
    // "-2" goes before the suffix, and so on up to 99. If the last one is taken too, QFile::rename
    // refuses to overwrite it and the result is empty.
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
        const QString compagnon = chemin + QLatin1String(suffixe);
        if (QFileInfo::exists(compagnon)
            && !QFile::rename(compagnon, cible + QLatin1String(suffixe)))
            QFile::remove(compagnon);
    }
    return nom;
}

} // namespace

QString CheminDuJournal()
{
    return DossierDesDonnees() + QStringLiteral("/journal.sqlite");
}

QString TexteDIssue(IssueReponse issue)
{
    switch (issue) {
    case IssueReponse::juste:
        return QStringLiteral("juste");
    case IssueReponse::fausse:
        return QStringLiteral("fausse");
    case IssueReponse::manquee:
        return QStringLiteral("manquée");
    case IssueReponse::extra:
        return QStringLiteral("extra");
    }
    // Reached by a number outside the enumeration, which can happen because the CSV export casts
    // the stored column without checking it.
    return {};
}

// The worker's side: the connection and its prepared statements, used on the worker thread
// alone.
class Journal::Ecrivain
{
public:
    explicit Ecrivain(Journal &journal)
        : m_journal(journal)
        , m_nom(NomDeConnexion("ecriture"))
    {}

    ~Ecrivain()
    {
        // Fermer lets go of m_base first, as removeDatabase needs.
        Fermer();
        QSqlDatabase::removeDatabase(m_nom);
    }

    bool Ouvrir();
    bool ExerciceEnCours() const { return m_exercice >= 0; }
    void Traiter(const Commencer &c);
    void Traiter(const Affichage &a);
    void Traiter(const Terminer &t);
    void Traiter(const Effacer &);

private:
    bool Preparer();
    void Fermer();
    // Switches the journal off after a failed write, with one message.
    void Echec();
    bool Executer(QSqlQuery &requete);

    Journal &m_journal;
    QString m_nom;
    QSqlDatabase m_base;
    std::optional<QSqlQuery> m_insererExercice;
    std::optional<QSqlQuery> m_insererLigne;
    std::optional<QSqlQuery> m_compter;
    std::optional<QSqlQuery> m_terminer;
    qint64 m_exercice = -1; // the exercise in progress
    // Clef code copied into each answer row, 1 for fa and 0 otherwise, so that answers can be
    // selected by clef without joining their exercise.
    int m_cle = 0;
    // Julian day on which the exercise began, also copied into its answers: one that runs past
    // midnight stays whole on its first day.
    qint64 m_jour = 0;
};

bool Journal::Ecrivain::Ouvrir()
{
    const QFileInfo info(m_journal.m_chemin);
    const QString dossier = info.absolutePath();
    // A probe file, because the folder's permission bits say nothing of a read-only mount,
    // nor of what a privileged user may do.
    QTemporaryFile sonde(dossier + QStringLiteral("/.sonde-XXXXXX"));
    // The folder is made first, because the temporary file is created by open() and not by its
    // constructor. It is removed when `sonde` goes out of scope.
    if (!QDir().mkpath(dossier) || !sonde.open()) {
        m_journal.Prevenir(MessageDossier(dossier));
        return false;
    }
    sonde.close();

    // Settled before the writer's own connection is opened, since Preparer changes the log mode
    // and migrates the schema: a journal that is refused must not get that far.
    switch (Examiner(m_journal.m_chemin)) {
    case EtatDuFichier::absent:
    case EtatDuFichier::journal:
        break;
    case EtatDuFichier::plusRecent:
        m_journal.Prevenir(MessagePlusRecent());
        return false;
    case EtatDuFichier::illisible: {
        const QString nom = MettreDeCote(m_journal.m_chemin);
        if (nom.isEmpty()) {
            m_journal.Prevenir(MessageEcriture(m_journal.m_chemin));
            return false;
        }
        m_journal.Prevenir(MessageMisDeCote(nom));
        break;
    }
    }

    m_base = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_nom);
    m_base.setDatabaseName(m_journal.m_chemin);
    m_base.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
    if (!m_base.open() || !Preparer()) {
        Fermer();
        m_journal.Prevenir(MessageEcriture(m_journal.m_chemin));
        return false;
    }
    return true;
}

bool Journal::Ecrivain::Preparer()
{
    QSqlQuery q(m_base);
    // A process killed between two displays leaves every committed one whole: the log is
    // written before each commit returns, and a reader of the next start replays it.
    if (!q.exec(QStringLiteral("PRAGMA journal_mode = WAL")) || !q.next()
        || q.value(0).toString() != QLatin1String("wal"))
        return false;
    // With a write-ahead log, NORMAL syncs at checkpoints and not at each commit: a power cut may
    // lose the last displays but leaves the database consistent. Neither setting is stored in the
    // file, so each opening makes them again.
    if (!q.exec(QStringLiteral("PRAGMA synchronous = NORMAL"))
        || !q.exec(QStringLiteral("PRAGMA foreign_keys = ON")))
        return false;
    q.finish();
    // Comes before the statements are prepared, because SQLite resolves table and column names at
    // that moment.
    if (!SchemaJournal::Migrer(m_base))
        return false;

    const auto preparer = [this](std::optional<QSqlQuery> &requete, const char *texte) {
        requete.emplace(m_base);
        return requete->prepare(QString::fromLatin1(texte));
    };
    return preparer(m_insererExercice,
                    "INSERT INTO exercices (debut, jour, cle, note_basse, note_haute,"
                    " valeur_notes, notes_par_mesure, mesures_par_affichage, lecture_decalee,"
                    " intervalle, noms_affiches, silences, entree)"
                    " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
           && preparer(m_insererLigne,
                       "INSERT INTO reponses (exercice, affichage, attendue, issue, genre,"
                       " valeur, entree, temps_ms, cle, jour)"
                       " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
           && preparer(m_compter,
                       "UPDATE exercices SET justes = justes + ?, fausses = fausses + ?,"
                       " manquees = manquees + ?, extras = extras + ? WHERE id = ?")
           && preparer(m_terminer,
                       "UPDATE exercices SET fin = ?, justes = ?, fausses = ?, manquees = ?,"
                       " extras = ? WHERE id = ?");
}

// Statements go before the connection they belong to, and m_base ends as an empty handle. It can
// be called again with nothing open, as happens when the destructor follows Echec or a failed
// Ouvrir.
void Journal::Ecrivain::Fermer()
{
    m_insererExercice.reset();
    m_insererLigne.reset();
    m_compter.reset();
    m_terminer.reset();
    if (m_base.isValid())
        m_base.close();
    m_base = QSqlDatabase();
}

void Journal::Ecrivain::Echec()
{
    if (m_base.isOpen())
        m_base.rollback();
    Fermer();
    // With no exercise in progress Travailler sleeps without a timeout again, and m_desactive
    // makes it skip the rest of its batch.
    m_exercice = -1;
    m_journal.m_desactive = true;
    m_journal.Prevenir(MessageEcriture(m_journal.m_chemin));
}

// On failure Echec has already destroyed the prepared statements, `requete` among them. A caller
// that gets false must return without touching its reference.
bool Journal::Ecrivain::Executer(QSqlQuery &requete)
{
    if (requete.exec())
        return true;
    Echec();
    return false;
}

void Journal::Ecrivain::Traiter(const Commencer &c)
{
    const Parametres &p = c.parametres;
    // The day is taken from the learner's clock: a start at 00:30 on the 18th, two hours ahead of
    // UTC, is stored under the 18th although it is still the 17th in UTC.
    const QDateTime local = c.debut.toOffsetFromUtc(c.debut.offsetFromUtc());
    m_cle = p.MonTypeDeCle == TypeDeCle::fa ? 1 : 0;
    m_jour = local.date().toJulianDay();
    QSqlQuery &q = *m_insererExercice;
    q.bindValue(0, TexteDInstant(c.debut));
    q.bindValue(1, m_jour);
    q.bindValue(2, TypeCleToString(p.MonTypeDeCle));
    q.bindValue(3, int(p.NoteBasse));
    q.bindValue(4, int(p.NoteHaute));
    q.bindValue(5, TypeNoteToString(p.MonTypeDeNotes));
    q.bindValue(6, int(p.NbNotesParmesure));
    q.bindValue(7, int(p.NbMesuresParAff));
    q.bindValue(8, int(p.LectureDecallee));
    q.bindValue(9, int(p.Intervalle));
    q.bindValue(10, int(p.AffNomNotes));
    q.bindValue(11, int(p.AffSilences));
    q.bindValue(12, TexteDEntree(c.entree));
    if (!Executer(q))
        return;
    m_exercice = q.lastInsertId().toLongLong();
}

void Journal::Ecrivain::Traiter(const Affichage &a)
{
    // Displays that come before a start or after an end have no exercise to belong to and are
    // dropped, so Terminer has to be queued after the last display.
    if (m_exercice < 0 || a.lignes.empty())
        return;
    // One transaction per display: a display is in the journal whole, or not at all.
    if (!m_base.transaction()) {
        Echec();
        return;
    }
    std::array<int, 4> comptes{};
    QSqlQuery &q = *m_insererLigne;
    for (const LigneJournal &l : a.lignes) {
        // The outcome's number is the index, and m_compter binds indexes 0 to 3 as justes,
        // fausses, manquees, extras. The numbers of IssueReponse have to keep that order.
        ++comptes[std::size_t(l.issue)];
        q.bindValue(0, m_exercice);
        q.bindValue(1, l.affichage);
        q.bindValue(2, l.attendue >= 0 ? QVariant(l.attendue) : Nul());
        q.bindValue(3, int(l.issue));
        q.bindValue(4, l.reponse ? QVariant(int(l.reponse->genre)) : Nul());
        q.bindValue(5, l.reponse ? QVariant(int(l.reponse->valeur)) : Nul());
        q.bindValue(6, l.reponse ? QVariant(int(l.reponse->entree)) : Nul());
        q.bindValue(7, l.tempsMs >= 0 ? QVariant(l.tempsMs) : Nul());
        q.bindValue(8, m_cle);
        q.bindValue(9, m_jour);
        if (!Executer(q))
            return;
    }
    // The totals grow in the same transaction as the rows, so an exercise cut short still has
    // counts that agree with its stored displays.
    QSqlQuery &c = *m_compter;
    for (int i = 0; i < 4; ++i)
        c.bindValue(i, comptes[std::size_t(i)]);
    c.bindValue(4, m_exercice);
    if (!Executer(c))
        return;
    if (!m_base.commit())
        Echec();
}

void Journal::Ecrivain::Traiter(const Terminer &t)
{
    if (m_exercice < 0)
        return;
    // Replaces the running totals by the final counts instead of adding to them, and fills `fin`,
    // by which the reader knows a finished exercise.
    QSqlQuery &q = *m_terminer;
    q.bindValue(0, TexteDInstant(t.fin));
    q.bindValue(1, t.comptes.justes);
    q.bindValue(2, t.comptes.fausses);
    q.bindValue(3, t.comptes.manquees);
    q.bindValue(4, t.comptes.extras);
    q.bindValue(5, m_exercice);
    if (Executer(q))
        m_exercice = -1;
}

void Journal::Ecrivain::Traiter(const Effacer &)
{
    // Answers go first, so that none is left pointing to a deleted exercise. Outside an exercise
    // m_exercice is -1, an id SQLite does not hand out by itself: the delete then spares no row
    // and the update finds none.
    QSqlQuery q(m_base);
    const bool reussi = m_base.transaction() && q.exec(QStringLiteral("DELETE FROM reponses"))
                        && q.prepare(QStringLiteral("DELETE FROM exercices WHERE id <> ?"))
                        && (q.addBindValue(m_exercice), q.exec())
                        && q.prepare(QStringLiteral("UPDATE exercices SET justes = 0, fausses = 0,"
                                                    " manquees = 0, extras = 0 WHERE id = ?"))
                        && (q.addBindValue(m_exercice), q.exec()) && m_base.commit();
    if (!reussi) {
        q.finish();
        Echec();
        return;
    }
    // What was cleared leaves the file too, not only the tables.
    q.exec(QStringLiteral("VACUUM"));
    // In this log mode VACUUM writes the rebuilt database to the log; the checkpoint copies it
    // into the main file and cuts the log to zero length. Both follow the commit, since SQLite
    // refuses VACUUM inside a transaction.
    q.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    q.finish();
    QMetaObject::invokeMethod(
            &m_journal, [j = &m_journal] { emit j->HistoriqueEfface(); }, Qt::QueuedConnection);
}

// m_fil is declared last, so the thread starts when the queue, the lock and the counters exist.
// Counting the opening as handed over makes Attendre wait for it even when no command was given.
Journal::Journal(const QString &chemin, QObject *parent)
    : QObject(parent)
    , m_chemin(chemin)
    , m_remises(1) // the opening
    , m_fil([this] { Travailler(); })
{}

Journal::~Journal()
{
    {
        // Without the lock the worker could test m_arret just before it is set, miss the
        // notification and sleep on while join() waits.
        std::lock_guard verrou(m_verrou);
        m_arret = true;
    }
    m_aTraiter.notify_one();
    m_fil.join();
}

bool Journal::Desactive() const
{
    return m_desactive;
}

void Journal::Prevenir(const QString &message)
{
    // Emitted from the journal's own thread: whoever shows it never meets the worker.
    QMetaObject::invokeMethod(
            this, [this, message] { emit Avertissement(message); }, Qt::QueuedConnection);
}

void Journal::Remettre(Commande commande, bool reveiller)
{
    // Read outside the lock. A command that slips in while the journal is being switched off is
    // still counted, and the worker passes over it.
    if (m_desactive)
        return;
    {
        std::lock_guard verrou(m_verrou);
        m_file.push_back(std::move(commande));
        ++m_remises;
    }
    if (reveiller)
        m_aTraiter.notify_one();
}

void Journal::CommencerExercice(const Parametres &parametres,
                                EntreeReponse entree,
                                const QDateTime &debut)
{
    Remettre(Commencer{parametres, entree, debut});
}

void Journal::EnregistrerAffichage(std::span<const LigneJournal> lignes)
{
    if (m_desactive || lignes.empty())
        return;
    // The writer is not woken: it looks at the queue every PeriodeDeReleve while an exercise
    // runs. Waking it would cost the tick a system call, and on a busy machine the writer,
    // woken, may take the processor from the tick until its transaction is done.
    Remettre(Affichage{std::vector<LigneJournal>(lignes.begin(), lignes.end())}, false);
}

void Journal::TerminerExercice(const ComptesExercice &comptes, const QDateTime &fin)
{
    Remettre(Terminer{comptes, fin});
}

void Journal::EffacerHistorique()
{
    Remettre(Effacer{});
}

void Journal::Attendre()
{
    m_aTraiter.notify_one();
    std::unique_lock verrou(m_verrou);
    // Fixed on entry, so commands handed over later do not prolong the wait. With 4 handed over
    // and 2 handled, it returns once the worker's count reaches 4.
    const quint64 cible = m_remises;
    m_traite.wait(verrou, [&] { return m_traitees >= cible; });
}

void Journal::Travailler()
{
    // Built here and not in the constructor, because a Qt database connection belongs to the
    // thread that creates it.
    Ecrivain ecrivain(*this);
    const bool ouvert = ecrivain.Ouvrir();
    if (!ouvert)
        m_desactive = true;
    {
        std::lock_guard verrou(m_verrou);
        ++m_traitees;
    }
    m_traite.notify_all();

    std::vector<Commande> lot;
    for (;;) {
        {
            std::unique_lock verrou(m_verrou);
            const auto aTraiter = [this] {
                return !m_file.empty() || m_arret;
            };
            // Displays are queued without a notification, so the thread must look by itself while
            // an exercise runs; otherwise it sleeps until woken.
            if (ecrivain.ExerciceEnCours())
                m_aTraiter.wait_for(verrou, PeriodeDeReleve, aTraiter);
            else
                m_aTraiter.wait(verrou, aTraiter);
            if (m_file.empty() && !m_arret)
                continue;
            if (m_file.empty())
                return;
            // Takes the whole queue in one move and leaves the empty `lot` in its place. The lock
            // is released before any writing, so Remettre does not wait for a transaction.
            lot.swap(m_file);
        }
        for (const Commande &commande : lot) {
            if (!m_desactive)
                std::visit([&ecrivain](const auto &c) { ecrivain.Traiter(c); }, commande);
        }
        {
            std::lock_guard verrou(m_verrou);
            m_traitees += lot.size();
        }
        lot.clear();
        m_traite.notify_all();
    }
}
