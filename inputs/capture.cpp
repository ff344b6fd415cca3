/*
 * Records one sound input on a dedicated thread and pushes dated blocks of mono floats to a
 * callback. Demarrer builds a Travail, moves it to a new QThread and waits until its stream is
 * open or has failed. From then on libpulse's thread runs Lire and Livrer, which feed the consumer
 * and leave a block time, a peak and a failure code in atomics. A timer on the capture thread
 * reads those, sends the level, declares the input lost and, if asked, opens it again. Arreter
 * closes the stream on that same thread before ending it.
 */
#include "inputs/capture.h"

#include "inputs/datationflux.h"
#include "sound/connexionpulse.h"

#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <vector>

using namespace std::chrono_literals;

namespace {

// Samples the capture hands over in one block at most: far more than the server gives at once.
constexpr int SecondesDeTampon = 1;
// How often the watchdog looks, and the meter hears of the level.
constexpr auto PeriodeDeSurveillance = 50ms;
// An input just opened may take this long to give its first block (a null sink's monitor
// renders in long blocks until our latency reaches it).
constexpr auto PremierBlocMax = 2s;
// A watchdog that woke this late was starved itself: the stream may well have been too.
constexpr auto RetardDeSurveillance = 150ms;
// How long a first opening, and a later attempt to take the input back, may wait for the server.
constexpr auto LimiteDOuverture = 2s;
constexpr auto LimiteDeReprise = 500ms;

// The floor joins the curve without a jump, since 20 × log10(1e-6) is −120, and it spares a silent
// block the logarithm of zero. A peak of 0.5 gives about −6 dB, and 1.0 gives 0.
float Decibels(float crete)
{
    return crete > 1e-6f ? 20.f * std::log10(crete) : -120.f;
}

QString EntreGuillemets(const QString &texte)
{
    return QStringLiteral("«\u00a0%1\u00a0»").arg(texte);
}

// Why an input open until now is lost.
enum class Panne : int {
    aucune,
    serveur,  // the connection to the server broke
    disparue, // the server ended the stream: the input went away
    deplacee, // the server moved the stream to another input
    muette,   // no sound came for too long
};

QString MessageDePanne(Panne panne, const QString &entree, bool reprendre)
{
    const QString nom = EntreGuillemets(entree);
    const QString retour = reprendre
                                   ? QStringLiteral(" Elle sera de nouveau écoutée dès son retour.")
                                   : QString();
    switch (panne) {
    case Panne::serveur:
        return QStringLiteral("Le serveur de son s’est arrêté\u00a0: l’entrée audio %1 n’est plus "
                              "écoutée.")
                       .arg(nom)
               + (reprendre ? QStringLiteral(" Elle le sera de nouveau dès qu’il redémarrera.")
                            : QString());
    case Panne::disparue:
        return QStringLiteral(
                       "L’entrée audio %1 a disparu (débranchée\u00a0?)\u00a0: rebranchez-la.")
                       .arg(nom)
               + retour;
    case Panne::deplacee:
        return QStringLiteral(
                       "Le serveur de son a fait passer l’écoute de %1 à une autre entrée\u00a0: "
                       "seule %1 est écoutée, et elle ne l’est plus.")
                       .arg(nom)
               + retour;
    case Panne::muette:
    case Panne::aucune:
        break;
    }
    return QStringLiteral("L’entrée audio %1 ne donne plus de son.").arg(nom) + retour;
}

} // namespace

QList<EntreeAudio> EntreesAudio(QString *erreur)
{
    ConnexionPulse connexion;
    if (!connexion.Connecter(erreur, 1s))
        return {};
    ConnexionPulse::Verrou verrou(connexion);
    const QString parDefaut = connexion.SourceParDefaut();
    // The default is tested first below, so a default source that is a monitor lands in premiere,
    // not among moniteurs. Within a group the order of Sources() is kept.
    QList<EntreeAudio> premiere, micros, moniteurs;
    for (const ConnexionPulse::Source &source : connexion.Sources()) {
        EntreeAudio entree;
        entree.nom = source.nom;
        entree.description = source.description;
        entree.parDefaut = source.nom == parDefaut;
        entree.moniteur = source.moniteur;
        (entree.parDefaut ? premiere : entree.moniteur ? moniteurs : micros).append(entree);
    }
    return premiere + micros + moniteurs;
}

