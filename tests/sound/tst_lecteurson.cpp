/*
 * Checks how a sound is played through an outside player: the search for a program in PATH, the
 * working folder chosen for it, and the life of the process object inside LecteurExterne. Small
 * shell scripts in a temporary folder stand in for the players, and PATH is pointed there so that
 * those installed on the machine do not count. A script appends a record of its call to
 * sortie.txt, and the tests poll that file until it equals what Enregistrement builds. init and
 * cleanup give each row a new folder and restore PATH and the current folder, which belong to the
 * whole process.
 */
#include "sound/lecteurson.h"

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString SansLecteur = QStringLiteral("The play command  does not work on your system");

} // namespace

class TestLecteurSon : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void lookupSkipsWhatCannotBeRun_data();
    void lookupSkipsWhatCannotBeRun();
    void folderOfTheSoundFile_data();
    void folderOfTheSoundFile();
    void firstCandidateFoundIsStartedWithItsOptions_data();
    void firstCandidateFoundIsStartedWithItsOptions();
    void soundPathArrivesAsOneArgumentThroughNoShell_data();
    void soundPathArrivesAsOneArgumentThroughNoShell();
    void noPlayerReachableGivesTheExactMessage_data();
    void noPlayerReachableGivesTheExactMessage();
    void playerThatCannotStartGivesTheSecondMessage();
    void soundInAFolderThatDoesNotExistStillStartsThePlayer();
    void quickTicksReuseOneProcessObjectAndStartTwoPlayers();

private:
    QString Chemin(const QString &relatif) const { return dossier->filePath(relatif); }
    QString Sortie() const { return Chemin(QStringLiteral("sortie.txt")); }
    QString LireSortie() const;
    // A fake player that appends its name, its argument count, its arguments and its
    // working directory to the output file, one per line.
    void CreerFauxLecteur(const QString &relatif) const;
    // Returns void because QVERIFY and QCOMPARE leave the function with a bare return on failure.
    void CreerFichier(const QString &relatif,
                      const QByteArray &contenu,
                      QFile::Permissions permissions) const;
    // Builds the text a fake player is expected to write and has to follow the script in
    // CreerFauxLecteur line by line. For aplay called with -q and /t/a.wav in /t it gives aplay,
    // 2, -q, /t/a.wav and /t, with a newline after each.
    static QString Enregistrement(const QString &nom,
                                  const QStringList &arguments,
                                  const QString &dossierDeTravail);

    std::unique_ptr<QTemporaryDir> dossier;
    QByteArray pathAvant;
    QString courantAvant;
};

void TestLecteurSon::init()
{
    dossier = std::make_unique<QTemporaryDir>();
    QVERIFY(dossier->isValid());
    pathAvant = qgetenv("PATH");
    courantAvant = QDir::currentPath();
}

void TestLecteurSon::cleanup()
{
    qputenv("PATH", pathAvant);
    // The current folder is moved away first, as it may lie inside the temporary folder that is
    // deleted next.
    QDir::setCurrent(courantAvant);
    dossier.reset();
}

