/*
 * Turns captured sound into spoken note names. The capture's callback queues blocks; a hearing
 * thread brings them to 16 kHz and feeds the recogniser, whose decisions pass through the
 * accidentals, then are posted to the window's thread as an answer or as `incertain`. The hearing
 * is built before the capture starts; closing stops the capture, then joins the thread before
 * freeing what it uses. A generation number, raised at each start and stop, voids decisions still
 * queued from an earlier hearing.
 */
#include "inputs/voixentree.h"

#include "commun/filesansverrou.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>

#include <samplerate.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <type_traits>

namespace {

constexpr int EchantillonsParBloc = 1024;
constexpr std::size_t NbBlocs = 512; // over 10 s at 48 kHz

} // namespace

// The capture writes blocks, the hearing thread reads them; neither waits for the other.
struct EntreeVoix::Anneau
{
    struct Bloc
    {
        std::array<float, EchantillonsParBloc> echantillons{};
        int nb = 0;
        int frequence = 0;
        Instant instant{};
    };

    FileSansVerrou<Bloc, NbBlocs> blocs;
    // Right answers, from the window's thread: the words that may refine the takes.
    struct Confirmation
    {
        int nom = -1;
        Instant debut{};
    };
    FileSansVerrou<Confirmation, 16> confirmations;
    // Wakes the hearing thread; the capture only notifies, which takes no lock.
    std::mutex verrou;
    std::condition_variable reveil;
};

// What the hearing thread owns.
struct EntreeVoix::Ecoute
{
    explicit Ecoute(GabaritsVoix gabarits, const ReglagesVoix &reglages)
        : reconnaisseur(std::move(gabarits), reglages)
        , alterations(reglages.ecartMin)
    {}
    ~Ecoute()
    {
        if (convertisseur)
            src_delete(convertisseur);
    }

    ReconnaisseurVoix reconnaisseur;
    AlterationsVoix alterations;
    // Held while a block is heard, and by the window's thread when a display opens: the name
    // waiting for its accidental then answers the display it was said for.
    std::mutex verrou;
    SRC_STATE *convertisseur = nullptr;
    int frequence = 0;
    // Room for the largest growth that Alimenter lets in: at 4 000 Hz the ratio is 16 000 / 4 000
    // = 4, so 1 024 samples become up to 4 096.
    std::array<float, 4 * EchantillonsParBloc> sortie{};
};

EntreeVoix::EntreeVoix(QObject *parent)
    : Entree(parent)
    , m_anneau(std::make_unique<Anneau>())
{
    m_capture.setConsommateur([this](const BlocAudio &bloc) {
        Alimenter(bloc.echantillons, int(bloc.nb), bloc.frequence, bloc.debut);
    });
    // The capture takes its input back by itself: the recogniser waits meanwhile.
    connect(&m_capture, &CaptureAudio::erreur, this, &EntreeVoix::perdue);
    connect(&m_capture, &CaptureAudio::retablie, this, &EntreeVoix::retrouvee);
}

EntreeVoix::~EntreeVoix()
{
    Fermer();
}

void EntreeVoix::setPorteClic(PorteClic porte)
{
    m_porte = std::move(porte);
}

// The adaptation is set first, as Entendre hands it to the new recogniser; the capture starts
// last, so that its first blocks find the thread listening. A failure after Entendre goes through
// Arreter, which leaves no thread running.
bool EntreeVoix::Ouvrir(const Extras &extras, QString *erreur)
{
    m_adaptation = extras.AdapterVoix;
    const bool alterations = extras.NotesAlterables();
    if (!Entendre(erreur, m_dossier, alterations))
        return false;
    if (alterations && !m_ecoute->reconnaisseur.Gabarits().AlterationsCompletes(erreur)) {
        Arreter();
        return false;
    }
    CaptureAudio::Options options;
    options.source = extras.Micro;
    options.reprendre = true;
    if (!m_capture.Demarrer(options, erreur)) {
        Arreter();
        return false;
    }
    return true;
}

// Refuses bad takes before anything is closed, so a hearing already running goes on. The entries
// of `erreurs` reach the caller only when the set is incomplete.
bool EntreeVoix::Entendre(QString *erreur, const QString &dossier, bool alterations)
{
    ChargementVoix chargement = ChargerPrises(dossier, alterations);
    if (!chargement.cause.isEmpty()) {
        if (erreur)
            *erreur = chargement.cause;
        return false;
    }
    QString raison;
    if (!chargement.gabarits.Complets(&raison)) {
        if (!chargement.erreurs.isEmpty())
            raison += QLatin1Char('\n') + chargement.erreurs.join(QLatin1Char('\n'));
        if (erreur)
            *erreur = raison;
        return false;
    }
    return Entendre(std::move(chargement.gabarits), erreur);
}

