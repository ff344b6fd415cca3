/*
 * Checks that the parameters survive being saved to an INI file and loaded again, and that a
 * damaged value, file or folder does no harm. A load works on a Parametres that already holds
 * values and replaces only those it can use, so the tests start from the defaults and compare the
 * outcome field by field. A hand-written file, the set it stands for and a helper that resets one
 * field have to be kept in step. Each case uses its own numbered file in a temporary folder,
 * because QSettings remembers files by name within the process.
 */
#include "settings/stockage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

namespace {

// Only used as text to build and compare paths; no test creates this folder. The final slash is
// needed because the sound folder is appended directly.
const QString Eleve = QStringLiteral("/home/eleve/");

// Every field that differs, named, so that a failing row says which parameter went wrong.
QString Differences(const Parametres &obtenu, const Parametres &attendu)
{
    QStringList d;
    // An empty result means that nothing differs, which is why the tests compare it with
    // QString(). A new field of Parametres is compared only once it has its own line below.
    auto comparer = [&d](const char *nom, const auto &a, const auto &b) {
        if (a != b)
            d << QString::fromLatin1(nom);
    };
    comparer("Intervalle", obtenu.Intervalle, attendu.Intervalle);
    comparer("NoteBasse", obtenu.NoteBasse, attendu.NoteBasse);
    comparer("NoteHaute", obtenu.NoteHaute, attendu.NoteHaute);
    comparer("NbNotesParmesure", obtenu.NbNotesParmesure, attendu.NbNotesParmesure);
    comparer("NbMesuresParAff", obtenu.NbMesuresParAff, attendu.NbMesuresParAff);
    comparer("MonTypeDeNotes", obtenu.MonTypeDeNotes, attendu.MonTypeDeNotes);
    comparer("MonTypeDeCle", obtenu.MonTypeDeCle, attendu.MonTypeDeCle);
    comparer("LectureDecallee", obtenu.LectureDecallee, attendu.LectureDecallee);
    comparer("AffNomNotes", obtenu.AffNomNotes, attendu.AffNomNotes);
    comparer("Zoom", obtenu.Zoom, attendu.Zoom);
    comparer("AffSilences", obtenu.AffSilences, attendu.AffSilences);
    comparer("DureeMetronome", obtenu.DureeMetronome, attendu.DureeMetronome);
    comparer("UseMetronome", obtenu.UseMetronome, attendu.UseMetronome);
    comparer("fPathToSoundFile", obtenu.fPathToSoundFile, attendu.fPathToSoundFile);
    comparer("DossierDesSons", obtenu.DossierDesSons, attendu.DossierDesSons);
    return d.join(QLatin1Char(' '));
}

// A set where every value differs from its default, as a file written by hand would hold it.
const char *const FichierComplet = "[Software]\n"
                                   "Portelecteur\\Intervalle=500\n"
                                   "Portelecteur\\NoteBasse=R\xc3\xa9"
                                   "3\n"
                                   "Portelecteur\\NoteHaute=Si5\n"
                                   "Portelecteur\\NbNotes=3\n"
                                   "Portelecteur\\NbMesures=2\n"
                                   "Portelecteur\\TypeNotes=croche\n"
                                   "Portelecteur\\TypeCles=fa\n"
                                   "Portelecteur\\MetronomeSndFile=..\\\\bois.wav\n"
                                   "Portelecteur\\UtiliserMetronome=0\n"
                                   "Portelecteur\\tpsMetronome=250\n"
                                   "Portelecteur\\Decaller=1\n"
                                   "Portelecteur\\NomNotes=0\n"
                                   "Portelecteur\\Zoom=150\n"
                                   "Portelecteur\\Silences=1\n";

// Must match FichierComplet value for value. It starts from the defaults so that the folders,
// which the file does not hold, are filled too.
Parametres SetDuFichierComplet()
{
    Parametres p = ParametresParDefaut(Eleve);
    p.Intervalle = 500;
    // Ré3 in the file: 3 * 7 + 1 = 22. Si5 gives 5 * 7 + 6 = 41 in the same way.
    p.NoteBasse = 22;
    p.NoteHaute = 41;
    p.NbNotesParmesure = 3;
    p.NbMesuresParAff = 2;
    p.MonTypeDeNotes = TypeDeNote::croche;
    p.MonTypeDeCle = TypeDeCle::fa;
    p.fPathToSoundFile = QStringLiteral("/home/eleve/.Portelecteur/bois.wav");
    p.UseMetronome = false;
    p.DureeMetronome = 250;
    p.LectureDecallee = true;
    p.AffNomNotes = false;
    p.Zoom = 150;
    p.AffSilences = true;
    return p;
}

// Puts back the default of the parameter that the stored value `nom` feeds.
void RemettreParDefaut(Parametres &p, const QString &nom)
{
    // Stored names and field names differ, as with NbNotes and NbNotesParmesure, hence the
    // explicit chain. An unknown name aborts, so a typing error in a table row cannot leave the
    // expected set unchanged unnoticed.
    const Parametres d = ParametresParDefaut(Eleve);
    if (nom == u"Intervalle")
        p.Intervalle = d.Intervalle;
    else if (nom == u"NoteBasse")
        p.NoteBasse = d.NoteBasse;
    else if (nom == u"NoteHaute")
        p.NoteHaute = d.NoteHaute;
    else if (nom == u"NbNotes")
        p.NbNotesParmesure = d.NbNotesParmesure;
    else if (nom == u"NbMesures")
        p.NbMesuresParAff = d.NbMesuresParAff;
    else if (nom == u"TypeNotes")
        p.MonTypeDeNotes = d.MonTypeDeNotes;
    else if (nom == u"TypeCles")
        p.MonTypeDeCle = d.MonTypeDeCle;
    else if (nom == u"MetronomeSndFile")
        p.fPathToSoundFile = d.fPathToSoundFile;
    else if (nom == u"UtiliserMetronome")
        p.UseMetronome = d.UseMetronome;
    else if (nom == u"tpsMetronome")
        p.DureeMetronome = d.DureeMetronome;
    else if (nom == u"Decaller")
        p.LectureDecallee = d.LectureDecallee;
    else if (nom == u"NomNotes")
        p.AffNomNotes = d.AffNomNotes;
    else if (nom == u"Zoom")
        p.Zoom = d.Zoom;
    else if (nom == u"Silences")
        p.AffSilences = d.AffSilences;
    else
        qFatal("unknown value name");
}

} // namespace

