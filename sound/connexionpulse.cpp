/*
 * Runs a libpulse threaded main loop and turns its asynchronous requests into calls that block for
 * a limited time. A caller holds Verrou and starts a request, then Terminer or Attendre sleeps
 * until a callback signals, the deadline passes or the connection is marked broken. Sleeping
 * releases the lock, which lets the loop's thread run the callbacks that fill the caller's local
 * variables. Connecter comes first and takes the lock itself, whereas the queries expect it to be
 * held already. Streams must go through LacherFlux while the connection still exists.
 */
#include "sound/connexionpulse.h"

namespace {

constexpr char NomDuClient[] = "Portelecteur";

// Lives on the stack of Attendre; the timer holds a pointer to it and must be freed before that
// call returns.
struct Echeance
{
    pa_threaded_mainloop *boucle = nullptr;
    bool passee = false;
};

void EcheancePassee(pa_mainloop_api *, pa_time_event *, const struct timeval *, void *donnees)
{
    auto *echeance = static_cast<Echeance *>(donnees);
    echeance->passee = true;
    pa_threaded_mainloop_signal(echeance->boucle, 0);
}

// Only wakes the waiter, which reads the state of the operation itself.
void OperationFinie(pa_operation *, void *boucle)
{
    pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop *>(boucle), 0);
}

// Copies everything it needs, because libpulse keeps `info` valid only during the callback. A
// device without a description is shown by its name.
ConnexionPulse::Source SourceDe(const pa_source_info &info)
{
    ConnexionPulse::Source source;
    source.nom = QString::fromUtf8(info.name);
    source.description = info.description ? QString::fromUtf8(info.description) : source.nom;
    source.moniteur = info.monitor_of_sink != PA_INVALID_INDEX;
    source.frequence = int(info.sample_spec.rate);
    return source;
}

} // namespace

ConnexionPulse::ConnexionPulse(const char *nomDuFil)
    : m_boucle(pa_threaded_mainloop_new())
{
    if (m_boucle)
        pa_threaded_mainloop_set_name(m_boucle, nomDuFil);
    // A loop that cannot start is dropped, so a null m_boucle is the single sign of failure that
    // the other methods test.
    if (m_boucle && pa_threaded_mainloop_start(m_boucle) < 0) {
        pa_threaded_mainloop_free(m_boucle);
        m_boucle = nullptr;
    }
}

ConnexionPulse::~ConnexionPulse()
{
    if (!m_boucle)
        return;
    // Once the thread has stopped, nothing calls back any more and the context can go.
    pa_threaded_mainloop_stop(m_boucle);
    // The callback is removed first: disconnecting changes the state of the context, which would
    // call EtatDuContexte on an object being destroyed.
    if (m_contexte) {
        pa_context_set_state_callback(m_contexte, nullptr, nullptr);
        pa_context_disconnect(m_contexte);
        pa_context_unref(m_contexte);
    }
    pa_threaded_mainloop_free(m_boucle);
}

// Does nothing without a loop. libpulse forbids taking this lock on the loop's own thread, so
// callbacks must not create a Verrou; they already run with the lock held.
ConnexionPulse::Verrou::Verrou(const ConnexionPulse &connexion)
    : m_boucle(connexion.m_boucle)
{
    if (m_boucle)
        pa_threaded_mainloop_lock(m_boucle);
}

ConnexionPulse::Verrou::~Verrou()
{
    if (m_boucle)
        pa_threaded_mainloop_unlock(m_boucle);
}

void ConnexionPulse::EtatDuContexte(pa_context *contexte, void *moi)
{
    auto *connexion = static_cast<ConnexionPulse *>(moi);
    const pa_context_state_t etat = pa_context_get_state(contexte);
    // The flag is set before the signal, so that the waiter finds it when it wakes. It is not
    // cleared again: a broken connection has to be replaced by a new object.
    if (etat == PA_CONTEXT_FAILED || etat == PA_CONTEXT_TERMINATED)
        connexion->m_rompue.store(true, std::memory_order_release);
    // Signalled on each change, not just on failure, since Connecter is waiting for the ready
    // state.
    pa_threaded_mainloop_signal(connexion->m_boucle, 0);
}