bool EntreeVoix::Entendre(GabaritsVoix gabarits, QString *erreur)
{
    // The old thread must be joined first: assigning to a std::thread still joinable ends the
    // program. Unlike in the overload above, a running hearing is closed even if the takes then
    // prove incomplete.
    Fermer();
    if (!gabarits.Complets(erreur))
        return false;
    // A new Ecoute does not make names wait for accidentals until NouvelAffichage asks for it.
    m_ecoute = std::make_unique<Ecoute>(std::move(gabarits), m_reglages);
    m_ecoute->reconnaisseur.setPorteClic(m_porte);
    m_ecoute->reconnaisseur.setAdaptation(m_adaptation);
    Ecoute *ecoute = m_ecoute.get();
    ecoute->alterations.setSortie([this](const DecisionVoix &d) { Publier(d); });
    ecoute->reconnaisseur.setSortie(
            [ecoute](const DecisionVoix &d) { ecoute->alterations.Entendre(d); });
    m_anneau->blocs.Vider();
    m_anneau->confirmations.Vider();
    m_perdus = 0;
    m_arret = false;
    ++m_generation;
    m_travailleur = std::thread([this, ecoute = m_ecoute.get()] { Ecouter(ecoute); });
    m_ouverte = true;
    return true;
}

void EntreeVoix::Fermer()
{
    m_capture.Arreter();
    Arreter();
}

// Does nothing without a running thread, so it may be called twice. A name still waiting for its
// accidental is dropped, not given.
void EntreeVoix::Arreter()
{
    if (!m_travailleur.joinable())
        return;
    // Refusing new blocks first lets the thread's reading loop, which does not look at `m_arret`,
    // run dry so that the join can end.
    m_ouverte = false;
    {
        std::lock_guard<std::mutex> verrou(m_anneau->verrou);
        m_arret = true;
    }
    m_anneau->reveil.notify_one();
    m_travailleur.join();
    m_ecoute.reset();
    ++m_generation;
}

void EntreeVoix::NouvelAffichage(bool alterations)
{
    if (!m_ecoute)
        return;
    std::optional<DecisionVoix> tenu;
    {
        // Let go before anything is delivered: a slot that called NomEnAttente would otherwise
        // block on this same mutex.
        std::lock_guard<std::mutex> verrou(m_ecoute->verrou);
        tenu = m_ecoute->alterations.Retirer();
        m_ecoute->alterations.setAttendre(alterations);
    }
    // The name waiting was said for the display going away: it answers that one, after the
    // words heard before it.
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    if (tenu)
        Delivrer(*tenu);
}

bool EntreeVoix::NomEnAttente() const
{
    if (!m_ecoute)
        return false;
    std::lock_guard<std::mutex> verrou(m_ecoute->verrou);
    return m_ecoute->alterations.EnAttente();
}

void EntreeVoix::Confirmer(const Reponse &reponse)
{
    if (!m_adaptation || !m_ouverte.load(std::memory_order_acquire)
        || reponse.entree != EntreeReponse::voix || reponse.genre != Reponse::Genre::nom) {
        return;
    }
    // The instant is the start of the word, as ReponseDeLaVoix set it: it tells the recogniser
    // which word was right.
    m_anneau->confirmations.Pousser({int(reponse.valeur), reponse.instant});
    m_anneau->reveil.notify_one();
}