// The part of the capture that lives on its thread: it opens the stream, watches it and takes
// it back. The stream's own callbacks run on libpulse's thread.
class CaptureAudio::Travail : public QObject
{
public:
    Travail(CaptureAudio *capture, Consommateur consommateur, const Options &options)
        : m_capture(capture)
        , m_consommateur(std::move(consommateur))
        , m_options(options)
    {}
    ~Travail() override { FermerFlux(); }

    bool Ouvrir(QString *erreur)
    {
        if (!OuvrirFlux(erreur, LimiteDOuverture))
            return false;
        m_surveillance = new QTimer(this);
        connect(m_surveillance, &QTimer::timeout, this, &Travail::Surveiller);
        m_dernierTour = Horloge::now();
        m_surveillance->start(PeriodeDeSurveillance);
        return true;
    }

    void Fermer()
    {
        // The watchdog stops first: left running, it would find no block coming and report a plain
        // stop as a loss.
        if (m_surveillance)
            m_surveillance->stop();
        FermerFlux();
    }

    int Frequence() const { return m_frequence; }
    QString Source() const { return m_source; }
    QString Description() const { return m_description; }

private:
    // Builds a new connection at each attempt instead of reusing a broken one. The limit is given
    // to the connection and then to the stream, so an attempt with 500 ms may take about a second.
    // The error pointer must not be null, as ConnecterFlux writes through it.
    bool OuvrirFlux(QString *erreur, std::chrono::milliseconds limite)
    {
        FermerFlux();
        m_connexion = std::make_unique<ConnexionPulse>("capture");
        if (!m_connexion->Connecter(erreur, limite)) {
            m_connexion.reset();
            return false;
        }
        const bool ouvert = [&] {
            ConnexionPulse::Verrou verrou(*m_connexion);
            return ConnecterFlux(erreur, limite);
        }();
        if (!ouvert) {
            FermerFlux();
            return false;
        }
        m_ouverture = Horloge::now();
        return true;
    }

    // Under the lock.
    bool ConnecterFlux(QString *erreur, std::chrono::milliseconds limite)
    {
        std::optional<ConnexionPulse::Source> source;
        if (m_options.source.isEmpty()) {
            source = m_connexion->SourceNommee(m_connexion->SourceParDefaut());
            if (!source) {
                *erreur = QStringLiteral("Aucune entrée audio n’est disponible\u00a0: branchez un "
                                         "microphone, puis recommencez.");
                return false;
            }
            // What an output plays is no answer: it is heard only when the learner chose it.
            if (source->moniteur) {
                *erreur = QStringLiteral(
                                  "L’entrée par défaut du serveur de son, %1, répète ce "
                                  "que joue une sortie\u00a0: ce n’est pas un microphone. "
                                  "Choisissez l’entrée à écouter dans «\u00a0Préférences…\u00a0».")
                                  .arg(EntreGuillemets(source->description));
                return false;
            }
        } else {
            source = m_connexion->SourceNommee(m_options.source);
            if (!source) {
                *erreur = QStringLiteral("L’entrée audio %1 est introuvable\u00a0: branchez-la, ou "
                                         "choisissez-en une autre dans «\u00a0Préférences…\u00a0».")
                                  .arg(EntreGuillemets(m_options.source));
                return false;
            }
        }
        // Taken back later, the input keeps the rate it was opened at: the server converts.
        if (m_frequence == 0) {
            // The rate asked for wins, then the source's own, then 48000: 16000 asked gives 16000,
            // and 0 asked on a 44100 Hz source gives 44100.
            m_frequence = m_options.frequence > 0 ? m_options.frequence
                          : source->frequence > 0 ? source->frequence
                                                  : 48000;
            // Allocated before any callback is set and not resized afterwards, so Livrer can fill
            // it on libpulse's thread without allocating.
            m_echantillons.assign(std::size_t(m_frequence * SecondesDeTampon), 0.f);
        }

        const pa_sample_spec format{PA_SAMPLE_FLOAT32NE, uint32_t(m_frequence), 1};
        m_flux = pa_stream_new(m_connexion->Contexte(), "Écoute", &format, nullptr);
        if (!m_flux) {
            *erreur = MessageServeurSonAbsent();
            return false;
        }
        // The new stream counts its time from zero, so dating starts afresh. The block time and
        // the failure are cleared before the callbacks are set, or the watchdog would judge this
        // stream by the previous one.
        m_datation.emplace(m_frequence);
        m_dernierBloc = 0;
        m_panne = int(Panne::aucune);
        pa_stream_set_state_callback(m_flux, &Travail::EtatDuFlux, this);
        pa_stream_set_read_callback(m_flux, &Travail::Lire, this);
        pa_stream_set_moved_callback(m_flux, &Travail::Deplace, this);

        pa_buffer_attr tampon;
        tampon.maxlength = uint32_t(-1);
        tampon.tlength = uint32_t(-1);
        tampon.prebuf = uint32_t(-1);
        tampon.minreq = uint32_t(-1);
        // The 200 ms ceiling keeps the gap between two regular blocks below SansSonMax, so a
        // healthy stream is not taken for a silent one.
        const int dureeBloc = std::clamp(m_options.dureeBloc, 2, 200);
        // At 48000 Hz, 5 ms make 240 samples of 4 bytes, so 960 bytes. For recording, this field
        // sets the block size; the −1 values above leave the rest to the server.
        tampon.fragsize = uint32_t(pa_usec_to_bytes(pa_usec_t(dureeBloc) * 1000, &format));
        // The chosen input or nothing: a stream that cannot stay on it ends.
        const auto drapeaux
                = pa_stream_flags_t(PA_STREAM_DONT_MOVE | PA_STREAM_ADJUST_LATENCY
                                    | PA_STREAM_INTERPOLATE_TIMING | PA_STREAM_AUTO_TIMING_UPDATE);
        const QByteArray nom = source->nom.toUtf8();
        // The wait ends on ready, failed or terminated alike, woken by EtatDuFlux, so the state is
        // read once more to let success alone through.
        const bool pret
                = pa_stream_connect_record(m_flux, nom.constData(), &tampon, drapeaux) == 0
                  && m_connexion->Attendre(
                          [this] { return pa_stream_get_state(m_flux) != PA_STREAM_CREATING; },
                          limite)
                  && pa_stream_get_state(m_flux) == PA_STREAM_READY;
        if (!pret) {
            *erreur = m_connexion->Rompue()
                              ? MessageServeurSonAbsent()
                              : QStringLiteral("L’entrée audio %1 ne peut pas être ouverte\u00a0: "
                                               "elle est peut-être prise par un autre programme.")
                                        .arg(EntreGuillemets(source->description));
            return false;
        }
        m_source = source->nom;
        m_description = source->description;
        return true;
    }

