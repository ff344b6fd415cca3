#include "sound/sortieclics.h"

#include "sound/connexionpulse.h"
#include "sound/mixeurclics.h"
#include "sound/sonclic.h"

#include <QTimer>

#include <optional>
#include <type_traits>

using namespace std::chrono_literals;

namespace {

// The stream's buffer, as asked of the server. It must outlast the longest wait of libpulse's
// thread for a core, or a gap would delay every later click. Its length costs nothing: the
// server starts playing as soon as the first data come, the displays follow what is heard, and
// stopping drops what is buffered.
constexpr int LatenceFluxMs = 1000;
// How often the output's progress is read.
constexpr auto Releve = 10ms;
// How often the server is asked for the output's progress, and how long it may leave that
// unanswered (or the output suspended) before the output counts as lost.
constexpr auto Question = 50ms;
constexpr auto SansReponseMax = 300ms;
// A reading that came this late was starved itself: the server may have answered meanwhile.
constexpr auto RetardDeReleve = 150ms;
// How often a lost output is looked for again, and how long each try may wait for the server.
constexpr auto PeriodeDeReprise = 250ms;
constexpr auto LimiteDOuverture = 2s;
constexpr auto LimiteDeReprise = 500ms;

// libpulse's thread, which mixes the clicks; the output's progress is read on "metronome-rel".
constexpr char NomDuFil[] = "metronome";

Horloge::rep Compte(Instant instant)
{
    return instant.time_since_epoch().count();
}

Instant InstantDe(Horloge::rep compte)
{
    return Instant(Horloge::duration(compte));
}

} // namespace

// The owner of the stream, on its own thread: the connection, the stream and the reading of the
// output's progress are made, used and destroyed there. The mixer is used on libpulse's thread
// while the stream runs.
class ProducteurClics : public QObject
{
    Q_OBJECT

public:
    ProducteurClics(EcouteAtomique &ecoute, std::atomic<int> &interruptions)
        : m_ecoute(ecoute)
        , m_interruptions(interruptions)
    {}
    ~ProducteurClics() override { FermerFlux(); }

    // Whether a server answers; false with the French reason.
    bool Connecter(QString *erreur)
    {
        m_connexion = std::make_unique<ConnexionPulse>(NomDuFil);
        if (m_connexion->Connecter(erreur, LimiteDOuverture))
            return true;
        m_connexion.reset();
        return false;
    }

    // Starts the stream on the connection made: its time 0 is heard now.
    bool Ouvrir(const MixeurClics &mixeur, const pa_sample_spec &format, EcouteAtomique::Etat etat)
    {
        m_modele.emplace(mixeur);
        m_format = format;
        m_etat = etat;
        m_etat.repere = {Horloge::now(), TempsFlux(0)};
        if (!OuvrirFlux(0, LimiteDOuverture))
            return false;
        m_releve = std::make_unique<QTimer>();
        m_releve->setTimerType(Qt::PreciseTimer);
        connect(m_releve.get(), &QTimer::timeout, this, &ProducteurClics::Relever);
        m_dernierReleve = Horloge::now();
        m_releve->start(Releve);
        return true;
    }

