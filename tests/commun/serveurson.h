#pragma once

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>

#include <signal.h>
#include <sys/prctl.h>

// A PulseAudio server of the test's own: a private runtime folder, anonymous access on its own
// socket, and null sinks (outputs that go nowhere, each with a monitor source that records what
// they play). It sets PULSE_SERVER for this process, so that the program and every program the
// test starts talk to it and to nothing else. Faults can be made to order: the server killed
// (Tuer), started again on the same socket (Redemarrer), a source taken away (RetirerMicro).
class ServeurSon
{
public:
    ServeurSon() = default;
    ServeurSon(const ServeurSon &) = delete;
    ServeurSon &operator=(const ServeurSon &) = delete;
    ~ServeurSon() { Arreter(); }

    // Whether the programs that the server needs are installed.
    static bool Disponible()
    {
        return !QStandardPaths::findExecutable(QStringLiteral("pulseaudio")).isEmpty()
               && !QStandardPaths::findExecutable(QStringLiteral("pactl")).isEmpty();
    }

    // Starts the server with one null sink per name (48 kHz stereo unless `reglages` says
    // otherwise, e.g. "rate=44100 channels=1"); the first sink is the default output and its
    // monitor the default input. False, with `erreur` filled, when it did not come up.
    bool Demarrer(const QStringList &puits,
                  QString *erreur = nullptr,
                  const QString &reglages = QStringLiteral("rate=48000 channels=2"))
    {
        if (!m_dossier.isValid()) {
            return Echec(erreur, QStringLiteral("no temporary folder"));
        }
        m_puits = puits;
        m_reglages = reglages;
        m_micros.clear();
        m_socket = m_dossier.path() + QStringLiteral("/native");
        QStringList arguments = {QStringLiteral("-n"),
                                 QStringLiteral("--daemonize=no"),
                                 QStringLiteral("--exit-idle-time=-1"),
                                 QStringLiteral("--use-pid-file=no"),
                                 QStringLiteral("--disallow-exit=yes"),
                                 QStringLiteral("--log-target=stderr"),
                                 QStringLiteral("-L"),
                                 QStringLiteral("module-native-protocol-unix auth-anonymous=1 "
                                                "socket=%1")
                                         .arg(m_socket)};
        for (const QString &nom : puits) {
            arguments << QStringLiteral("-L")
                      << QStringLiteral("module-null-sink sink_name=%1 %2").arg(nom, reglages);
        }

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_dossier.path());
        env.insert(QStringLiteral("HOME"), m_dossier.path());
        env.remove(QStringLiteral("PULSE_SERVER"));
        m_serveur.setProcessEnvironment(env);
        m_serveur.setProcessChannelMode(QProcess::SeparateChannels);
        m_serveur.setStandardOutputFile(m_dossier.path() + QStringLiteral("/serveur.log"));
        m_serveur.setStandardErrorFile(m_dossier.path() + QStringLiteral("/serveur.log"));
        // A test that crashes must not leave its server running: it goes with the test.
        m_serveur.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGTERM); });
        m_serveur.start(QStringLiteral("pulseaudio"), arguments);
        if (!m_serveur.waitForStarted(5000))
            return Echec(erreur, QStringLiteral("pulseaudio did not start"));

        qputenv("PULSE_SERVER", ("unix:" + m_socket).toLocal8Bit());
        const QDeadlineTimer limite(15000);
        while (!limite.hasExpired()) {
            if (m_serveur.state() != QProcess::Running)
                return Echec(erreur, QStringLiteral("pulseaudio stopped: ") + Journal());
            if (Pactl({QStringLiteral("info")}))
                break;
            QThread::msleep(50);
        }
        if (limite.hasExpired())
            return Echec(erreur, QStringLiteral("pulseaudio never answered: ") + Journal());
        if (!puits.isEmpty()) {
            Pactl({QStringLiteral("set-default-sink"), puits.first()});
            Pactl({QStringLiteral("set-default-source"), puits.first() + ".monitor"});
        }
        return true;
    }

    void Arreter()
    {
        if (m_serveur.state() != QProcess::NotRunning) {
            m_serveur.terminate();
            if (!m_serveur.waitForFinished(5000)) {
                m_serveur.kill();
                m_serveur.waitForFinished(5000);
            }
        }
        if (!m_socket.isEmpty() && qgetenv("PULSE_SERVER") == ("unix:" + m_socket).toLocal8Bit())
            qunsetenv("PULSE_SERVER");
    }

    // Kills the server at once, as a crash would: its clients learn it from their sockets.
    void Tuer()
    {
        if (m_serveur.state() != QProcess::NotRunning) {
            m_serveur.kill();
            m_serveur.waitForFinished(5000);
        }
    }

    // Starts the server again after Tuer() or Arreter(), on the same socket, with the same
    // sinks (and none of the sources added since).
    bool Redemarrer(QString *erreur = nullptr)
    {
        Tuer();
        return Demarrer(m_puits, erreur, m_reglages);
    }

    bool Actif() const { return m_serveur.state() == QProcess::Running; }

    // For the programs a test starts (pacat, parec, players): the same server.
    QProcessEnvironment Environnement() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("PULSE_SERVER"), QStringLiteral("unix:") + m_socket);
        return env;
    }

    // Runs pactl on this server; true when it succeeded.
    bool Pactl(const QStringList &arguments, QByteArray *sortie = nullptr) const
    {
        QProcess pactl;
        pactl.setProcessEnvironment(Environnement());
        pactl.start(QStringLiteral("pactl"), arguments);
        if (!pactl.waitForFinished(5000)) {
            pactl.kill();
            pactl.waitForFinished();
            return false;
        }
        if (sortie)
            *sortie = pactl.readAllStandardOutput();
        return pactl.exitStatus() == QProcess::NormalExit && pactl.exitCode() == 0;
    }

    // A source that hears what the sink `puits` plays, as a microphone would: Qt lists real
    // sources only, not the monitors of sinks. It becomes the default input.
    bool AjouterMicro(const QString &nom, const QString &puits)
    {
        QByteArray module;
        if (!Pactl({QStringLiteral("load-module"),
                    QStringLiteral("module-remap-source"),
                    QStringLiteral("master=%1.monitor").arg(puits),
                    QStringLiteral("source_name=%1").arg(nom),
                    QStringLiteral("source_properties=device.description=%1").arg(nom)},
                   &module)) {
            return false;
        }
        m_micros.insert(nom, QString::fromLatin1(module.trimmed()));
        return Pactl({QStringLiteral("set-default-source"), nom});
    }

    // Takes the source made by AjouterMicro() away, as when a USB microphone is unplugged: the
    // server then falls back on another source, often a monitor.
    bool RetirerMicro(const QString &nom)
    {
        const QString module = m_micros.take(nom);
        return !module.isEmpty() && Pactl({QStringLiteral("unload-module"), module});
    }

    QString Socket() const { return m_socket; }
    QString Dossier() const { return m_dossier.path(); }

    // What the server wrote so far (its warnings as root included).
    QString Journal() const
    {
        QFile f(m_dossier.path() + QStringLiteral("/serveur.log"));
        return f.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(f.readAll()) : QString();
    }

private:
    static bool Echec(QString *erreur, const QString &message)
    {
        if (erreur)
            *erreur = message;
        return false;
    }

    QTemporaryDir m_dossier;
    QProcess m_serveur;
    QString m_socket;
    QStringList m_puits;
    QString m_reglages;
    QHash<QString, QString> m_micros; // each source's module
};
