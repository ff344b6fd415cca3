#include "inputs/midientree.h"

#include "commun/filesansverrou.h"
#include "inputs/midianalyseur.h"

#include <QFileInfo>
#include <QLoggingCategory>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>

#include <jack/jack.h>
#include <jack/midiport.h>
#include <rtmidi/RtMidi.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <mutex>
#include <type_traits>
#include <utility>

namespace {

Q_LOGGING_CATEGORY(lcMidi, "portelecteur.midi", QtWarningMsg)

constexpr char NomDuClient[] = "Portelecteur";
constexpr char NomDuPort[] = "clavier";
constexpr char SequenceurAlsa[] = "/dev/snd/seq";

// Far more than the main thread lets pile up, even when it is busy for a second.
constexpr std::size_t CapaciteFile = 1024;

// A key pressed, as the MIDI thread hands it over.
struct NoteRecue
{
    quint8 midi = 0;
    Instant instant{};
};

// libjack writes to the terminal each time it finds no server, that is at each look for a
// keyboard on a computer without JACK. Its words go to the debug log instead.
void TairJack()
{
    static std::once_flag fait;
    std::call_once(fait, [] {
        jack_set_error_function([](const char *texte) { qCDebug(lcMidi, "JACK : %s", texte); });
        jack_set_info_function([](const char *texte) { qCDebug(lcMidi, "JACK : %s", texte); });
    });
}

// RtMidi reports here what it would otherwise write to the terminal, such as "JACK server not
// running?"; any report means that the system did not do what was asked. Its input thread may
// report too.
struct Incidents
{
    std::atomic<bool> survenu = false;
};

void NoterIncident(RtMidiError::Type type, const std::string &texte, void *donnees)
{
    qCDebug(lcMidi, "RtMidi (%d) : %s", int(type), texte.c_str());
    static_cast<Incidents *>(donnees)->survenu.store(true);
}

RtMidi::Api ApiDe(SystemeMidi systeme)
{
    return systeme == SystemeMidi::alsa ? RtMidi::LINUX_ALSA : RtMidi::UNIX_JACK;
}

} // namespace

struct ReceptionMidi
{
    AnalyseurMidi analyseur; // the MIDI thread's alone while a port is open
    FileSansVerrou<NoteRecue, CapaciteFile> file;
    std::atomic<quint64> perdues = 0;
    int reveil = -1; // an eventfd: the MIDI thread writes to it, the main loop watches it
};

// One MIDI system opened: a client of ALSA's sequencer or of a JACK server, and the output
// ports of others that it found. RtMidi lists the ports of both and reads ALSA's; JACK's
// keyboard is read by a client of our own, as RtMidi's JACK input unregisters its port while
// JACK's thread may still be reading it (a crash when a run ends).
struct ClientMidi
{
    ~ClientMidi()
    {
        // Deactivated first: JACK's thread has stopped before the port goes.
        if (jack) {
            jack_deactivate(jack);
            jack_client_close(jack);
        }
    }

    SystemeMidi systeme = SystemeMidi::alsa;
    Incidents incidents; // declared before `entree`, which reports to it until it goes
    std::unique_ptr<RtMidiIn> entree;
    QStringList noms;
    // On JACK, once connected: our client, which reads the keyboard, hears of the server's end
    // and finds the keyboard's port.
    jack_client_t *jack = nullptr;
    jack_port_t *portJack = nullptr;
    ReceptionMidi *reception = nullptr;
    std::atomic<bool> serveurArrete = false;
};