// Qt Test calls only the private slots; the helpers above them are plain private methods, so they
// are not taken for tests.
class TestStockage : public QObject
{
    Q_OBJECT

private:
    // Deletes itself with all the files of the tests when the object is destroyed.
    QTemporaryDir m_dossier;
    int m_numero = 0;

    // A fresh file name for each case: QSettings caches what it read by file name.
    QString NouveauFichier()
    {
        // Only the name is made: neither the numbered folder nor the file exists yet. A folder per
        // file lets a test change the rights of one folder, or check that it was not created,
        // without touching the other cases.
        return m_dossier.filePath(QStringLiteral("%1/Portelecteur.ini").arg(++m_numero));
    }

    QString FichierContenant(const QByteArray &contenu)
    {
        // Writes the bytes as given, without QSettings, so that contents it would never produce
        // can be tested too. The file is closed, and so flushed, when f goes out of scope.
        const QString fichier = NouveauFichier();
        QDir().mkpath(QFileInfo(fichier).path());
        QFile f(fichier);
        // qFatal rather than QVERIFY, which leaves by a plain return and so cannot be used in a
        // function that returns a value.
        if (!f.open(QIODevice::WriteOnly) || f.write(contenu) != contenu.size())
            qFatal("cannot write the test file");
        return fichier;
    }