    void Fermer()
    {
        m_releve.reset();
        FermerFlux();
    }

signals:
    void panne();
    void retablie();

private:
    // A stream whose frame 0 is frame `depart` of the calendar, on the connection made or on a
    // new one.
    bool OuvrirFlux(qint64 depart, std::chrono::milliseconds limite)
    {
        if (!m_connexion) {
            m_connexion = std::make_unique<ConnexionPulse>(NomDuFil);
            if (!m_connexion->Connecter(nullptr, limite)) {
                m_connexion.reset();
                return false;
            }
        }
        m_mixeur.emplace(*m_modele);
        m_mixeur->setPosition(depart);
        m_depart = m_mixeur->calendrier().TempsDeTrame(depart);
        m_echec = false;
        m_suspendue = 0;
        m_questionEnCours = false;
        const bool ouvert = [&] {
            ConnexionPulse::Verrou verrou(*m_connexion);
            m_flux = pa_stream_new(m_connexion->Contexte(), "Métronome", &m_format, nullptr);
            if (!m_flux)
                return false;
            pa_stream_set_state_callback(m_flux, &ProducteurClics::EtatDuFlux, this);
            pa_stream_set_write_callback(m_flux, &ProducteurClics::Ecrire, this);
            pa_stream_set_underflow_callback(m_flux, &ProducteurClics::Interruption, this);
            pa_stream_set_suspended_callback(m_flux, &ProducteurClics::Suspension, this);
            pa_stream_set_moved_callback(m_flux, &ProducteurClics::Deplace, this);
            pa_buffer_attr tampon;
            tampon.maxlength = uint32_t(-1);
            tampon.tlength = uint32_t(pa_usec_to_bytes(pa_usec_t(LatenceFluxMs) * 1000, &m_format));
            tampon.prebuf = uint32_t(-1);
            tampon.minreq = uint32_t(-1);
            tampon.fragsize = uint32_t(-1);
            // The output that the stream began on or none: the timing of another would be
            // another's.
            const auto drapeaux
                    = pa_stream_flags_t(PA_STREAM_DONT_MOVE | PA_STREAM_INTERPOLATE_TIMING
                                        | PA_STREAM_AUTO_TIMING_UPDATE);
            return pa_stream_connect_playback(m_flux, nullptr, &tampon, drapeaux, nullptr, nullptr)
                           == 0
                   && m_connexion->Attendre(
                           [this] { return pa_stream_get_state(m_flux) != PA_STREAM_CREATING; },
                           limite)
                   && pa_stream_get_state(m_flux) == PA_STREAM_READY;
        }();
        if (!ouvert) {
            FermerFlux();
            return false;
        }
        // Until the output tells its progress, the stream's first frame is heard now: the server
        // starts playing as soon as the first data come, and they come at once.
        const Instant maintenant = Horloge::now();
        m_etat.repere = {maintenant, m_depart};
        m_etat.actif = true;
        m_ecoute.Ecrire(m_etat);
        m_derniereReponse = Compte(maintenant);
        m_perdue = false;
        return true;
    }

    void FermerFlux()
    {
        if (!m_connexion)
            return;
        m_connexion->LacherFlux(m_flux);
        // libpulse's thread stops here: the mixer is used no more.
        m_connexion.reset();
    }

    void Relever()
    {
        const Instant maintenant = Horloge::now();
        // Late ourselves: whatever the server said meanwhile may not have been read yet.
        const bool enRetard = maintenant - m_dernierReleve > RetardDeReleve;
        m_dernierReleve = maintenant;
        if (m_perdue) {
            if (maintenant >= m_prochainEssai)
                Reprendre(maintenant);
            return;
        }
        pa_usec_t entendu = 0;
        bool lu = false;
        {
            ConnexionPulse::Verrou verrou(*m_connexion);
            lu = pa_stream_get_time(m_flux, &entendu) == 0;
            if (!m_questionEnCours.load(std::memory_order_relaxed)
                && maintenant - InstantDe(m_derniereReponse.load()) >= Question) {
                if (pa_operation *question
                    = pa_stream_update_timing_info(m_flux, &ProducteurClics::Reponse, this)) {
                    m_questionEnCours = true;
                    pa_operation_unref(question);
                }
            }
        }
        if (enRetard)
            m_derniereReponse = Compte(maintenant);
        if (EnPanne(maintenant)) {
            Perdre(maintenant);
            return;
        }
        if (!lu || entendu == 0)
            return;
        m_etat.repere = {maintenant, m_depart + std::chrono::microseconds(qint64(entendu))};
        m_ecoute.Ecrire(m_etat);
    }

    bool EnPanne(Instant maintenant) const
    {
        if (m_echec.load(std::memory_order_acquire) || m_connexion->Rompue())
            return true;
        // A server that no longer answers, or an output that stays suspended.
        const qint64 suspendue = m_suspendue.load(std::memory_order_acquire);
        return maintenant - InstantDe(m_derniereReponse.load()) > SansReponseMax
               || (suspendue != 0 && maintenant - InstantDe(suspendue) > SansReponseMax);
    }

    void Perdre(Instant maintenant)
    {
        // The last reading stays, so that the displays go on at the clock's pace; no click
        // sounds any more.
        FermerFlux();
        m_etat.actif = false;
        m_ecoute.Ecrire(m_etat);
        m_perdue = true;
        m_prochainEssai = maintenant + PeriodeDeReprise;
        emit panne();
    }