    void FermerFlux()
    {
        if (!m_connexion)
            return;
        m_connexion->LacherFlux(m_flux);
        // Its thread stops here: the consumer is called no more.
        m_connexion.reset();
    }

    void Surveiller()
    {
        const Instant maintenant = Horloge::now();
        // A turn normally comes 50 ms after the last. If the program was frozen for 400 ms, the
        // last block looks that old too; m_grace restarts the count from now, so the stream gets a
        // new 300 ms before it is called silent.
        if (maintenant - m_dernierTour > RetardDeSurveillance)
            m_grace = maintenant;
        m_dernierTour = maintenant;
        if (m_perdue) {
            if (maintenant >= m_prochainEssai)
                Reprendre();
            return;
        }
        // Reads the peak and restarts the measure in one step. The −1 put back tells "no block"
        // from a silent block, whose peak is 0, and keeps the meter from being sent a level when
        // nothing came.
        const float crete = m_creteNiveau.exchange(-1.f, std::memory_order_relaxed);
        if (crete >= 0.f)
            emit m_capture->niveau(Decibels(crete));

        auto panne = Panne(m_panne.load(std::memory_order_acquire));
        // A broken connection ends its stream as well, so it overrides whatever cause a callback
        // noted.
        if (m_connexion && m_connexion->Rompue())
            panne = Panne::serveur;
        if (panne == Panne::aucune) {
            const qint64 dernier = m_dernierBloc.load(std::memory_order_acquire);
            // Before the first block, the start is shifted so that the test below allows two
            // seconds: with an opening at 0 ms, depuis is 2000 − 300 = 1700 ms, and the loss comes
            // once the time passes 2000 ms.
            Instant depuis = dernier != 0 ? Instant(Horloge::duration(dernier))
                                          : m_ouverture + PremierBlocMax - SansSonMax;
            depuis = std::max(depuis, m_grace);
            if (maintenant - depuis > SansSonMax)
                panne = Panne::muette;
        }
        if (panne != Panne::aucune)
            Perdre(panne);
    }