    // What the file holds on disk under the key, read through a copy so that nothing cached
    // by this process answers instead.
    QMap<QString, QString> ValeursSurDisque(const QString &fichier)
    {
        const QString copie = NouveauFichier();
        QDir().mkpath(QFileInfo(copie).path());
        if (!QFile::copy(fichier, copie))
            qFatal("cannot copy the settings file");
        QSettings reglages(copie, QSettings::IniFormat);
        // In the file this is the section [Software] with keys such as Portelecteur\Zoom, since
        // QSettings writes its / separator as a backslash inside a key.
        reglages.beginGroup(QStringLiteral("Software/Portelecteur"));
        QMap<QString, QString> valeurs;
        for (const QString &nom : reglages.allKeys())
            valeurs.insert(nom, reglages.value(nom).toString());
        return valeurs;
    }

private slots:
    void firstConfirmationStoresTheFourteenValues()
    {
        const QString fichier = NouveauFichier();
        QString erreur;
        QVERIFY(StoreInRegistry(ParametresParDefaut(Eleve), &erreur, fichier));
        QVERIFY(erreur.isEmpty());

        // The whole map is compared, so a value too many fails as surely as a missing one. Notes
        // are stored by name (28 as Do4), flags as 1 or 0, and the two folders are not stored at
        // all.
        const QMap<QString, QString> attendu = {
                {"Intervalle", "1000"},
                {"NoteBasse", "Do4"},
                {"NoteHaute", "Sol6"},
                {"NbNotes", "1"},
                {"NbMesures", "1"},
                {"TypeNotes", "noire"},
                {"TypeCles", "sol"},
                {"MetronomeSndFile", "..\\SonMetronome0.wav"},
                {"UtiliserMetronome", "1"},
                {"tpsMetronome", "1000"},
                {"Decaller", "0"},
                {"NomNotes", "1"},
                {"Zoom", "100"},
                {"Silences", "0"},
        };
        QCOMPARE(ValeursSurDisque(fichier), attendu);
    }

    void accentedNoteTextsAreUtf8InTheFile()
    {
        Parametres p = ParametresParDefaut(Eleve);
        p.NoteBasse = 22;
        p.NoteHaute = 62;
        const QString fichier = NouveauFichier();
        QVERIFY(StoreInRegistry(p, nullptr, fichier));

        // The raw bytes are read because QSettings would decode an escaped é just as well and hide
        // the difference.
        QFile f(fichier);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray contenu = f.readAll();
        QVERIFY(contenu.contains("NoteBasse=R\xc3\xa9"
                                 "3\n"));
        QVERIFY(contenu.contains("NoteHaute=Si8\n"));

        // The defaults are 28 and 46, so 22 and 62 can only have come from the file.
        Parametres relu = ParametresParDefaut(Eleve);
        RetrieveFromRegistry(relu, fichier);
        QCOMPARE(relu.NoteBasse, NumeroNote(22));
        QCOMPARE(relu.NoteHaute, NumeroNote(62));
    }

    void roundTrip_data()
    {
        QTest::addColumn<Parametres>("p");

        QTest::newRow("defaults") << ParametresParDefaut(Eleve);
        QTest::newRow("every value changed") << SetDuFichierComplet();
        Parametres extremes = SetDuFichierComplet();
        // 65535 is the largest 16-bit interval, and 1 below is the shortest metronome period that
        // a load accepts, since 0 is skipped.
        extremes.Intervalle = 65535;
        extremes.DureeMetronome = 1;
        extremes.NoteBasse = 0;
        extremes.NoteHaute = 69; // "Si9", the highest text of one octave digit
        extremes.NbNotesParmesure = 4;
        extremes.NbMesuresParAff = 4;
        extremes.MonTypeDeNotes = TypeDeNote::toutes;
        extremes.Zoom = 200;
        // An empty path is a value in its own right. It must come back empty and not be taken for
        // missing, which would leave the default path.
        extremes.fPathToSoundFile.clear();
        QTest::newRow("extremes, no sound file") << extremes;
        Parametres chemin = ParametresParDefaut(Eleve);
        // Unquoted, the leading space would be trimmed, the comma would make a list and the
        // semicolon could start a comment.
        chemin.fPathToSoundFile = QStringLiteral(" /home/eleve/Musique/tic, tac;=\"é\".wav");
        QTest::newRow("path with characters special to INI") << chemin;
    }

    void roundTrip()
    {
        QFETCH(Parametres, p);
        const QString fichier = NouveauFichier();
        QVERIFY(StoreInRegistry(p, nullptr, fichier));

        // Loading over the defaults shows that each changed value really was read, as a skipped
        // one would keep its default and be named by Differences.
        Parametres relu = ParametresParDefaut(Eleve);
        RetrieveFromRegistry(relu, fichier);
        QCOMPARE(Differences(relu, p), QString());
    }