    void Reprendre(Instant maintenant)
    {
        // The new stream begins with the frame that the last reading says is heard now: the
        // clicks keep their places, and the displays follow what is heard again.
        const CalendrierClics &calendrier = m_modele->calendrier();
        const qint64 depart = std::max<qint64>(
                0, calendrier.TrameDuTemps(TempsEntendu(m_etat.repere, maintenant)));
        if (!OuvrirFlux(depart, LimiteDeReprise)) {
            m_prochainEssai = Horloge::now() + PeriodeDeReprise;
            return;
        }
        emit retablie();
    }

    // libpulse's thread, from here on.

    static void Ecrire(pa_stream *flux, size_t demande, void *moi)
    {
        auto *producteur = static_cast<ProducteurClics *>(moi);
        while (demande > 0) {
            void *tampon = nullptr;
            size_t taille = demande;
            if (pa_stream_begin_write(flux, &tampon, &taille) < 0 || !tampon)
                return;
            const qint64 ecrits = producteur->m_mixeur->Produire(static_cast<char *>(tampon),
                                                                 qint64(std::min(taille, demande)));
            if (ecrits <= 0) {
                pa_stream_cancel_write(flux);
                return;
            }
            pa_stream_write(flux, tampon, size_t(ecrits), nullptr, 0, PA_SEEK_RELATIVE);
            demande -= std::min(demande, size_t(ecrits));
        }
    }

    static void EtatDuFlux(pa_stream *flux, void *moi)
    {
        auto *producteur = static_cast<ProducteurClics *>(moi);
        const pa_stream_state_t etat = pa_stream_get_state(flux);
        if (etat == PA_STREAM_FAILED || etat == PA_STREAM_TERMINATED)
            producteur->m_echec = true;
        producteur->m_connexion->Reveiller();
    }

    static void Reponse(pa_stream *, int reussie, void *moi)
    {
        auto *producteur = static_cast<ProducteurClics *>(moi);
        if (reussie)
            producteur->m_derniereReponse = Compte(Horloge::now());
        producteur->m_questionEnCours = false;
    }

    static void Interruption(pa_stream *, void *moi)
    {
        static_cast<ProducteurClics *>(moi)->m_interruptions.fetch_add(1,
                                                                       std::memory_order_relaxed);
    }

    static void Suspension(pa_stream *flux, void *moi)
    {
        auto *producteur = static_cast<ProducteurClics *>(moi);
        producteur->m_suspendue = pa_stream_is_suspended(flux) > 0 ? Compte(Horloge::now()) : 0;
    }

    static void Deplace(pa_stream *, void *moi)
    {
        static_cast<ProducteurClics *>(moi)->m_echec = true;
    }

    EcouteAtomique &m_ecoute;
    std::atomic<int> &m_interruptions;
    EcouteAtomique::Etat m_etat;
    std::optional<MixeurClics> m_modele; // the run's clicks, from frame 0
    pa_sample_spec m_format{};
    std::unique_ptr<ConnexionPulse> m_connexion;
    pa_stream *m_flux = nullptr;         // under m_connexion's lock
    std::optional<MixeurClics> m_mixeur; // libpulse's thread's while the stream runs
    TempsFlux m_depart{0};               // the calendar's time at the stream's frame 0
    std::unique_ptr<QTimer> m_releve;
    Instant m_dernierReleve{};
    bool m_perdue = false;
    Instant m_prochainEssai{};
    // What libpulse's thread tells the reading.
    std::atomic<bool> m_echec = false;
    std::atomic<bool> m_questionEnCours = false;
    std::atomic<Horloge::rep> m_derniereReponse{0};
    std::atomic<Horloge::rep> m_suspendue{0}; // since when; 0: playing
};

SortieClics::SortieClics(QObject *parent)
    : MetronomeIntegre(parent)
{
    m_fil.setObjectName(QStringLiteral("metronome-rel"));
}

SortieClics::~SortieClics()
{
    Arreter();
}

