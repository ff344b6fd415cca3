#include "sound/sortieclics.h"

#include "sound/mixeurclics.h"
#include "sound/sonclic.h"

#include <QAudioDevice>
#include <QAudioSink>
#include <QIODevice>
#include <QMediaDevices>
#include <QTimer>

#include <cstring>
#include <type_traits>

namespace {

// The stream's buffer, as asked of the server (which keeps about half of it on the stream's
// side). It must outlast the feeding thread's longest wait for a core, or a gap would delay
// every later click. Its length costs nothing: the server starts playing as soon as the first
// data come, the displays follow what is heard, and stopping drops what is buffered.
constexpr int LatenceFluxMs = 1000;
// How often the stream's thread reads the output's progress, and how long it may stand still
// before the output counts as failed.
constexpr int ReleveMs = 10;
constexpr auto SansProgresMax = std::chrono::seconds(3);

// The stream's format: the sound's own rate and channels when the device takes them, so that
// nothing needs converting; floats when it takes them, for mixing without steps.
QAudioFormat FormatDuFlux(const QAudioDevice &sortie, const SonClic &son)
{
    QAudioFormat format;
    format.setSampleRate(son.taux);
    format.setChannelCount(std::clamp(son.canaux, 1, 2));
    format.setSampleFormat(QAudioFormat::Float);
    if (sortie.isFormatSupported(format))
        return format;
    format.setSampleFormat(QAudioFormat::Int16);
    if (sortie.isFormatSupported(format))
        return format;
    const QAudioFormat prefere = sortie.preferredFormat();
    format.setSampleRate(prefere.sampleRate());
    if (sortie.isFormatSupported(format))
        return format;
    format.setChannelCount(prefere.channelCount());
    return sortie.isFormatSupported(format) ? format : prefere;
}

// The stream as the output pulls it: endless, each read mixed on the spot.
class FluxClics : public QIODevice
{
public:
    explicit FluxClics(MixeurClics mixeur)
        : m_mixeur(std::move(mixeur))
    {}

    bool isSequential() const override { return true; }

protected:
    qint64 readData(char *donnees, qint64 taille) override
    {
        return m_mixeur.Produire(donnees, taille);
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    MixeurClics m_mixeur;
};

} // namespace

// The owner of the stream, on its own thread: the output, the stream and the reading of the
// output's progress are all made, used and destroyed there.
class ProducteurClics : public QObject
{
    Q_OBJECT

public:
    ProducteurClics(EcouteAtomique &ecoute, std::atomic<int> &interruptions)
        : m_ecoute(ecoute)
        , m_interruptions(interruptions)
    {}

    bool Ouvrir(const QAudioDevice &sortie,
                const QAudioFormat &format,
                MixeurClics mixeur,
                EcouteAtomique::Etat etat)
    {
        m_flux = std::make_unique<FluxClics>(std::move(mixeur));
        // Unbuffered: each read of the output goes straight to the mixer, nothing is copied.
        m_flux->open(QIODevice::ReadOnly | QIODevice::Unbuffered);
        m_sortie = std::make_unique<QAudioSink>(sortie, format);
        m_sortie->setBufferSize(format.bytesForDuration(qint64(LatenceFluxMs) * 1000));
        m_etat = etat;
        m_etat.repere = {Horloge::now(), TempsFlux(0)};
        // Qt's output goes idle when the server found nothing to play.
        connect(m_sortie.get(), &QAudioSink::stateChanged, this, [this](QAudio::State etat) {
            if (etat == QAudio::IdleState)
                m_interruptions.fetch_add(1, std::memory_order_relaxed);
        });
        m_sortie->start(m_flux.get());
        if (m_sortie->state() == QAudio::StoppedState || m_sortie->error() != QAudio::NoError) {
            Fermer();
            return false;
        }
        // Until the output tells its progress, stream time 0 is heard now: the server starts
        // playing as soon as the first data come, and they come at once.
        m_ecoute.Ecrire(m_etat);
        m_dernierEntendu = 0;
        m_dernierProgres = Horloge::now();
        m_releve = std::make_unique<QTimer>();
        m_releve->setTimerType(Qt::PreciseTimer);
        connect(m_releve.get(), &QTimer::timeout, this, &ProducteurClics::Relever);
        m_releve->start(ReleveMs);
        return true;
    }