    void soundPathStoredForm_data()
    {
        QTest::addColumn<QString>("chemin");
        QTest::addColumn<QString>("stocke");
        QTest::addColumn<QString>("relu");

        QTest::newRow("default file") << "/home/eleve/.Portelecteur/SonMetronome0.wav"
                                      << "..\\SonMetronome0.wav"
                                      << "/home/eleve/.Portelecteur/SonMetronome0.wav";
        // Only the folder prefix changes; the slashes after it stay as they are.
        QTest::newRow("subfolder") << "/home/eleve/.Portelecteur/bois/tic.wav"
                                   << "..\\bois/tic.wav"
                                   << "/home/eleve/.Portelecteur/bois/tic.wav";
        QTest::newRow("elsewhere") << "/usr/share/sons/tic.wav"
                                   << "/usr/share/sons/tic.wav"
                                   << "/usr/share/sons/tic.wav";
        // The folder is compared with its case, as file names on Linux are, so .portelecteur is
        // another folder and the path is stored whole.
        QTest::newRow("folder differing in case") << "/home/eleve/.portelecteur/tic.wav"
                                                  << "/home/eleve/.portelecteur/tic.wav"
                                                  << "/home/eleve/.portelecteur/tic.wav";
        QTest::newRow("the folder itself") << "/home/eleve/.Portelecteur/"
                                           << "..\\"
                                           << "/home/eleve/.Portelecteur/";
        QTest::newRow("empty") << ""
                               << ""
                               << "";
        // Typed by the user: stored whole, and read back as a file of the sound folder.
        QTest::newRow("typed marker") << "..\\tic.wav"
                                      << "..\\tic.wav"
                                      << "/home/eleve/.Portelecteur/tic.wav";
    }

    void soundPathStoredForm()
    {
        QFETCH(QString, chemin);
        QFETCH(QString, stocke);
        QFETCH(QString, relu);

        Parametres p = ParametresParDefaut(QStringLiteral("/home/eleve/"));
        p.fPathToSoundFile = chemin;
        const QString fichier = NouveauFichier();
        QVERIFY(StoreInRegistry(p, nullptr, fichier));
        QCOMPARE(ValeursSurDisque(fichier).value(QStringLiteral("MetronomeSndFile")), stocke);

        // Starts with the default sound file, so the empty row passes only if the empty value was
        // both stored and read.
        Parametres charge = ParametresParDefaut(QStringLiteral("/home/eleve/"));
        RetrieveFromRegistry(charge, fichier);
        QCOMPARE(charge.fPathToSoundFile, relu);
    }

    void storedSoundFileFollowsTheHomeFolder()
    {
        // The file holds ..\SonMetronome0.wav without /home/ancien/, and the load completes it
        // with the sound folder of the set it is given.
        const QString fichier = NouveauFichier();
        QVERIFY(StoreInRegistry(
                ParametresParDefaut(QStringLiteral("/home/ancien/")), nullptr, fichier));

        Parametres p = ParametresParDefaut(QStringLiteral("/home/eleve/"));
        RetrieveFromRegistry(p, fichier);
        QCOMPARE(p.fPathToSoundFile, Eleve + QStringLiteral(".Portelecteur/SonMetronome0.wav"));
    }

    void loadsEveryValueOfAFileWrittenByHand()
    {
        // The file does not come from StoreInRegistry, so a wrong key name shared by saving and
        // loading, which a round trip would not notice, fails here.
        Parametres p = ParametresParDefaut(Eleve);
        RetrieveFromRegistry(p, FichierContenant(FichierComplet));
        QCOMPARE(Differences(p, SetDuFichierComplet()), QString());
    }

    void acceptedValuesAreConverted_data()
    {
        QTest::addColumn<QByteArray>("ligne");
        QTest::addColumn<QString>("champ");
        QTest::addColumn<int>("valeur");

        // 70000 - 65536 = 4464. The value is cut to 16 bits, not refused.
        QTest::newRow("interval takes the low 16 bits")
                << QByteArray("Intervalle=70000") << "Intervalle" << 4464;
        QTest::newRow("negative interval") << QByteArray("Intervalle=-1") << "Intervalle" << 65535;
        QTest::newRow("any non-zero flag is true")
                << QByteArray("Silences=5") << "AffSilences" << 1;
        QTest::newRow("zero flag is false") << QByteArray("NomNotes=0") << "AffNomNotes" << 0;
        QTest::newRow("Do0") << QByteArray("NoteBasse=Do0") << "NoteBasse" << 0;
        // 9 * 7 + 6 = 69, the highest note a load accepts, because the octave must be a single
        // digit.
        QTest::newRow("Si9") << QByteArray("NoteHaute=Si9") << "NoteHaute" << 69;
    }