MetronomeIntegre::Demarrage
SortieClics::Demarrer(const QString &fichierSon, Cadence cadence, bool accent, QString *message)
{
    Arreter();
    QString texte;
    const Demarrage resultat = [&] {
        m_interruptions = 0;
        m_producteur = std::make_unique<ProducteurClics>(m_ecoute, m_interruptions);
        m_producteur->moveToThread(&m_fil);
        // Queued to this thread; once per loss, as the producer stops reading after one.
        connect(m_producteur.get(), &ProducteurClics::panne, this, [this] {
            emit panne(MessagePanne());
        });
        connect(m_producteur.get(), &ProducteurClics::retablie, this, [this] {
            emit retablie(MessageRetablie());
        });
        m_fil.start(QThread::TimeCriticalPriority);
        ProducteurClics *producteur = m_producteur.get();
        bool connecte = false;
        QString raison;
        QMetaObject::invokeMethod(
                producteur,
                [&] { connecte = producteur->Connecter(&raison); },
                Qt::BlockingQueuedConnection);
        if (!connecte) {
            Arreter();
            texte = raison + QStringLiteral(" Le métronome passe par le programme externe.");
            return Demarrage::sansSortie;
        }
        const std::optional<SonClic> son = LireSonClic(fichierSon, &texte);
        if (!son) {
            Arreter();
            texte += QStringLiteral(" L'exercice continue sans métronome.");
            return Demarrage::sonIllisible;
        }
        // The sound's own rate and channels: the server converts, nothing is resampled here.
        const int canaux = std::clamp(son->canaux, 1, 2);
        SonClic clic = AdapterSonClic(*son, son->taux, canaux);
        const GainsClic gains = GainsDeLAccent(Crete(clic), accent);
        const CalendrierClics calendrier(cadence, son->taux);
        const EcouteAtomique::Etat etat{
                true, calendrier.cadence(), calendrier.taux(), clic.Trames(), {}};
        const MixeurClics mixeur(calendrier, std::move(clic), gains, QAudioFormat::Float);
        const pa_sample_spec format{PA_SAMPLE_FLOAT32NE, uint32_t(son->taux), uint8_t(canaux)};
        bool ouvert = false;
        QMetaObject::invokeMethod(
                producteur,
                [&] { ouvert = producteur->Ouvrir(mixeur, format, etat); },
                Qt::BlockingQueuedConnection);
        if (!ouvert) {
            Arreter();
            texte = MessageSansSortie();
            return Demarrage::sansSortie;
        }
        return Demarrage::demarre;
    }();
    if (message)
        *message = texte;
    return resultat;
}

void SortieClics::Arreter()
{
    if (m_producteur) {
        ProducteurClics *producteur = m_producteur.get();
        QMetaObject::invokeMethod(
                producteur, [producteur] { producteur->Fermer(); }, Qt::BlockingQueuedConnection);
        m_fil.quit();
        m_fil.wait();
        m_producteur.reset();
    }
    EcouteAtomique::Etat etat = m_ecoute.Lire();
    if (etat.actif) {
        etat.actif = false;
        m_ecoute.Ecrire(etat);
    }
}

bool SortieClics::ServeurJoignable(QString *erreur) const
{
    ConnexionPulse connexion(NomDuFil);
    return connexion.Connecter(erreur, LimiteDOuverture);
}

bool SortieClics::Actif() const
{
    return m_producteur != nullptr;
}

Instant SortieClics::InstantDuTop(qint64 n) const
{
    const EcouteAtomique::Etat etat = m_ecoute.Lire();
    const CalendrierClics calendrier(etat.cadence, etat.taux);
    return InstantEntendu(etat.repere, calendrier.TempsDuTop(n));
}

Instant SortieClics::InstantDuClic(qint64 k) const
{
    const EcouteAtomique::Etat etat = m_ecoute.Lire();
    const CalendrierClics calendrier(etat.cadence, etat.taux);
    return InstantEntendu(etat.repere, calendrier.TempsDeTrame(calendrier.TrameDuClic(k)));
}

bool SortieClics::ClicEntendu(Instant debut, Instant fin) const
{
    const EcouteAtomique::Etat etat = m_ecoute.Lire();
    if (!etat.actif)
        return false;
    const CalendrierClics calendrier(etat.cadence, etat.taux);
    return ::ClicEntendu(calendrier, etat.dureeClic, etat.repere, debut, fin);
}

#include "sortieclics.moc"

// The module "son": the integrated metronome's stream.
extern "C" MetronomeIntegre *portelecteur_metronome_integre()
{
    static_assert(std::is_same_v<decltype(portelecteur_metronome_integre), FabriqueMetronome>);
    return new SortieClics;
}
