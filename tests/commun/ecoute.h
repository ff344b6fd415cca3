#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QStringList>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <limits>
#include <mutex>
#include <thread>
#include <vector>

// Records a source of a sound server with parec, on a thread of its own, and dates what it
// hears on the steady clock. parec is asked for small fragments: with its default buffering it
// hands over its data late, and loses its last second when it is stopped. Small fragments also
// keep a null sink rendering in small blocks: it hands each block to its monitor as soon as it
// renders it, up to one block before it plays it, and 2 ms blocks keep that error at 2 ms.
class Enregistreur
{
public:
    using Horloge = std::chrono::steady_clock;

    Enregistreur() = default;
    Enregistreur(const Enregistreur &) = delete;
    Enregistreur &operator=(const Enregistreur &) = delete;
    ~Enregistreur() { Arreter(); }

    // Records `source` in mono 16 bits at `taux`, in fragments of `latenceMs`; returns once
    // sound comes in, or false after 10 s of nothing.
    bool Demarrer(const QProcessEnvironment &env,
                  const QString &source,
                  int taux = 48000,
                  int latenceMs = 2)
    {
        Arreter();
        m_taux = taux;
        m_fin = false;
        const QString parec = QStandardPaths::findExecutable(QStringLiteral("parec"));
        if (parec.isEmpty())
            return false;
        m_fil = std::thread([=, this] { Enregistrer(parec, env, source, latenceMs); });
        const auto limite = Horloge::now() + std::chrono::seconds(10);
        while (Horloge::now() < limite) {
            // A null sink starts in long blocks; it has settled once data flows steadily.
            if (Echantillons() > std::size_t(m_taux) / 5)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

    void Arreter()
    {
        m_fin = true;
        if (m_fil.joinable())
            m_fil.join();
    }

    std::size_t Echantillons() const
    {
        std::lock_guard verrou(m_mutex);
        return m_echantillons.size();
    }

    // After Arreter().
    const std::vector<qint16> &Son() const { return m_echantillons; }
    // While it records: what came so far.
    std::vector<qint16> Copie() const
    {
        std::lock_guard verrou(m_mutex);
        return m_echantillons;
    }
    int Taux() const { return m_taux; }

    // When sample `n` came out of the server. Each read tells that its last sample existed by
    // the time of the read; the earliest of these bounds dates the whole recording.
    Horloge::time_point InstantDe(double n) const
    {
        double decalage = std::numeric_limits<double>::max();
        for (const auto &[instant, total] : m_arrivees) {
            const double secondes
                    = std::chrono::duration<double>(instant.time_since_epoch()).count();
            decalage = std::min(decalage, secondes - double(total) / m_taux);
        }
        return Horloge::time_point(std::chrono::duration_cast<Horloge::duration>(
                std::chrono::duration<double>(decalage + n / m_taux)));
    }

private:
    void Enregistrer(const QString &programme,
                     const QProcessEnvironment &env,
                     const QString &source,
                     int latenceMs)
    {
        QProcess parec;
        parec.setProcessEnvironment(env);
        parec.start(programme,
                    {QStringLiteral("--latency-msec=%1").arg(latenceMs),
                     QStringLiteral("--raw"),
                     QStringLiteral("--format=s16le"),
                     QStringLiteral("--channels=1"),
                     QStringLiteral("--rate=%1").arg(m_taux),
                     QStringLiteral("--device=%1").arg(source)});
        if (!parec.waitForStarted(5000))
            return;
        QByteArray reste;
        while (!m_fin && parec.state() == QProcess::Running) {
            if (!parec.waitForReadyRead(50))
                continue;
            const auto instant = Horloge::now();
            reste += parec.readAllStandardOutput();
            const qsizetype n = reste.size() / 2;
            std::lock_guard verrou(m_mutex);
            const auto *debut = reinterpret_cast<const qint16 *>(reste.constData());
            m_echantillons.insert(m_echantillons.end(), debut, debut + n);
            m_arrivees.emplace_back(instant, m_echantillons.size());
            reste.remove(0, n * 2);
        }
        parec.terminate();
        if (!parec.waitForFinished(3000)) {
            parec.kill();
            parec.waitForFinished(3000);
        }
    }

    int m_taux = 48000;
    std::thread m_fil;
    std::atomic<bool> m_fin{false};
    mutable std::mutex m_mutex;
    std::vector<qint16> m_echantillons;
    std::vector<std::pair<Horloge::time_point, std::size_t>> m_arrivees;
};

// Where sounds start in a recording: the first sample louder than `seuil` of the loudest one,
// after at least `silenceMin` samples below it.
inline std::vector<qint64> Attaques(const std::vector<qint16> &son, double seuil, qint64 silenceMin)
{
    int crete = 0;
    for (const qint16 e : son)
        crete = std::max(crete, std::abs(int(e)));
    const double niveau = std::max(1.0, seuil * crete);
    std::vector<qint64> attaques;
    qint64 dernierFort = -silenceMin - 1;
    for (qint64 i = 0; i < qint64(son.size()); ++i) {
        if (std::abs(int(son[std::size_t(i)])) < niveau)
            continue;
        if (i - dernierFort > silenceMin)
            attaques.push_back(i);
        dernierFort = i;
    }
    return attaques;
}

inline double Centile(std::vector<double> valeurs, double fraction)
{
    if (valeurs.empty())
        return 0;
    std::sort(valeurs.begin(), valeurs.end());
    const auto rang = std::min(valeurs.size() - 1, std::size_t(fraction * double(valeurs.size())));
    return valeurs[rang];
}

// The straight line that best fits the onsets, each given its place on a grid of `pas`
// samples from the first one (so that a lost click leaves a hole, not a shift).
struct Grille
{
    double periode = 0;         // samples
    std::vector<double> ecarts; // each onset's distance from the line, in samples
    std::vector<qint64> rangs;  // each onset's place on the grid
    qint64 places = 0;          // places from the first onset to the last, both included
};

inline Grille AjusterGrille(const std::vector<qint64> &attaques, double pas)
{
    Grille g;
    if (attaques.size() < 2)
        return g;
    for (const qint64 a : attaques)
        g.rangs.push_back(std::llround(double(a - attaques.front()) / pas));
    const double n = double(attaques.size());
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (std::size_t i = 0; i < attaques.size(); ++i) {
        const double x = double(g.rangs[i]);
        const double y = double(attaques[i] - attaques.front());
        sx += x;
        sy += y;
        sxx += x * x;
        sxy += x * y;
    }
    g.periode = (n * sxy - sx * sy) / (n * sxx - sx * sx);
    const double origine = (sy - g.periode * sx) / n;
    for (std::size_t i = 0; i < attaques.size(); ++i) {
        const double attendu = origine + g.periode * double(g.rangs[i]);
        g.ecarts.push_back(std::abs(double(attaques[i] - attaques.front()) - attendu));
    }
    g.places = g.rangs.back() + 1;
    return g;
}