    void acceptedValuesAreConverted()
    {
        QFETCH(QByteArray, ligne);
        QFETCH(QString, champ);
        QFETCH(int, valeur);

        Parametres p = ParametresParDefaut(Eleve);
        RetrieveFromRegistry(p, FichierContenant("[Software]\nPortelecteur\\" + ligne + "\n"));
        const QMap<QString, int> lu = {
                {"Intervalle", p.Intervalle},
                {"AffSilences", p.AffSilences},
                {"AffNomNotes", p.AffNomNotes},
                {"NoteBasse", p.NoteBasse},
                {"NoteHaute", p.NoteHaute},
        };
        // No row expects -1, so a field name missing from the map fails instead of passing as 0.
        QCOMPARE(lu.value(champ, -1), valeur);
    }

    void missingValueKeepsItsParameter()
    {
        QByteArray sansZoom = FichierComplet;
        sansZoom.replace("Portelecteur\\Zoom=150\n", "");
        Parametres p = ParametresParDefaut(Eleve);
        // 200 is neither the default 100 nor the 150 of the full file, so the test tells a
        // parameter left alone from one reset to its default.
        p.Zoom = 200;
        RetrieveFromRegistry(p, FichierContenant(sansZoom));

        Parametres attendu = SetDuFichierComplet();
        attendu.Zoom = 200;
        QCOMPARE(Differences(p, attendu), QString());
    }

    // A value changed by hand that the program could not work with counts as missing.
    void unusableValueIsSkipped_data()
    {
        QTest::addColumn<QString>("nom");
        QTest::addColumn<QByteArray>("valeur");

        QTest::newRow("interval not a number") << "Intervalle" << QByteArray("abc");
        QTest::newRow("interval not whole") << "Intervalle" << QByteArray("1.5");
        // The largest unsigned 32-bit number is 4294967295.
        QTest::newRow("interval beyond 32 bits") << "Intervalle" << QByteArray("5000000000");
        QTest::newRow("interval 0") << "Intervalle" << QByteArray("0");
        // Unlike 70000, this leaves 0 once cut to 16 bits, so the check for zero has to look at
        // the result of the cut.
        QTest::newRow("interval 65536, low bits 0") << "Intervalle" << QByteArray("65536");
        // QSettings turns an unquoted comma into a list, which is not a number.
        QTest::newRow("interval as a list") << "Intervalle" << QByteArray("1, 2");
        QTest::newRow("metronome period 0") << "tpsMetronome" << QByteArray("0");
        QTest::newRow("metronome period empty") << "tpsMetronome" << QByteArray("");
        QTest::newRow("notes per bar 9") << "NbNotes" << QByteArray("9");
        QTest::newRow("notes per bar 0") << "NbNotes" << QByteArray("0");
        // The low 16 bits are 1, a valid count, so the range has to be checked on the full number,
        // before any cut.
        QTest::newRow("notes per bar 65537") << "NbNotes" << QByteArray("65537");
        QTest::newRow("bars per display 5") << "NbMesures" << QByteArray("5");
        QTest::newRow("bars per display negative") << "NbMesures" << QByteArray("-1");
        // A number between two accepted zooms is still refused: being in range is not enough.
        QTest::newRow("zoom 120") << "Zoom" << QByteArray("120");
        QTest::newRow("zoom text") << "Zoom" << QByteArray("grand");
        QTest::newRow("empty note") << "NoteBasse" << QByteArray("");
        QTest::newRow("note without octave") << "NoteBasse" << QByteArray("Do");
        QTest::newRow("octave 10") << "NoteHaute" << QByteArray("Do10");
        // The plain conversion would turn do4 into 35 without complaint, and Re5 below into 42, so
        // the load has to check the name itself.
        QTest::newRow("lower-case note name") << "NoteBasse" << QByteArray("do4");
        QTest::newRow("unaccented note name") << "NoteHaute" << QByteArray("Re5");
        QTest::newRow("note as a number") << "NoteHaute" << QByteArray("46");
        QTest::newRow("note value of another case") << "TypeNotes" << QByteArray("Noire");
        QTest::newRow("note value empty") << "TypeNotes" << QByteArray("");
        // StringToTypeNote answers a rest for any text it does not know, so a load must not keep a
        // rest as the note value.
        QTest::newRow("rest as note value") << "TypeNotes" << QByteArray("silpause");
        QTest::newRow("clef of another case") << "TypeCles" << QByteArray("Sol");
        QTest::newRow("clef as a number") << "TypeCles" << QByteArray("1");
        QTest::newRow("flag as a word") << "Decaller" << QByteArray("oui");
        QTest::newRow("flag empty") << "UtiliserMetronome" << QByteArray("");
        QTest::newRow("sound file as a list") << "MetronomeSndFile" << QByteArray("a.wav, b.wav");
        // This is how QSettings writes a QRect. Such a value has no text form, and converting it
        // blindly would give an empty path, which is a valid setting.
        QTest::newRow("sound file of another type")
                << "MetronomeSndFile" << QByteArray("@Rect(0 0 1 1)");
    }