void EntreeVoix::Alimenter(const float *echantillons, int nb, int frequence, Instant instant)
{
    if (!m_ouverte.load(std::memory_order_acquire) || !echantillons || nb <= 0 || frequence < 4000
        || frequence > 384000) {
        return;
    }
    Anneau &a = *m_anneau;
    for (int fait = 0; fait < nb; fait += EchantillonsParBloc) {
        Anneau::Bloc *bloc = a.blocs.AEcrire();
        if (!bloc) {
            // The queue is full: this piece is lost and counted, and the next ones are still
            // tried, as the reader may have freed a slot.
            m_perdus.fetch_add(1, std::memory_order_relaxed);
            continue;
        }
        bloc->nb = std::min(EchantillonsParBloc, nb - fait);
        std::copy_n(echantillons + fait, bloc->nb, bloc->echantillons.begin());
        bloc->frequence = frequence;
        // Each piece gets its own time: at 48 000 Hz the second starts 1 024 × 1 000 000 000 / 48
        // 000 ns, or 21.3 ms, after the first. That product needs 64 bits.
        bloc->instant
                = instant + std::chrono::nanoseconds(qint64(fait) * 1'000'000'000 / frequence);
        a.blocs.Publier();
    }
    a.reveil.notify_one();
}

void EntreeVoix::Ecouter(Ecoute *ecoute)
{
    Anneau &a = *m_anneau;
    while (true) {
        {
            std::unique_lock<std::mutex> verrou(a.verrou);
            // The capture notifies without the lock: a wake-up may be missed, never for long.
            a.reveil.wait_for(verrou, std::chrono::milliseconds(20), [&] {
                return m_arret.load() || a.blocs.ALire();
            });
            if (m_arret)
                return;
        }
        // A confirmation does not end the wait above by itself: it is taken up with the next
        // block, or once the 20 ms have run out.
        while (const auto confirmation = a.confirmations.Retirer())
            ecoute->reconnaisseur.Affiner(confirmation->nom, confirmation->debut);
        while (const Anneau::Bloc *suivant = a.blocs.ALire()) {
            const Anneau::Bloc &bloc = *suivant;
            // Taken afresh for each block, so that the window's thread can get in between two of
            // them.
            std::lock_guard<std::mutex> verrouAlterations(ecoute->verrou);
            if (bloc.frequence == Voix::Frequence) {
                ecoute->reconnaisseur.Ecrire(bloc.echantillons.data(), bloc.nb, bloc.instant);
            } else {
                // The converter carries its filter's state from block to block, so it is replaced
                // only when the rate changes. If src_new fails, blocks at that rate are skipped.
                if (bloc.frequence != ecoute->frequence) {
                    if (ecoute->convertisseur)
                        src_delete(ecoute->convertisseur);
                    int erreur = 0;
                    ecoute->convertisseur = src_new(SRC_SINC_FASTEST, 1, &erreur);
                    ecoute->frequence = bloc.frequence;
                }
                SRC_DATA donnees{};
                donnees.data_in = bloc.echantillons.data();
                donnees.input_frames = bloc.nb;
                donnees.data_out = ecoute->sortie.data();
                donnees.output_frames = long(ecoute->sortie.size());
                donnees.src_ratio = double(Voix::Frequence) / bloc.frequence;
                if (ecoute->convertisseur && src_process(ecoute->convertisseur, &donnees) == 0
                    && donnees.output_frames_gen > 0) {
                    ecoute->reconnaisseur.Ecrire(
                            ecoute->sortie.data(), int(donnees.output_frames_gen), bloc.instant);
                }
            }
            // `bloc` is the queue's own slot, which the capture may overwrite from here on:
            // nothing below may read it.
            a.blocs.Liberer();
            // The wait for an accidental is measured in the stream's time, so it moves on here,
            // once a block.
            ecoute->alterations.Avancer(ecoute->reconnaisseur.Entendu(),
                                        ecoute->reconnaisseur.MotCommence());
        }
    }
}

// Empty for an unsure word, which Delivrer then reports as `incertain`. The answer is dated from
// the word's start, not from when it was settled.
std::optional<Reponse> ReponseDeLaVoix(const DecisionVoix &decision)
{
    if (!decision.sur)
        return std::nullopt;
    Reponse r;
    r.genre = Reponse::Genre::nom;
    r.valeur = qint16(decision.nom);
    r.alteration = qint8(decision.alteration);
    r.entree = EntreeReponse::voix;
    r.instant = decision.debut;
    return r;
}

// Entendre raises the generation before starting the thread, and Arreter only after joining it, so
// the number read here is the running hearing's own. A decision posted under 5 is ignored once
// closing has made it 6.
void EntreeVoix::Publier(const DecisionVoix &decision)
{
    // On the hearing thread: the answer reaches the window's thread through its event queue,
    // unless the input was closed or opened again meanwhile.
    const int generation = m_generation;
    const QPointer<EntreeVoix> moi(this);
    QMetaObject::invokeMethod(
            this,
            [moi, generation, decision] {
                if (moi && moi->m_generation == generation)
                    moi->Delivrer(decision);
            },
            Qt::QueuedConnection);
}

void EntreeVoix::Delivrer(const DecisionVoix &decision)
{
    // NouvelAffichage calls this directly, without the generation check, and the events it has
    // just sent may have closed the input.
    if (!Ouverte())
        return;
    if (const std::optional<Reponse> r = ReponseDeLaVoix(decision))
        emit reponse(*r);
    else
        emit incertain(decision.debut);
}

// The module "ecoute": names said aloud, heard from the same inputs as the microphone.
extern "C" Entree *portelecteur_entree_voix()
{
    // Stops the build if this signature drifts from the declared factory type.
    static_assert(std::is_same_v<decltype(portelecteur_entree_voix), FabriqueEntree>);
    return new EntreeVoix;
}

extern "C" void portelecteur_appareils_voix(Appareils *appareils)
{
    static_assert(std::is_same_v<decltype(portelecteur_appareils_voix), ListeAppareils>);
    for (const EntreeAudio &entree : EntreesAudio(&appareils->message))
        appareils->liste.append({entree.nom, entree.description, entree.parDefaut});
}
