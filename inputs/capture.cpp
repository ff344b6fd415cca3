#include "inputs/capture.h"

#include "inputs/datationflux.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSource>
#include <QIODevice>
#include <QMediaDevices>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <vector>

namespace {

// Samples the capture can take in one read: far more than the server hands over at once.
constexpr int SecondesDeTampon = 1;
// How often the meter hears of the level.
constexpr auto PeriodeDuNiveau = std::chrono::milliseconds(50);

QString TexteDErreur(QAudio::Error erreur)
{
    switch (erreur) {
    case QAudio::OpenError:
        return QStringLiteral("l’entrée ne peut pas être ouverte");
    case QAudio::IOError:
        return QStringLiteral("le son ne peut plus être lu");
    case QAudio::FatalError:
        return QStringLiteral("le serveur de son ne répond plus");
    case QAudio::UnderrunError:
    case QAudio::NoError:
        break;
    }
    return QStringLiteral("erreur inconnue");
}

float Decibels(float crete)
{
    return crete > 1e-6f ? 20.f * std::log10(crete) : -120.f;
}

} // namespace

QList<EntreeAudio> EntreesAudio()
{
    QList<EntreeAudio> entrees;
    const QByteArray parDefaut = QMediaDevices::defaultAudioInput().id();
    for (const QAudioDevice &appareil : QMediaDevices::audioInputs()) {
        EntreeAudio entree;
        entree.nom = QString::fromUtf8(appareil.id());
        entree.description = appareil.description();
        entree.parDefaut = appareil.id() == parDefaut;
        if (entree.parDefaut)
            entrees.prepend(entree);
        else
            entrees.append(entree);
    }
    return entrees;
}

// The part of the capture that lives on its thread: the audio source and the reading.
class CaptureAudio::Travail : public QObject
{
public:
    Travail(CaptureAudio *capture, Consommateur consommateur)
        : m_capture(capture)
        , m_consommateur(std::move(consommateur))
    {}

    bool
    Ouvrir(const QAudioDevice &appareil, const QAudioFormat &format, int dureeBloc, QString *erreur)
    {
        m_format = format;
        const int frequence = format.sampleRate();
        m_datation.emplace(frequence);
        m_echantillons.assign(size_t(frequence * SecondesDeTampon), 0.f);
        m_brut.resize(m_echantillons.size() * size_t(format.bytesPerFrame()));
        m_source = new QAudioSource(appareil, format, this);
        m_source->setBufferSize(qsizetype(format.bytesForDuration(qint64(dureeBloc) * 1000)));
        connect(m_source, &QAudioSource::stateChanged, this, [this](QAudio::State etat) {
            if (etat == QAudio::StoppedState && m_source->error() != QAudio::NoError
                && m_source->error() != QAudio::UnderrunError && !m_fermeture) {
                emit m_capture->erreur(QStringLiteral("La capture du son s’est arrêtée\u00a0: %1.")
                                               .arg(TexteDErreur(m_source->error())));
            }
        });
        m_io = m_source->start();
        if (!m_io || m_source->error() != QAudio::NoError) {
            *erreur = QStringLiteral(
                              "L’entrée audio «\u00a0%1\u00a0» ne peut pas être ouverte\u00a0: %2.")
                              .arg(appareil.description(), TexteDErreur(m_source->error()));
            Fermer();
            return false;
        }
        connect(m_io, &QIODevice::readyRead, this, &Travail::Lire);
        return true;
    }

    void Fermer()
    {
        m_fermeture = true;
        if (m_source) {
            m_source->stop();
            delete m_source;
        }
        m_source = nullptr;
        m_io = nullptr;
    }

private:
    void Lire()
    {
        if (!m_io)
            return;
        const int taille = m_format.bytesPerFrame();
        for (;;) {
            const qint64 octets = m_io->read(m_brut.data(), qint64(m_brut.size()));
            if (octets <= 0)
                break;
            const qsizetype nb = qsizetype(octets / taille);
            Convertir(nb);
            Livrer(nb);
        }
    }

    void Convertir(qsizetype nb)
    {
        if (m_format.sampleFormat() == QAudioFormat::Float) {
            std::memcpy(m_echantillons.data(), m_brut.data(), size_t(nb) * sizeof(float));
            return;
        }
        const auto *entiers = reinterpret_cast<const qint16 *>(m_brut.data());
        for (qsizetype i = 0; i < nb; ++i)
            m_echantillons[size_t(i)] = float(entiers[i]) / 32768.f;
    }