    void unusableValueIsSkipped()
    {
        QFETCH(QString, nom);
        QFETCH(QByteArray, valeur);

        QByteArray contenu = FichierComplet;
        const QByteArray debut = "Portelecteur\\" + nom.toLatin1() + '=';
        // i is the first byte after the equals sign, and the replacement runs to the end of that
        // line, so Portelecteur\Zoom=150 becomes Portelecteur\Zoom=120 and the other lines stay
        // intact. The key must exist in FichierComplet.
        const qsizetype i = contenu.indexOf(debut) + debut.size();
        contenu.replace(i, contenu.indexOf('\n', i) - i, valeur);

        Parametres p = ParametresParDefaut(Eleve);
        RetrieveFromRegistry(p, FichierContenant(contenu));

        // One bad value costs only its own parameter; the others must still come from the file.
        Parametres attendu = SetDuFichierComplet();
        RemettreParDefaut(attendu, nom);
        QCOMPARE(Differences(p, attendu), QString());
    }

    void unusableFileLeavesEveryDefault_data()
    {
        QTest::addColumn<QByteArray>("contenu");

        QTest::newRow("empty") << QByteArray();
        // The right name under the wrong section or application key must not be picked up.
        QTest::newRow("no key") << QByteArray("[General]\nZoom=150\n");
        QTest::newRow("other key") << QByteArray("[Software]\nAutre\\Zoom=150\n");
        QTest::newRow("plain text")
                << QByteArray("Ceci n'est pas un fichier de r\xc3\xa9glages.\n");
        QByteArray binaire;
        // 151 is odd, so the sequence 7, 158, 53 and so on goes through all 256 byte values, 16
        // times over, and is the same on every run.
        for (int i = 0; i < 4096; ++i)
            binaire.append(char((i * 151 + 7) % 256));
        QTest::newRow("binary garbage") << binaire;
    }

    void unusableFileLeavesEveryDefault()
    {
        QFETCH(QByteArray, contenu);
        Parametres p = ParametresParDefaut(Eleve);
        RetrieveFromRegistry(p, FichierContenant(contenu));
        QCOMPARE(Differences(p, ParametresParDefaut(Eleve)), QString());
    }

    void missingOrUnreadableFileLeavesEveryDefault()
    {
        Parametres p = ParametresParDefaut(Eleve);
        const QString absent = NouveauFichier();
        RetrieveFromRegistry(p, absent);
        QCOMPARE(Differences(p, ParametresParDefaut(Eleve)), QString());
        // Loading must leave no trace on disk; only a save may create the folder.
        QVERIFY2(!QFileInfo::exists(QFileInfo(absent).path()), "the load created the folder");

        // A folder now stands where the file should be, so it exists but cannot be read as
        // settings. p still holds the defaults, as checked above, and can be used again.
        const QString dossier = NouveauFichier();
        QVERIFY(QDir().mkpath(dossier));
        RetrieveFromRegistry(p, dossier);
        QCOMPARE(Differences(p, ParametresParDefaut(Eleve)), QString());
    }

    void saveReplacesAFileItCouldNotRead()
    {
        // An unclosed section header and bytes that are not UTF-8: reading them fails, but the
        // save must still succeed and leave a complete set.
        const QString fichier = FichierContenant("\x01\x02[Software\n\xff\xfe garbage\n");
        QVERIFY(StoreInRegistry(SetDuFichierComplet(), nullptr, fichier));

        Parametres p = ParametresParDefaut(Eleve);
        RetrieveFromRegistry(p, fichier);
        QCOMPARE(Differences(p, SetDuFichierComplet()), QString());
    }