namespace {

// Whether a JACK server answers. RtMidi's JACK client connects as soon as it is built, before
// it can be told where to report, and would write its failure to the terminal.
bool ServeurJackPresent()
{
    TairJack();
    jack_status_t etat{};
    jack_client_t *client = jack_client_open(NomDuClient, JackNoStartServer, &etat);
    if (!client)
        return false;
    jack_client_close(client);
    return true;
}

// Null when the system is not there: no sequencer device, no JACK server.
std::unique_ptr<ClientMidi> OuvrirClient(SystemeMidi systeme)
{
    // Without the device RtMidi's ALSA client would write its failure to the terminal too.
    if (systeme == SystemeMidi::alsa && !QFileInfo::exists(QLatin1String(SequenceurAlsa)))
        return nullptr;
    if (systeme == SystemeMidi::jack && !ServeurJackPresent())
        return nullptr;
    auto client = std::make_unique<ClientMidi>();
    client->systeme = systeme;
    try {
        client->entree = std::make_unique<RtMidiIn>(ApiDe(systeme), NomDuClient);
        client->entree->setErrorCallback(&NoterIncident, &client->incidents);
        // A report here: the JACK server went away since it answered.
        const unsigned int nombre = client->entree->getPortCount();
        if (client->incidents.survenu)
            return nullptr;
        for (unsigned int i = 0; i < nombre; ++i)
            client->noms << QString::fromStdString(client->entree->getPortName(i));
    } catch (const RtMidiError &erreur) {
        qCDebug(lcMidi, "RtMidi : %s", erreur.what());
        return nullptr;
    }
    return client;
}

std::array<std::unique_ptr<ClientMidi>, 2> OuvrirClients()
{
    return {OuvrirClient(SystemeMidi::alsa), OuvrirClient(SystemeMidi::jack)};
}

// On the MIDI thread, for each message: no lock, no allocation, no widget. True when a note
// was handed over.
bool Remettre(ReceptionMidi &reception, const unsigned char *octets, size_t taille, Instant arrivee)
{
    bool remise = false;
    reception.analyseur.LirePaquet(octets, taille, [&](const NoteMidi &note) {
        if (reception.file.Pousser(NoteRecue{note.note, arrivee}))
            remise = true;
        else
            reception.perdues.fetch_add(1, std::memory_order_relaxed);
    });
    return remise;
}

void Reveiller(const ReceptionMidi &reception)
{
    const quint64 un = 1;
    [[maybe_unused]] const ssize_t ecrit = write(reception.reveil, &un, sizeof un);
}

// RtMidi's thread (ALSA).
void Recevoir(double, std::vector<unsigned char> *message, void *donnees)
{
    const Instant arrivee = Horloge::now();
    if (!message)
        return;
    auto *reception = static_cast<ReceptionMidi *>(donnees);
    if (Remettre(*reception, message->data(), message->size(), arrivee))
        Reveiller(*reception);
}

// JACK's process thread, once a cycle.
int RecevoirJack(jack_nframes_t trames, void *donnees)
{
    const Instant arrivee = Horloge::now();
    auto *client = static_cast<ClientMidi *>(donnees);
    void *tampon = jack_port_get_buffer(client->portJack, trames);
    const jack_nframes_t nombre = jack_midi_get_event_count(tampon);
    bool remise = false;
    for (jack_nframes_t i = 0; i < nombre; ++i) {
        jack_midi_event_t evenement{};
        if (jack_midi_event_get(&evenement, tampon, i) == 0)
            remise = Remettre(*client->reception, evenement.buffer, evenement.size, arrivee)
                     || remise;
    }
    if (remise)
        Reveiller(*client->reception);
    return 0;
}

// Our JACK client, its input port connected to `source`. False when the server refused any
// step; `client` then holds what was made, and its destructor undoes it.
bool BrancherJack(ClientMidi &client, const QString &source)
{
    jack_status_t etat{};
    client.jack = jack_client_open(NomDuClient, JackNoStartServer, &etat);
    if (!client.jack) {
        qCDebug(lcMidi, "JACK : pas de client (état %#x)", unsigned(etat));
        return false;
    }
    jack_on_info_shutdown(
            client.jack,
            [](jack_status_t, const char *, void *arrete) {
                static_cast<std::atomic<bool> *>(arrete)->store(true);
            },
            &client.serveurArrete);
    client.portJack = jack_port_register(
            client.jack, NomDuPort, JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
    if (!client.portJack || jack_set_process_callback(client.jack, &RecevoirJack, &client) != 0
        || jack_activate(client.jack) != 0) {
        qCDebug(lcMidi, "JACK : le port d'entrée n'a pas pu être activé");
        return false;
    }
    const int lien = jack_connect(
            client.jack, source.toUtf8().constData(), jack_port_name(client.portJack));
    if (lien != 0 && lien != EEXIST) {
        qCDebug(lcMidi, "JACK : « %s » n'a pas pu être relié (%d)", qPrintable(source), lien);
        return false;
    }
    return true;
}

} // namespace

EntreesMidi ListerEntreesMidi()
{
    EntreesMidi entrees;
    for (const std::unique_ptr<ClientMidi> &client : OuvrirClients()) {
        if (!client)
            continue;
        entrees.systemePresent = true;
        for (const QString &nom : client->noms)
            entrees.ports.append(PortMidi{nom, client->systeme});
    }
    entrees.message = MessageDesEntrees(entrees.systemePresent, entrees.ports.size());
    return entrees;
}

EntreeMidi::EntreeMidi(QObject *parent)
    : Entree(parent)
    , m_reception(std::make_unique<ReceptionMidi>())
{
    m_reception->reveil = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (m_reception->reveil < 0) {
        qCWarning(lcMidi, "pas d’eventfd : le clavier MIDI ne répondra pas");
        return;
    }
    m_reveil = new QSocketNotifier(m_reception->reveil, QSocketNotifier::Read, this);
    connect(m_reveil, &QSocketNotifier::activated, this, &EntreeMidi::Relever);
    m_surveillance = new QTimer(this);
    connect(m_surveillance, &QTimer::timeout, this, &EntreeMidi::Surveiller);
}

EntreeMidi::~EntreeMidi()
{
    Lacher(); // RtMidi's thread stops here: nothing writes to the eventfd any more
    delete m_reveil;
    if (m_reception->reveil >= 0)
        close(m_reception->reveil);
}

bool EntreeMidi::Connecter(const QString &nom)
{
    m_choisi = true;
    m_nomVoulu = nom;
    return Verifier();
}

void EntreeMidi::Deconnecter()
{
    m_choisi = false;
    Lacher();
}

bool EntreeMidi::Verifier()
{
    // The old connection goes first: there is never more than one thread writing to the queue.
    Lacher();
    if (!m_choisi || m_reception->reveil < 0)
        return false;

    std::array<std::unique_ptr<ClientMidi>, 2> clients = OuvrirClients();
    QList<PortMidi> ports;
    QList<std::pair<std::size_t, unsigned int>> numeros; // each port's client and number there
    for (std::size_t c = 0; c < clients.size(); ++c) {
        if (!clients[c])
            continue;
        for (qsizetype i = 0; i < clients[c]->noms.size(); ++i) {
            ports.append(PortMidi{clients[c]->noms[i], clients[c]->systeme});
            numeros.append({c, unsigned(i)});
        }
    }
    const qsizetype choix = ChoisirPort(ports, m_nomVoulu);
    if (choix < 0)
        return false;

    const auto [indiceClient, numero] = numeros[choix];
    std::unique_ptr<ClientMidi> &client = clients[indiceClient];
    m_reception->analyseur = AnalyseurMidi();
    if (client->systeme == SystemeMidi::jack) {
        client->reception = m_reception.get();
        if (!BrancherJack(*client, ports[choix].nom))
            return false;
        // RtMidi's client only listed the ports. It goes once ours is there: a client opened
        // while another closes may be refused by a busy server.
        client->entree.reset();
    } else {
        try {
            // The analyser drops what is no note; RtMidi's own filter would let through the
            // end of a long system-exclusive message as if it were notes.
            client->entree->ignoreTypes(false, false, false);
            client->entree->setCallback(&Recevoir, m_reception.get());
            client->entree->openPort(numero, NomDuPort);
        } catch (const RtMidiError &erreur) {
            qCDebug(lcMidi, "RtMidi : %s", erreur.what());
            return false;
        }
        if (client->incidents.survenu || !client->entree->isPortOpen())
            return false;
    }
    m_client = std::move(client);
    m_port = ports[choix];
    m_surveillance->start(PeriodeDeSurveillanceMs);
    return true;
}

bool EntreeMidi::ClavierPresent() const
{
    const QByteArray nom = m_port.nom.toUtf8();
    if (m_client->systeme == SystemeMidi::jack) {
        // A server that went away is never asked again.
        return !m_client->serveurArrete
               && jack_port_by_name(m_client->jack, nom.constData()) != nullptr;
    }
    if (m_client->incidents.survenu)
        return false;
    try {
        const unsigned int nombre = m_client->entree->getPortCount();
        for (unsigned int i = 0; i < nombre; ++i) {
            if (m_client->entree->getPortName(i) == nom.toStdString())
                return true;
        }
    } catch (const RtMidiError &erreur) {
        qCDebug(lcMidi, "RtMidi : %s", erreur.what());
    }
    return false;
}

void EntreeMidi::Surveiller()
{
    if (!m_client) {
        m_surveillance->stop();
        return;
    }
    if (ClavierPresent())
        return;
    const bool serveur = m_client->systeme == SystemeMidi::jack && m_client->serveurArrete;
    const QString nom = NomSansNumeros(m_port.nom);
    // Let go, but still chosen: the next start of an exercise looks for it again.
    Lacher();
    emit perdue(serveur ? QStringLiteral("Le serveur JACK s'est arrêté : le clavier MIDI « %1 » ne "
                                         "répond plus. Redémarrez JACK, puis relancez l'exercice.")
                                  .arg(nom)
                        : QStringLiteral("Le clavier MIDI « %1 » a été débranché : rebranchez-le, "
                                         "puis relancez l'exercice.")
                                  .arg(nom));
}

bool EntreeMidi::Connectee() const
{
    return m_client != nullptr;
}

QString EntreeMidi::PortConnecte() const
{
    return m_client ? m_port.nom : QString();
}

quint64 EntreeMidi::NotesPerdues() const
{
    return m_reception->perdues.load(std::memory_order_relaxed);
}

bool EntreeMidi::Ouvrir(const Extras &extras, QString *erreur)
{
    // A keyboard plugged out and in again keeps its name but lost its connection: connecting
    // anew takes it back.
    if (Connecter(extras.ClavierMidi))
        return true;
    if (erreur) {
        *erreur = QStringLiteral("Aucun clavier MIDI n'est branché\u00a0: branchez-en un ou "
                                 "choisissez le clavier de l'ordinateur dans Préférences.");
    }
    return false;
}

QString EntreeMidi::Etat() const
{
    return m_choisi && !Connectee() ? QStringLiteral("Aucun clavier MIDI n'est branché.")
                                    : QString();
}

void EntreeMidi::Lacher()
{
    if (m_surveillance)
        m_surveillance->stop();
    m_client.reset();
    m_port = PortMidi();
}

void EntreeMidi::Relever()
{
    quint64 compte = 0;
    [[maybe_unused]] const ssize_t lu = read(m_reception->reveil, &compte, sizeof compte);
    const QPointer<EntreeMidi> moi(this);
    while (const std::optional<NoteRecue> note = m_reception->file.Retirer()) {
        // Every key is an answer. The white keys from MIDI 12 to 127 are the notes Do0 to Sol9
        // (note numbers 0 to 67); MIDI 0 to 11 lie below Do0, the black keys are no note of the
        // staff, and La9 and Si9 (68, 69) have no key: those answers come without a note
        // number and always count as wrong.
        emit reponse(ReponseDeMidi(note->midi, EntreeReponse::midi, note->instant));
        if (!moi)
            return; // a receiver deleted this input
    }
}

// The module "midi": the MIDI keyboard.
extern "C" Entree *portelecteur_entree_midi()
{
    static_assert(std::is_same_v<decltype(portelecteur_entree_midi), FabriqueEntree>);
    return new EntreeMidi;
}

extern "C" void portelecteur_appareils_midi(Appareils *appareils)
{
    static_assert(std::is_same_v<decltype(portelecteur_appareils_midi), ListeAppareils>);
    const EntreesMidi entrees = ListerEntreesMidi();
    for (const PortMidi &port : entrees.ports)
        appareils->liste.append({port.nom, port.nom, false});
    appareils->message = entrees.message;
}
