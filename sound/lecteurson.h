#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

#include <memory>

// Raised when the metronome's sound cannot be started; `message` is shown to the user as is.
struct ErreurSon
{
    QString message;
};

class LecteurDeSon // seam: the run control calls this on every metronome tick
{
public:
    virtual ~LecteurDeSon() = default;
    virtual void MyPlaySound(const QString &szSoundFilename) = 0; // throws ErreurSon
};

// How one player is started: the executable's full path and its arguments.
struct CommandeDeLecture
{
    QString programme; // empty when no player was found
    QStringList arguments;
};

// Full path of the executable `nom` in the absolute directories of `path`, or an empty string.
// Empty, "." and other relative entries are skipped: nothing from the working directory is run.
QString ChercherExecutable(const QString &nom, const QString &path);

// The first player of the fixed list found on `path`, set up to play `szSoundFilename`.
CommandeDeLecture ChoisirCommande(const QString &szSoundFilename, const QString &path);

// The folder of a path: everything before its last '/', or "" when it has none.
QString DossierDe(const QString &szSoundFilename);

class LecteurExterne : public LecteurDeSon // the real one
{
public:
    void MyPlaySound(const QString &szSoundFilename) override;
    void Liberer(); // frees SoundPlayerAsyncProcess and clears it; harmless when repeated

    // The process object reused from one tick to the next (null before the first one).
    const QProcess *Processus() const { return SoundPlayerAsyncProcess.get(); }

private:
    std::unique_ptr<QProcess> SoundPlayerAsyncProcess;
};