QString TestLecteurSon::LireSortie() const
{
    QFile fichier(Sortie());
    // No file yet means no player has written, which reads as empty text; the polling macros then
    // try again.
    if (!fichier.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(fichier.readAll());
}

void TestLecteurSon::CreerFichier(const QString &relatif,
                                  const QByteArray &contenu,
                                  QFile::Permissions permissions) const
{
    QVERIFY(QDir().mkpath(QFileInfo(Chemin(relatif)).path()));
    QFile fichier(Chemin(relatif));
    QVERIFY(fichier.open(QIODevice::WriteOnly));
    QCOMPARE(fichier.write(contenu), contenu.size());
    // Closing writes out the buffered content, and some systems refuse to run a program file that
    // is still open for writing.
    fichier.close();
    QVERIFY(fichier.setPermissions(permissions));
}

// The name is $0 without its folder. $(...) strips the newline at the end and the last printf puts
// one back, so a record ends in exactly one. >> adds to the file, so a second start shows as a
// second record. The interpreter is given by its full path, as it is not in the PATH the tests
// set.
void TestLecteurSon::CreerFauxLecteur(const QString &relatif) const
{
    // Only shell builtins, as the test's PATH holds nothing but fake players; the record is
    // written at once so that players running side by side do not mix their lines.
    const QByteArray script = "#!/bin/sh\n"
                              "r=$(printf '%s\\n' \"${0##*/}\" \"$#\"\n"
                              "  for a; do printf '%s\\n' \"$a\"; done\n"
                              "  pwd -P)\n"
                              "printf '%s\\n' \"$r\" >> '"
                              + Sortie().toUtf8() + "'\n";
    CreerFichier(relatif, script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

QString TestLecteurSon::Enregistrement(const QString &nom,
                                       const QStringList &arguments,
                                       const QString &dossierDeTravail)
{
    QStringList lignes{nom, QString::number(arguments.size())};
    lignes += arguments;
    // The script prints pwd -P, with links resolved, so the expected folder is resolved too.
    // canonicalPath gives an empty text for a folder that does not exist, so the folder has to be
    // made first.
    lignes += QDir(dossierDeTravail).canonicalPath();
    return lignes.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

void TestLecteurSon::lookupSkipsWhatCannotBeRun_data()
{
    // '@' stands for the fixture's folder; "bin/play" is the one good player.
    QTest::addColumn<QString>("nom");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("attendu");

    QTest::newRow("plain executable") << "play"
                                      << "@/vide:@/bin"
                                      << "@/bin/play";
    QTest::newRow("file without execute permission") << "play"
                                                     << "@/noexec:@/bin"
                                                     << "@/bin/play";
    QTest::newRow("directory of that name") << "play"
                                            << "@/dossier:@/bin"
                                            << "@/bin/play";
    // The path found is the link's own, not that of its target.
    QTest::newRow("symlink to an executable") << "play"
                                              << "@/lien:@/bin"
                                              << "@/lien/play";
    QTest::newRow("dangling symlink") << "play"
                                      << "@/casse:@/bin"
                                      << "@/bin/play";
    // Split at the colons this gives empty, ".", "rel", "./rel", empty, the good folder and empty.
    // A shell would take an empty entry as the current folder, where a play is waiting; the lookup
    // has to pass over the entries that are not absolute.
    QTest::newRow("empty, dot and relative entries") << "play"
                                                     << ":.:rel:./rel::@/bin:"
                                                     << "@/bin/play";
    QTest::newRow("only unusable entries") << "play"
                                           << "@/noexec:@/dossier:.:rel"
                                           << "";
    QTest::newRow("case-sensitive name") << "PLAY"
                                         << "@/bin"
                                         << "";
    // Joined to the entry, the name would lead to the existing bin/play, so the empty result shows
    // that a name with a slash is refused outright.
    QTest::newRow("a path is not a name") << "bin/play"
                                          << "@"
                                          << "";
    QTest::newRow("empty PATH") << "play"
                                << ""
                                << "";
}

void TestLecteurSon::lookupSkipsWhatCannotBeRun()
{
    QFETCH(QString, nom);
    QFETCH(QString, path);
    QFETCH(QString, attendu);

    const auto executable = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
    CreerFichier(QStringLiteral("bin/play"), "#!/bin/sh\n", executable);
    CreerFichier(
            QStringLiteral("noexec/play"), "#!/bin/sh\n", QFile::ReadOwner | QFile::WriteOwner);
    // A folder normally has its execute bit set, so a check of permissions alone would take
    // dossier/play for a program.
    QVERIFY(QDir().mkpath(Chemin(QStringLiteral("dossier/play"))));
    QVERIFY(QDir().mkpath(Chemin(QStringLiteral("vide"))));
    QVERIFY(QDir().mkpath(Chemin(QStringLiteral("lien"))));
    QVERIFY(QFile::link(Chemin(QStringLiteral("bin/play")), Chemin(QStringLiteral("lien/play"))));
    QVERIFY(QDir().mkpath(Chemin(QStringLiteral("casse"))));
    QVERIFY(QFile::link(Chemin(QStringLiteral("absent")), Chemin(QStringLiteral("casse/play"))));
    // Players that only the working directory could reach.
    CreerFichier(QStringLiteral("play"), "#!/bin/sh\n", executable);
    CreerFichier(QStringLiteral("rel/play"), "#!/bin/sh\n", executable);
    // Makes ".", "rel" and "./rel" lead to the two players just created; without it those rows
    // would pass for want of a file.
    QVERIFY(QDir::setCurrent(dossier->path()));

    path.replace(QLatin1Char('@'), dossier->path());
    attendu.replace(QLatin1Char('@'), dossier->path());
    QCOMPARE(ChercherExecutable(nom, path), attendu);
}

void TestLecteurSon::folderOfTheSoundFile_data()
{
    QTest::addColumn<QString>("fichier");
    QTest::addColumn<QString>("attendu");

    QTest::newRow("absolute") << "/home/moi/.Portelecteur/clic.wav"
                              << "/home/moi/.Portelecteur";
    // Cutting at the last slash would leave an empty text here, and empty means the current
    // folder, as the next row shows; the root has to stay "/".
    QTest::newRow("at the root") << "/clic.wav"
                                 << "/";
    QTest::newRow("bare name keeps the current folder") << "clic.wav"
                                                        << "";
}

void TestLecteurSon::folderOfTheSoundFile()
{
    QFETCH(QString, fichier);
    QFETCH(QString, attendu);

    QCOMPARE(DossierDe(fichier), attendu);
}

void TestLecteurSon::firstCandidateFoundIsStartedWithItsOptions_data()
{
    // The players of a row land in one folder, so their order in installes has no weight and the
    // winner is set by LecteurExterne's own ranking. The options column holds what stands before
    // the sound file, which comes last.
    QTest::addColumn<QStringList>("installes");
    QTest::addColumn<QString>("lance");
    QTest::addColumn<QStringList>("options");

    QTest::newRow("aplay before paplay")
            << QStringList{"paplay", "aplay"} << "aplay" << QStringList{"-q"};
    QTest::newRow("canberra alone") << QStringList{"canberra-gtk-play"} << "canberra-gtk-play"
                                    << QStringList{"-c", "never", "-f"};
    QTest::newRow("play alone") << QStringList{"play"} << "play" << QStringList{};
    QTest::newRow("cvlc before afplay")
            << QStringList{"afplay", "cvlc"} << "cvlc" << QStringList{"-q", "--play-and-exit"};
    QTest::newRow("lower-case cmus is not CMus")
            << QStringList{"cmus", "afplay"} << "afplay" << QStringList{};
    QTest::newRow("all ten") << QStringList{"afplay",
                                            "canberra-gtk-play",
                                            "cvlc",
                                            "ffplay",
                                            "pacat",
                                            "CMus",
                                            "mplayer",
                                            "paplay",
                                            "aplay",
                                            "play"}
                             << "play" << QStringList{};
}

void TestLecteurSon::firstCandidateFoundIsStartedWithItsOptions()
{
    QFETCH(QStringList, installes);
    QFETCH(QString, lance);
    QFETCH(QStringList, options);

    for (const QString &nom : installes)
        CreerFauxLecteur(QStringLiteral("bin/") + nom);
    QVERIFY(QDir().mkpath(Chemin(QStringLiteral("sons"))));
    // The current folder is a third place, apart from the sound's and the player's, so the folder
    // in the record shows which one was chosen.
    QVERIFY(QDir().mkpath(Chemin(QStringLiteral("ailleurs"))));
    QVERIFY(QDir::setCurrent(Chemin(QStringLiteral("ailleurs"))));
    qputenv("PATH", Chemin(QStringLiteral("bin")).toLocal8Bit());
    const QString son = Chemin(QStringLiteral("sons/SonMetronome0.wav"));

    LecteurExterne lecteur;
    lecteur.MyPlaySound(son);

    // The player runs in the sound file's folder, not in the program's.
    QTRY_COMPARE_WITH_TIMEOUT(
            LireSortie(),
            Enregistrement(lance, options + QStringList{son}, Chemin(QStringLiteral("sons"))),
            10000);
}

void TestLecteurSon::soundPathArrivesAsOneArgumentThroughNoShell_data()
{
    QTest::addColumn<QString>("nom");

    // If a shell saw these names, blanks would split them, >pwned would create a file and * would
    // be replaced by file names. Passed straight to the program, the argument count stays 2: -q
    // and the path.
    QTest::newRow("blanks") << "mes sons/clic du métronome.wav";
    QTest::newRow("quotes and semicolon") << "it's \"le\" clic; >pwned; .wav";
    QTest::newRow("command substitution") << "$(>pwned) `>pwned` ${IFS}.wav";
    QTest::newRow("newline") << "ligne\nsuivante.wav";
    QTest::newRow("glob and redirection") << "* ? [a] < > | & pwned.wav";
    // The full path starts with a slash, so this row matters for the bare name, which starts with
    // -q and still has to arrive as it is.
    QTest::newRow("leading dash") << "-q --help.wav";
}

void TestLecteurSon::soundPathArrivesAsOneArgumentThroughNoShell()
{
    QFETCH(QString, nom);

    CreerFauxLecteur(QStringLiteral("bin/aplay"));
    qputenv("PATH", Chemin(QStringLiteral("bin")).toLocal8Bit());
    const QString son = Chemin(QStringLiteral("sons/") + nom);
    QVERIFY(QDir().mkpath(QFileInfo(son).path()));
    // A bare name keeps the current folder, so with the sound's folder as current both calls
    // report the same working folder.
    QVERIFY(QDir::setCurrent(QFileInfo(son).path()));

    const QString dossierDuSon = QFileInfo(son).path();
    const QString seul = nom.section(QLatin1Char('/'), -1);
    const QString premiere = Enregistrement(QStringLiteral("aplay"), {"-q", son}, dossierDuSon);

    LecteurExterne lecteur;
    lecteur.MyPlaySound(son);
    // Waiting here fixes the order of the two records, as two players at once could finish in
    // either order.
    QTRY_COMPARE_WITH_TIMEOUT(LireSortie(), premiere, 10000);
    // A bare name, relative to the current folder, is passed untouched too.
    lecteur.MyPlaySound(seul);
    QTRY_COMPARE_WITH_TIMEOUT(
            LireSortie(),
            premiere + Enregistrement(QStringLiteral("aplay"), {"-q", seul}, dossierDuSon),
            10000);
    QVERIFY(!QFile::exists(QFileInfo(son).dir().filePath(QStringLiteral("pwned"))));
    QVERIFY(!QFile::exists(Chemin(QStringLiteral("pwned"))));
}

void TestLecteurSon::noPlayerReachableGivesTheExactMessage_data()
{
    QTest::addColumn<QString>("path");

    QTest::newRow("empty PATH") << "";
    QTest::newRow("folders without players") << "@/vide:/nonexistent";
    // Players sit in the working directory and in the sound's folder: none may run.
    QTest::newRow("empty, dot and relative entries") << ":.:rel:sons::";
}

void TestLecteurSon::noPlayerReachableGivesTheExactMessage()
{
    QFETCH(QString, path);

    CreerFauxLecteur(QStringLiteral("play"));
    CreerFauxLecteur(QStringLiteral("rel/aplay"));
    CreerFauxLecteur(QStringLiteral("sons/paplay"));
    QVERIFY(QDir().mkpath(Chemin(QStringLiteral("vide"))));
    QVERIFY(QDir::setCurrent(dossier->path()));
    qputenv("PATH", path.replace(QLatin1Char('@'), dossier->path()).toLocal8Bit());

    LecteurExterne lecteur;
    // The second tick shows that a failed call leaves nothing behind that would make the next one
    // silent.
    for (int tick = 0; tick < 2; ++tick) {
        try {
            lecteur.MyPlaySound(Chemin(QStringLiteral("sons/SonMetronome0.wav")));
            QFAIL("no player may be started");
        } catch (const ErreurSon &erreur) {
            QCOMPARE(erreur.message, SansLecteur);
        }
    }
    QCOMPARE(lecteur.Processus(), nullptr);
    QVERIFY(!QFile::exists(Sortie()));
}

void TestLecteurSon::playerThatCannotStartGivesTheSecondMessage()
{
    // Found and executable, but its interpreter does not exist: exec fails.
    CreerFichier(QStringLiteral("bin/play"),
                 "#!/nonexistent/interpreter\n",
                 QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("PATH", Chemin(QStringLiteral("bin")).toLocal8Bit());
    const QString son = Chemin(QStringLiteral("SonMetronome0.wav"));

    LecteurExterne lecteur;
    try {
        // The failed start is reported by an exception from the call itself, so the caller need
        // not watch for a later signal.
        lecteur.MyPlaySound(son);
        QFAIL("starting the player must fail");
    } catch (const ErreurSon &erreur) {
        const QString debut = QStringLiteral("Playstyle=paASync: Unable to play ") + son
                              + QStringLiteral(" Message:");
        // The reason comes from the system and varies, so just the fixed start is compared, and
        // the length shows that something follows it.
        QVERIFY2(erreur.message.startsWith(debut), qPrintable(erreur.message));
        QVERIFY2(erreur.message.size() > debut.size(), "the reason is missing");
    }
}

void TestLecteurSon::soundInAFolderThatDoesNotExistStillStartsThePlayer()
{
    // A fresh account: ~/.Portelecteur was never made. The player is started on the path in
    // the current folder, and it is the player that finds no file.
    CreerFauxLecteur(QStringLiteral("bin/aplay"));
    qputenv("PATH", Chemin(QStringLiteral("bin")).toLocal8Bit());
    // A process cannot be started in a folder that is missing, so the player runs in the current
    // one; it is set here so that the folder in the record is known.
    QVERIFY(QDir::setCurrent(dossier->path()));
    const QString son = Chemin(QStringLiteral("absent/.Portelecteur/SonMetronome0.wav"));

    LecteurExterne lecteur;
    lecteur.MyPlaySound(son);
    QTRY_COMPARE_WITH_TIMEOUT(LireSortie(),
                              Enregistrement(QStringLiteral("aplay"), {"-q", son}, dossier->path()),
                              10000);
}

void TestLecteurSon::quickTicksReuseOneProcessObjectAndStartTwoPlayers()
{
    CreerFauxLecteur(QStringLiteral("bin/play"));
    qputenv("PATH", Chemin(QStringLiteral("bin")).toLocal8Bit());
    const QString son = Chemin(QStringLiteral("SonMetronome0.wav"));
    // The two records are equal, so it does not matter which player writes first.
    const QString uneLecture = Enregistrement(QStringLiteral("play"), {son}, dossier->path());

    LecteurExterne lecteur;
    QCOMPARE(lecteur.Processus(), nullptr);
    lecteur.MyPlaySound(son);
    // Watched: a freed and re-created object could land at the same address.
    const QPointer<const QProcess> premier = lecteur.Processus();
    QVERIFY(premier);
    lecteur.MyPlaySound(son);
    // A QPointer turns null when its object is deleted, so this shows that the second call kept
    // the first object.
    QVERIFY(premier);
    QCOMPARE(lecteur.Processus(), premier.data());
    // Two records mean the second tick neither stopped the first player nor was dropped.
    QTRY_COMPARE_WITH_TIMEOUT(LireSortie(), uneLecture + uneLecture, 10000);

    // Shutdown may free it twice; the next tick starts afresh.
    lecteur.Liberer();
    lecteur.Liberer();
    QCOMPARE(lecteur.Processus(), nullptr);
    lecteur.MyPlaySound(son);
    QVERIFY(lecteur.Processus());
    QTRY_COMPARE_WITH_TIMEOUT(LireSortie(), uneLecture + uneLecture + uneLecture, 10000);
}

// The polling needs an application object to process events, but no display.
QTEST_GUILESS_MAIN(TestLecteurSon)
#include "tst_lecteurson.moc"