    void Livrer(qsizetype nb)
    {
        const int frequence = m_format.sampleRate();
        const Instant maintenant = Horloge::now();
        // The server's count is read right after the clock: both must tell of one moment.
        const Instant debut = m_datation->Dater(
                nb, maintenant, std::chrono::microseconds(m_source->processedUSecs()));

        float crete = 0.f;
        for (qsizetype i = 0; i < nb; ++i)
            crete = std::max(crete, std::abs(m_echantillons[size_t(i)]));
        const float niveau = Decibels(crete);
        m_capture->m_niveau.store(niveau, std::memory_order_relaxed);

        BlocAudio bloc;
        bloc.echantillons = m_echantillons.data();
        bloc.nb = nb;
        bloc.frequence = frequence;
        bloc.debut = debut;
        bloc.niveau = niveau;
        if (m_consommateur)
            m_consommateur(bloc);

        m_creteNiveau = std::max(m_creteNiveau, crete);
        if (maintenant - m_dernierNiveau >= PeriodeDuNiveau) {
            emit m_capture->niveau(Decibels(m_creteNiveau));
            m_creteNiveau = 0.f;
            m_dernierNiveau = maintenant;
        }
    }

    CaptureAudio *m_capture = nullptr;
    Consommateur m_consommateur;
    QAudioFormat m_format;
    QAudioSource *m_source = nullptr; // a child
    QIODevice *m_io = nullptr;        // the source's
    std::vector<float> m_echantillons;
    QByteArray m_brut;
    std::optional<DatationFlux> m_datation; // from the opening, at the stream's rate
    float m_creteNiveau = 0.f;
    Instant m_dernierNiveau{};
    bool m_fermeture = false;
};

CaptureAudio::CaptureAudio(QObject *parent)
    : QObject(parent)
{}

CaptureAudio::~CaptureAudio()
{
    Arreter();
}

void CaptureAudio::setConsommateur(Consommateur consommateur)
{
    if (!m_active)
        m_consommateur = std::move(consommateur);
}

bool CaptureAudio::Demarrer(const Options &options, QString *erreur)
{
    Arreter();
    QString message;

    QAudioDevice appareil;
    if (options.source.isEmpty()) {
        appareil = QMediaDevices::defaultAudioInput();
    } else {
        for (const QAudioDevice &candidat : QMediaDevices::audioInputs()) {
            if (candidat.id() == options.source.toUtf8())
                appareil = candidat;
        }
    }
    if (appareil.isNull()) {
        message = options.source.isEmpty()
                          ? QStringLiteral("Aucune entrée audio n’est disponible.")
                          : QStringLiteral("L’entrée audio «\u00a0%1\u00a0» est introuvable.")
                                    .arg(options.source);
        if (erreur)
            *erreur = message;
        return false;
    }

    QAudioFormat format;
    int frequence
            = options.frequence > 0 ? options.frequence : appareil.preferredFormat().sampleRate();
    format.setSampleRate(frequence > 0 ? frequence : 48000);
    format.setChannelCount(1);
    format.setSampleFormat(QAudioFormat::Float);
    if (!appareil.isFormatSupported(format))
        format.setSampleFormat(QAudioFormat::Int16);
    if (!appareil.isFormatSupported(format)) {
        if (erreur) {
            *erreur = QStringLiteral(
                              "L’entrée audio «\u00a0%1\u00a0» ne sait pas enregistrer à %2 Hz.")
                              .arg(appareil.description())
                              .arg(format.sampleRate());
        }
        return false;
    }

    m_fil = std::make_unique<QThread>();
    m_fil->setObjectName(QStringLiteral("capture audio"));
    // Owned by its thread: deleted there when the thread finishes.
    m_travail = new Travail(this, m_consommateur);
    m_travail->moveToThread(m_fil.get());
    connect(m_fil.get(), &QThread::finished, m_travail, &QObject::deleteLater);
    m_fil->start();

    bool ouverte = false;
    const int dureeBloc = std::clamp(options.dureeBloc, 2, 200);
    QMetaObject::invokeMethod(
            m_travail,
            [&] { ouverte = m_travail->Ouvrir(appareil, format, dureeBloc, &message); },
            Qt::BlockingQueuedConnection);
    if (!ouverte) {
        Arreter();
        if (erreur)
            *erreur = message;
        return false;
    }
    m_active = true;
    m_frequence = format.sampleRate();
    m_source = QString::fromUtf8(appareil.id());
    return true;
}

void CaptureAudio::Arreter()
{
    if (!m_fil)
        return;
    QMetaObject::invokeMethod(
            m_travail, [this] { m_travail->Fermer(); }, Qt::BlockingQueuedConnection);
    m_fil->quit();
    m_fil->wait();
    m_travail = nullptr; // deleted on its thread as it finished
    m_fil.reset();
    m_active = false;
    m_niveau.store(-120.f, std::memory_order_relaxed);
}
