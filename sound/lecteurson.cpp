#include "sound/lecteurson.h"

#include <QDir>
#include <QFileInfo>

#include <array>

namespace {

struct Candidat
{
    const char *nom;      // looked up on the PATH, case-sensitively
    const char *commande; // the player's name, then its option words
};

// Tried in this order on every tick, so that a player installed meanwhile is picked up.
constexpr std::array<Candidat, 10> Candidats{{
        {"play", "play"},
        {"aplay", "aplay -q "},
        {"paplay", "paplay"},
        {"mplayer", "mplayer -really-quiet "},
        {"CMus", "CMus "},
        {"pacat", "pacat -p "},
        {"ffplay", "ffplay -autoexit -nodisp "},
        {"cvlc", "cvlc -q --play-and-exit "},
        {"canberra-gtk-play", "canberra-gtk-play -c never -f "},
        {"afplay", "afplay"},
}};

} // namespace

QString ChercherExecutable(const QString &nom, const QString &path)
{
    if (nom.isEmpty() || nom.contains(QLatin1Char('/')))
        return {};
    for (const QString &dossier : path.split(QLatin1Char(':'))) {
        if (dossier.isEmpty() || QDir::isRelativePath(dossier))
            continue;
        const QFileInfo fichier(dossier + QLatin1Char('/') + nom);
        if (fichier.isFile() && fichier.isExecutable())
            return fichier.filePath();
    }
    return {};
}

CommandeDeLecture ChoisirCommande(const QString &szSoundFilename, const QString &path)
{
    for (const Candidat &candidat : Candidats) {
        const QString programme = ChercherExecutable(QLatin1String(candidat.nom), path);
        if (programme.isEmpty())
            continue;
        QStringList arguments = QString::fromLatin1(candidat.commande)
                                        .split(QLatin1Char(' '), Qt::SkipEmptyParts);
        arguments.removeFirst(); // the player's own name, replaced by its full path
        arguments.append(szSoundFilename);
        return {programme, arguments};
    }
    return {};
}

QString DossierDe(const QString &szSoundFilename)
{
    const qsizetype separateur = szSoundFilename.lastIndexOf(QLatin1Char('/'));
    if (separateur == 0)
        return QStringLiteral("/");
    return separateur < 0 ? QString() : szSoundFilename.left(separateur);
}

void LecteurExterne::MyPlaySound(const QString &szSoundFilename)
{
    const CommandeDeLecture commande
            = ChoisirCommande(szSoundFilename, QString::fromLocal8Bit(qgetenv("PATH")));
    if (commande.programme.isEmpty()) {
        // The placeholder stays empty: no command was chosen.
        throw ErreurSon{
                QStringLiteral("The play command %1 does not work on your system").arg(QString())};
    }

    if (!SoundPlayerAsyncProcess)
        SoundPlayerAsyncProcess = std::make_unique<QProcess>();
    QProcess &processus = *SoundPlayerAsyncProcess;
    // A folder that does not exist would stop the start itself; the player then fails on the
    // missing file alone, as it does for any missing file, and the tick goes on.
    const QString dossier = DossierDe(szSoundFilename);
    processus.setWorkingDirectory(QFileInfo(dossier).isDir() ? dossier : QString());
    processus.setProgram(commande.programme);
    processus.setArguments(commande.arguments);
    qint64 pid = 0;
    if (!processus.startDetached(&pid)) {
        throw ErreurSon{QStringLiteral("Playstyle=paASync: Unable to play %1 Message:%2")
                                .arg(szSoundFilename, processus.errorString())};
    }
}

void LecteurExterne::Liberer()
{
    SoundPlayerAsyncProcess.reset();
}