bool ConnexionPulse::Connecter(QString *erreur, std::chrono::milliseconds limite)
{
    const auto echec = [erreur] {
        if (erreur)
            *erreur = MessageServeurSonAbsent();
        return false;
    };
    // A connection is tried once: after a failed attempt the context stays until the destructor,
    // and another call is refused here.
    if (!m_boucle || m_contexte)
        return echec();
    Verrou verrou(*this);
    m_contexte = pa_context_new(pa_threaded_mainloop_get_api(m_boucle), NomDuClient);
    if (!m_contexte)
        return echec();
    // Set before connecting, so that no change of state goes by without waking the wait below.
    pa_context_set_state_callback(m_contexte, &ConnexionPulse::EtatDuContexte, this);
    // No server of our own making: a learner without one is told so.
    if (pa_context_connect(m_contexte, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
        // The context exists but is unusable; the flag makes the queries return empty at once.
        m_rompue = true;
        return echec();
    }
    const bool prete = Attendre(
            [this] { return pa_context_get_state(m_contexte) == PA_CONTEXT_READY; }, limite);
    if (!prete) {
        m_rompue = true;
        return echec();
    }
    return true;
}

bool ConnexionPulse::Attendre(const std::function<bool()> &fini, std::chrono::milliseconds limite)
{
    if (!m_boucle)
        return false;
    pa_mainloop_api *api = pa_threaded_mainloop_get_api(m_boucle);
    Echeance echeance{m_boucle, false};
    struct timeval quand;
    pa_gettimeofday(&quand);
    // The timer takes a point in time, not a delay, so the limit is added to the present: 2 s adds
    // 2000000 µs.
    pa_timeval_add(&quand, pa_usec_t(std::chrono::microseconds(limite).count()));
    pa_time_event *evenement = api->time_new(api, &quand, &EcheancePassee, &echeance);
    // Any signal on the loop wakes this wait, including one meant for something else, hence the
    // new test of all three conditions each time. If `fini` already holds, there is no wait at
    // all.
    while (!fini() && !echeance.passee && !Rompue())
        pa_threaded_mainloop_wait(m_boucle);
    api->time_free(evenement);
    // Asked once more, so that a result that arrived together with the deadline still counts.
    return fini();
}

bool ConnexionPulse::Terminer(pa_operation *operation, std::chrono::milliseconds limite)
{
    if (!operation)
        return false;
    // The query callbacks below store their results without signalling; this one is what ends the
    // wait.
    pa_operation_set_state_callback(operation, &OperationFinie, m_boucle);
    const bool finie = Attendre(
            [operation] { return pa_operation_get_state(operation) != PA_OPERATION_RUNNING; },
            limite);
    // Those callbacks write into local variables of the caller. Cancelling guarantees that a late
    // answer does not reach them after the caller has returned.
    if (!finie)
        pa_operation_cancel(operation);
    pa_operation_set_state_callback(operation, nullptr, nullptr);
    pa_operation_unref(operation);
    return finie;
}

void ConnexionPulse::Reveiller()
{
    pa_threaded_mainloop_signal(m_boucle, 0);
}

QList<ConnexionPulse::Source> ConnexionPulse::Sources()
{
    QList<Source> sources;
    if (!m_contexte || Rompue())
        return sources;
    // Called once per source, then a last time with a non-zero `fin` and no source: positive at
    // the end of the list, negative on an error.
    const auto chaque = [](pa_context *, const pa_source_info *info, int fin, void *liste) {
        if (fin == 0 && info)
            static_cast<QList<Source> *>(liste)->append(SourceDe(*info));
    };
    Terminer(pa_context_get_source_info_list(m_contexte, chaque, &sources));
    return sources;
}

std::optional<ConnexionPulse::Source> ConnexionPulse::SourceNommee(const QString &nom)
{
    // Stays empty when the server knows no such name, as the callback then gets only the error
    // call.
    std::optional<Source> source;
    if (!m_contexte || Rompue() || nom.isEmpty())
        return source;
    const auto trouvee = [](pa_context *, const pa_source_info *info, int fin, void *resultat) {
        if (fin == 0 && info)
            *static_cast<std::optional<Source> *>(resultat) = SourceDe(*info);
    };
    const QByteArray utf8 = nom.toUtf8();
    Terminer(pa_context_get_source_info_by_name(m_contexte, utf8.constData(), trouvee, &source));
    return source;
}

namespace {

struct ParDefaut
{
    QString source;
    QString sortie;
};

} // namespace

QString ConnexionPulse::SourceParDefaut()
{
    ParDefaut noms;
    // An empty name stands for every failure: no context, a broken connection or no answer in
    // time.
    if (!m_contexte || Rompue())
        return {};
    const auto lus = [](pa_context *, const pa_server_info *info, void *resultat) {
        if (!info)
            return;
        auto *noms = static_cast<ParDefaut *>(resultat);
        noms->source = QString::fromUtf8(info->default_source_name);
        noms->sortie = QString::fromUtf8(info->default_sink_name);
    };
    Terminer(pa_context_get_server_info(m_contexte, lus, &noms));
    return noms.source;
}

QString ConnexionPulse::SortieParDefaut()
{
    ParDefaut noms;
    if (!m_contexte || Rompue())
        return {};
    const auto lus = [](pa_context *, const pa_server_info *info, void *resultat) {
        if (info)
            static_cast<ParDefaut *>(resultat)->sortie = QString::fromUtf8(info->default_sink_name);
    };
    Terminer(pa_context_get_server_info(m_contexte, lus, &noms));
    return noms.sortie;
}

QString MessageServeurSonAbsent()
{
    return QStringLiteral("Aucun serveur de son ne répond\u00a0: démarrez PulseAudio ou PipeWire "
                          "(ils viennent avec la session de bureau), puis recommencez.");
}

void ConnexionPulse::LacherFlux(pa_stream *&flux)
{
    Verrou verrou(*this);
    if (!flux)
        return;
    // The callbacks go before the disconnection, which would itself trigger the state callback.
    // The caller's pointer is then set to null under the same lock, so a second call finds nothing
    // to do.
    pa_stream_set_state_callback(flux, nullptr, nullptr);
    pa_stream_set_read_callback(flux, nullptr, nullptr);
    pa_stream_set_write_callback(flux, nullptr, nullptr);
    pa_stream_set_underflow_callback(flux, nullptr, nullptr);
    pa_stream_set_suspended_callback(flux, nullptr, nullptr);
    pa_stream_set_moved_callback(flux, nullptr, nullptr);
    pa_stream_disconnect(flux);
    pa_stream_unref(flux);
    flux = nullptr;
}