    void Perdre(Panne panne)
    {
        // Closed first: once libpulse's thread has stopped, Livrer can no longer overwrite the
        // −120 stored below.
        FermerFlux();
        m_capture->m_perdue = true;
        m_capture->m_niveau.store(-120.f, std::memory_order_relaxed);
        emit m_capture->niveau(-120.f);
        emit m_capture->erreur(MessageDePanne(panne, m_description, m_options.reprendre));
        if (!m_options.reprendre) {
            m_surveillance->stop();
            return;
        }
        m_perdue = true;
        m_prochainEssai = Horloge::now() + PeriodeDeReprise;
    }

    void Reprendre()
    {
        // The reason is dropped, since the loss was already reported. The next try is counted from
        // the end of the failed one, so a slow server still gets a 250 ms pause between tries.
        QString raison;
        if (!OuvrirFlux(&raison, LimiteDeReprise)) {
            m_prochainEssai = Horloge::now() + PeriodeDeReprise;
            return;
        }
        m_perdue = false;
        m_capture->m_perdue = false;
        emit m_capture->retablie(QStringLiteral("L’entrée audio %1 est de nouveau écoutée.")
                                         .arg(EntreGuillemets(m_description)));
    }

    // libpulse's thread, from here on.

    static void EtatDuFlux(pa_stream *flux, void *moi)
    {
        auto *travail = static_cast<Travail *>(moi);
        const pa_stream_state_t etat = pa_stream_get_state(flux);
        if (etat == PA_STREAM_FAILED || etat == PA_STREAM_TERMINATED) {
            // The stream's own state does not say who ended it; the context does. If it is no
            // longer ready the server went, otherwise the input did.
            const bool serveur
                    = pa_context_get_state(pa_stream_get_context(flux)) != PA_CONTEXT_READY;
            // A failed exchange writes the value it found into its first argument, hence a local
            // copy. The exchange succeeds from aucune alone, so a move followed by the end of the
            // stream is still reported as a move.
            int aucune = int(Panne::aucune);
            travail->m_panne.compare_exchange_strong(
                    aucune, int(serveur ? Panne::serveur : Panne::disparue));
        }
        travail->m_connexion->Reveiller();
    }

    static void Deplace(pa_stream *, void *moi)
    {
        int aucune = int(Panne::aucune);
        static_cast<Travail *>(moi)->m_panne.compare_exchange_strong(aucune, int(Panne::deplacee));
    }

    static void Lire(pa_stream *flux, size_t, void *moi)
    {
        auto *travail = static_cast<Travail *>(moi);
        // One call may find several blocks waiting, so it reads until peek reports zero bytes.
        // Null data with a size is a hole and still has to be dropped; zero bytes means nothing
        // was peeked, so nothing is dropped.
        for (;;) {
            const void *donnees = nullptr;
            size_t octets = 0;
            if (pa_stream_peek(flux, &donnees, &octets) < 0) {
                int aucune = int(Panne::aucune);
                travail->m_panne.compare_exchange_strong(aucune, int(Panne::disparue));
                return;
            }
            if (octets == 0)
                return;
            // A hole in the stream is silence: the samples keep their place in time.
            travail->Livrer(
                    static_cast<const float *>(donnees), qsizetype(octets / sizeof(float)), flux);
            // The drop gives libpulse its memory back, so it comes after Livrer, which has copied
            // from it.
            pa_stream_drop(flux);
        }
    }