    void Fermer()
    {
        m_releve.reset();
        if (m_sortie)
            m_sortie->stop();
        m_sortie.reset();
        m_flux.reset();
    }

signals:
    void panne();

private:
    void Relever()
    {
        const qint64 entendu = m_sortie->processedUSecs();
        const Instant maintenant = Horloge::now();
        if (entendu > m_dernierEntendu) {
            m_dernierEntendu = entendu;
            m_dernierProgres = maintenant;
        }
        if (EnPanne(maintenant)) {
            // The last reading stays, so that the displays go on at the clock's pace; no click
            // sounds any more.
            m_releve->stop();
            m_sortie->stop();
            m_etat.actif = false;
            m_ecoute.Ecrire(m_etat);
            emit panne();
            return;
        }
        if (entendu <= 0)
            return;
        m_etat.repere = {maintenant, std::chrono::microseconds(entendu)};
        m_ecoute.Ecrire(m_etat);
    }

    bool EnPanne(Instant maintenant) const
    {
        const QAudio::Error erreur = m_sortie->error();
        if (m_sortie->state() == QAudio::StoppedState || erreur == QAudio::FatalError
            || erreur == QAudio::IOError || erreur == QAudio::OpenError) {
            return true;
        }
        // A stream that the server dropped stays active for Qt, which tells of it only by
        // reporting no room at all for data; a server that no longer plays it shows no
        // progress (a null sink may wait more than a second before its first block).
        return m_sortie->bytesFree() < 0 || maintenant - m_dernierProgres > SansProgresMax;
    }

    EcouteAtomique &m_ecoute;
    std::atomic<int> &m_interruptions;
    EcouteAtomique::Etat m_etat;
    std::unique_ptr<FluxClics> m_flux;
    std::unique_ptr<QAudioSink> m_sortie;
    std::unique_ptr<QTimer> m_releve;
    qint64 m_dernierEntendu = 0;
    Instant m_dernierProgres{};
};

SortieClics::SortieClics(QObject *parent)
    : MetronomeIntegre(parent)
{
    m_fil.setObjectName(QStringLiteral("metronome"));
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
        const QAudioDevice sortie = QMediaDevices::defaultAudioOutput();
        if (sortie.isNull()) {
            texte = MessageSansSortie();
            return Demarrage::sansSortie;
        }
        const std::optional<SonClic> son = LireSonClic(fichierSon, &texte);
        if (!son) {
            texte += QStringLiteral(" L'exercice continue sans métronome.");
            return Demarrage::sonIllisible;
        }
        const QAudioFormat format = FormatDuFlux(sortie, *son);
        SonClic clic = AdapterSonClic(*son, format.sampleRate(), format.channelCount());
        const GainsClic gains = GainsDeLAccent(Crete(clic), accent);
        const CalendrierClics calendrier(cadence, format.sampleRate());
        const EcouteAtomique::Etat etat{
                true, calendrier.cadence(), calendrier.taux(), clic.Trames(), {}};
        MixeurClics mixeur(calendrier, std::move(clic), gains, format.sampleFormat());

        m_interruptions = 0;
        m_producteur = std::make_unique<ProducteurClics>(m_ecoute, m_interruptions);
        m_producteur->moveToThread(&m_fil);
        // Queued to this thread; once per run, as the producer stops reading after a failure.
        connect(m_producteur.get(), &ProducteurClics::panne, this, [this] {
            emit panne(MessagePanne());
        });
        m_fil.start(QThread::TimeCriticalPriority);
        bool ouvert = false;
        QMetaObject::invokeMethod(
                m_producteur.get(),
                [&] { ouvert = m_producteur->Ouvrir(sortie, format, std::move(mixeur), etat); },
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
