#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>

#include <jack/jack.h>
#include <signal.h>
#include <sys/prctl.h>

#include <atomic>

// A JACK server of the test's own: the dummy driver (no sound card needed), not real-time,
// under a private name. It sets JACK_DEFAULT_SERVER for this process, so that every JACK client
// the test opens, RtMidi's included, reaches this server and no other; once Arreter() stopped
// it they find no server, until the destructor lets the variable go. The server dies with the
// test process should that crash.
class ServeurJack
{
public:
    ServeurJack() = default;
    ServeurJack(const ServeurJack &) = delete;
    ServeurJack &operator=(const ServeurJack &) = delete;
    ~ServeurJack()
    {
        Arreter();
        if (!m_nom.isEmpty() && qgetenv("JACK_DEFAULT_SERVER") == m_nom.toLocal8Bit())
            qunsetenv("JACK_DEFAULT_SERVER");
    }

    static bool Disponible()
    {
        return !QStandardPaths::findExecutable(QStringLiteral("jackd")).isEmpty();
    }

    // Starts the server at 48 kHz with `periode` frames a cycle: a MIDI event waits for the next
    // cycle, up to `periode` / 48 ms. Started again after Arreter(), it keeps its name. False,
    // with `erreur` filled, when it did not come up.
    bool Demarrer(int periode = 256, QString *erreur = nullptr)
    {
        if (m_nom.isEmpty()) {
            static int numero = 0;
            m_nom = QStringLiteral("portelecteur-test-%1-%2")
                            .arg(QCoreApplication::applicationPid())
                            .arg(++numero);
        }
        m_serveur.setProcessChannelMode(QProcess::MergedChannels);
        m_serveur.setStandardOutputFile(m_dossier.filePath(QStringLiteral("jackd.log")));
        // Should the test die, the server goes with it.
        m_serveur.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGTERM); });
        m_serveur.start(QStringLiteral("jackd"),
                        {QStringLiteral("--no-realtime"),
                         QStringLiteral("-n"),
                         m_nom,
                         QStringLiteral("-d"),
                         QStringLiteral("dummy"),
                         QStringLiteral("-r"),
                         QStringLiteral("48000"),
                         QStringLiteral("-p"),
                         QString::number(periode)});
        if (!m_serveur.waitForStarted(5000))
            return Echec(erreur, QStringLiteral("jackd did not start"));
        qputenv("JACK_DEFAULT_SERVER", m_nom.toLocal8Bit());

        // libjack says at each try that nobody answers yet: the log has what matters.
        jack_set_error_function([](const char *) {});
        const QDeadlineTimer limite(15000);
        while (!limite.hasExpired()) {
            if (m_serveur.state() != QProcess::Running)
                return Echec(erreur, QStringLiteral("jackd stopped: ") + Journal());
            jack_status_t etat{};
            if (jack_client_t *client = jack_client_open("veilleur", JackNoStartServer, &etat)) {
                m_veilleur = client;
                jack_set_xrun_callback(m_veilleur, &CompterXrun, &m_xruns);
                jack_activate(m_veilleur);
                return true;
            }
            QThread::msleep(50);
        }
        return Echec(erreur, QStringLiteral("jackd never answered: ") + Journal());
    }

    void Arreter()
    {
        if (m_veilleur) {
            jack_client_close(m_veilleur);
            m_veilleur = nullptr;
        }
        if (m_serveur.state() != QProcess::NotRunning) {
            m_serveur.terminate();
            if (!m_serveur.waitForFinished(5000)) {
                m_serveur.kill();
                m_serveur.waitForFinished(5000);
            }
        }
        if (m_nom.isEmpty())
            return;
        // A client that did not close leaves its semaphore behind; these carry our name only.
        QDir shm(QStringLiteral("/dev/shm"));
        for (const QString &fichier :
             shm.entryList({QStringLiteral("jack*_%1_*").arg(m_nom)}, QDir::Files | QDir::System))
            shm.remove(fichier);
    }

    // Kills the server at once, as a crash would. Demarrer() starts it again under its name.
    void Tuer()
    {
        // The counter of xruns is the test's: it goes first, as a client that closes cleanly.
        if (m_veilleur) {
            jack_client_close(m_veilleur);
            m_veilleur = nullptr;
        }
        if (m_serveur.state() != QProcess::NotRunning) {
            m_serveur.kill();
            m_serveur.waitForFinished(5000);
        }
        Arreter(); // what it left in /dev/shm
    }

    QString Nom() const { return m_nom; }

    // Cycles that a client or the server finished late, since the server started. In such a
    // cycle JACK drops the MIDI events of a late client: a note lost then is the loaded
    // machine's doing, not the program's.
    int XRuns() const { return m_xruns.load(); }

    // The ports connected to `port` ("client:port"), asked of the server itself.
    QStringList Connexions(const QString &port) const
    {
        QStringList noms;
        jack_status_t etat{};
        jack_client_t *client = jack_client_open("sonde", JackNoStartServer, &etat);
        if (!client)
            return noms;
        if (jack_port_t *p = jack_port_by_name(client, port.toUtf8().constData())) {
            if (const char **connexions = jack_port_get_all_connections(client, p)) {
                for (const char **c = connexions; *c; ++c)
                    noms << QString::fromUtf8(*c);
                jack_free(connexions);
            }
        }
        jack_client_close(client);
        return noms;
    }

    QString Journal() const
    {
        QFile f(m_dossier.filePath(QStringLiteral("jackd.log")));
        return f.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(f.readAll()) : QString();
    }

private:
    static int CompterXrun(void *compte)
    {
        static_cast<std::atomic<int> *>(compte)->fetch_add(1);
        return 0;
    }

    static bool Echec(QString *erreur, const QString &message)
    {
        if (erreur)
            *erreur = message;
        return false;
    }

    QTemporaryDir m_dossier; // the server's log
    QProcess m_serveur;
    QString m_nom;
    jack_client_t *m_veilleur = nullptr; // counts the xruns
    std::atomic<int> m_xruns = 0;
};