    void Livrer(const float *donnees, qsizetype total, pa_stream *flux)
    {
        for (qsizetype fait = 0; fait < total;) {
            // Pieces of at most one second: at 48000 Hz, 120000 samples go out as 48000, 48000 and
            // 24000, each dated and delivered on its own.
            const qsizetype nb = std::min(total - fait, qsizetype(m_echantillons.size()));
            if (donnees)
                std::memcpy(m_echantillons.data(), donnees + fait, std::size_t(nb) * sizeof(float));
            else
                std::fill_n(m_echantillons.begin(), nb, 0.f);
            const Instant maintenant = Horloge::now();
            // The server's count is read right after the clock: both must tell of one moment.
            pa_usec_t enregistre = 0;
            if (pa_stream_get_time(flux, &enregistre) < 0)
                enregistre = 0;
            const Instant debut = m_datation->Dater(
                    nb, maintenant, std::chrono::microseconds(qint64(enregistre)));

            float crete = 0.f;
            for (qsizetype i = 0; i < nb; ++i)
                crete = std::max(crete, std::abs(m_echantillons[std::size_t(i)]));
            const float niveau = Decibels(crete);
            m_capture->m_niveau.store(niveau, std::memory_order_relaxed);
            // At 5 ms a block, about ten arrive between two readings by the watchdog, and the
            // loudest peak is kept.
            if (crete > m_creteNiveau.load(std::memory_order_relaxed))
                m_creteNiveau.store(crete, std::memory_order_relaxed);

            BlocAudio bloc;
            // Points into the shared buffer, which the next piece overwrites: a consumer that
            // needs the samples later must copy them.
            bloc.echantillons = m_echantillons.data();
            bloc.nb = nb;
            bloc.frequence = m_frequence;
            bloc.debut = debut;
            bloc.niveau = niveau;
            if (m_consommateur)
                m_consommateur(bloc);
            fait += nb;
            // Stored after the consumer returns but with the instant read before it ran, so time
            // spent in the consumer counts towards the 300 ms of silence.
            m_dernierBloc.store(maintenant.time_since_epoch().count(), std::memory_order_release);
        }
    }

    CaptureAudio *m_capture = nullptr;
    Consommateur m_consommateur;
    const Options m_options;
    std::unique_ptr<ConnexionPulse> m_connexion;
    pa_stream *m_flux = nullptr; // under m_connexion's lock
    int m_frequence = 0;         // from the first opening on
    QString m_source;
    QString m_description;
    std::vector<float> m_echantillons;
    std::optional<DatationFlux> m_datation; // from each opening, at the stream's rate
    // What libpulse's thread tells the watchdog.
    std::atomic<int> m_panne{int(Panne::aucune)};
    std::atomic<Horloge::rep> m_dernierBloc{0}; // when the last block came; 0: none yet
    std::atomic<float> m_creteNiveau{-1.f};     // since the meter last heard; -1: nothing came
    // The watchdog's own.
    QTimer *m_surveillance = nullptr; // a child
    Instant m_ouverture{};
    Instant m_dernierTour{};
    Instant m_grace{};
    bool m_perdue = false;
    Instant m_prochainEssai{};
};

CaptureAudio::CaptureAudio(QObject *parent)
    : QObject(parent)
{}

CaptureAudio::~CaptureAudio()
{
    // The worker uses this object through m_capture, so its thread has to end before the members
    // go.
    Arreter();
}

void CaptureAudio::setConsommateur(Consommateur consommateur)
{
    // A loss leaves m_active true, so a new consumer is ignored then too, until Arreter.
    if (!m_active)
        m_consommateur = std::move(consommateur);
}

bool CaptureAudio::Demarrer(const Options &options, QString *erreur)
{
    Arreter();
    m_fil = std::make_unique<QThread>();
    m_fil->setObjectName(QStringLiteral("capture audio"));
    // Owned by its thread: deleted there when the thread finishes.
    m_travail = new Travail(this, m_consommateur, options);
    m_travail->moveToThread(m_fil.get());
    connect(m_fil.get(), &QThread::finished, m_travail, &QObject::deleteLater);
    m_fil->start();

    bool ouverte = false;
    QString message;
    // The caller waits until Ouvrir returns, which is what lets the lambda capture locals by
    // reference. Called from the capture thread itself, this would wait forever.
    QMetaObject::invokeMethod(
            m_travail,
            [&] { ouverte = m_travail->Ouvrir(&message); },
            Qt::BlockingQueuedConnection);
    if (!ouverte) {
        Arreter();
        if (erreur)
            *erreur = message;
        return false;
    }
    m_active = true;
    m_frequence = m_travail->Frequence();
    m_source = m_travail->Source();
    m_description = m_travail->Description();
    return true;
}

void CaptureAudio::Arreter()
{
    if (!m_fil)
        return;
    // Qt timers must be stopped from their own thread, so Fermer runs there. The consumer must not
    // call Arreter: this waits for libpulse's thread to stop, and that thread would be waiting
    // here.
    QMetaObject::invokeMethod(
            m_travail, [this] { m_travail->Fermer(); }, Qt::BlockingQueuedConnection);
    m_fil->quit();
    m_fil->wait();
    m_travail = nullptr; // deleted on its thread as it finished
    m_fil.reset();
    m_active = false;
    m_perdue = false;
    m_niveau.store(-120.f, std::memory_order_relaxed);
}