    // An interrupted save must not leave a half-written file: the new contents are written
    // aside and then take the old file's place, so a second name of the old file keeps it whole.
    void saveReplacesTheFileInsteadOfRewritingIt()
    {
        const QString fichier = NouveauFichier();
        QVERIFY(StoreInRegistry(ParametresParDefaut(Eleve), nullptr, fichier));
        const QString ancien = fichier + QStringLiteral(".ancien");
        // A hard link gives the same file a second name. Writing in place would change both names,
        // while a replacement leaves the old contents under this one. It sits in the same folder
        // because hard links cannot cross file systems.
        QVERIFY(::link(QFile::encodeName(fichier), QFile::encodeName(ancien)) == 0);

        QVERIFY(StoreInRegistry(SetDuFichierComplet(), nullptr, fichier));

        QCOMPARE(ValeursSurDisque(ancien).value(QStringLiteral("Intervalle")), QString("1000"));
        QCOMPARE(ValeursSurDisque(fichier).value(QStringLiteral("Intervalle")), QString("500"));
    }

    void saveFailureNamesTheFile_data()
    {
        QTest::addColumn<QString>("fichier");

        // Root may write anywhere, so the folders are made impossible rather than read-only.
        const QString fichierOrdinaire = FichierContenant("pas un dossier");
        // The parent of P.ini is an ordinary file, so no folder can be created there.
        QTest::newRow("folder is a file") << fichierOrdinaire + QStringLiteral("/P.ini");
        const QString dossier = NouveauFichier();
        // The subfolder keeps the folder from being empty, so it cannot simply be removed to make
        // room for the file.
        QDir().mkpath(dossier + QStringLiteral("/contenu"));
        QTest::newRow("file is a folder") << dossier;
    }

    void saveFailureNamesTheFile()
    {
        QFETCH(QString, fichier);
        QString erreur;
        QVERIFY(!StoreInRegistry(SetDuFichierComplet(), &erreur, fichier));
        QVERIFY2(erreur.contains(QStringLiteral("n'ont pas pu être enregistrés")),
                 qPrintable(erreur));
        QVERIFY2(erreur.contains(fichier), qPrintable(erreur));
        // The message is optional: a null pointer must be accepted on failure as well.
        QVERIFY(!StoreInRegistry(SetDuFichierComplet(), nullptr, fichier));
    }

    void readOnlyFolderKeepsTheOldFile_data()
    {
        QTest::addColumn<QByteArray>("ancien");
        QTest::newRow("settings") << QByteArray(FichierComplet);
        // Junk read before the save must not hide that the save failed.
        QTest::newRow("junk") << QByteArray("[Software\n\xff junk\n");
    }

    void readOnlyFolderKeepsTheOldFile()
    {
        QFETCH(QByteArray, ancien);
        // Permissions do not hold root back, so the save would succeed and the test would prove
        // nothing.
        if (::geteuid() == 0)
            QSKIP("root writes into read-only folders");
        const QString fichier = FichierContenant(ancien);
        QFile dossier(QFileInfo(fichier).path());
        const auto droits = dossier.permissions();
        // Read and execute still let the old file be found and read, but without write permission
        // no file can be created or renamed in the folder.
        QVERIFY(dossier.setPermissions(QFile::ReadOwner | QFile::ExeOwner));

        QString erreur;
        const bool enregistre = StoreInRegistry(ParametresParDefaut(Eleve), &erreur, fichier);
        // The rights come back before any check can return, otherwise the temporary folder could
        // not delete its contents.
        dossier.setPermissions(droits);
        QVERIFY(!enregistre);
        QVERIFY2(erreur.contains(fichier), qPrintable(erreur));
        QFile f(fichier);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // Byte for byte the old contents, whether they were valid settings or junk.
        QCOMPARE(f.readAll(), ancien);
    }

    void settingsFileFollowsXdgConfigHome()
    {
        const QByteArray avant = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_dossier.path()));
        const QString chemin = CheminDesReglages();
        // Restored before the comparison for the sake of the other tests. A variable that was
        // unset comes back empty, which the XDG rules treat the same way.
        qputenv("XDG_CONFIG_HOME", avant);
        QCOMPARE(chemin, m_dossier.path() + QStringLiteral("/Portelecteur/Portelecteur.ini"));
    }
};

// Runs with a QCoreApplication only, so no display is needed.
QTEST_GUILESS_MAIN(TestStockage)
#include "tst_stockage.moc"
