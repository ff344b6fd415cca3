#include "ui/enrolement.h"
#include "ui/ecoute.h"

#include "ui_enrolement.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QHeaderView>
#include <QPushButton>
#include <QSoundEffect>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <type_traits>

FenetreEnrolement::FenetreEnrolement(QWidget *parent, const QString &dossier)
    : QDialog(parent)
    , m_ui(std::make_unique<Ui::FenetreEnrolement>())
    , m_modele(dossier)
{
    m_ui->setupUi(this);
    QStringList noms;
    for (int nom = 0; nom < Voix::NbNoms; ++nom)
        noms << TexteDuNomVoix(nom);
    m_ui->tablePrises->setVerticalHeaderLabels(noms);
    m_ui->tablePrises->setHorizontalHeaderLabels(
            {QStringLiteral("Prise 1"), QStringLiteral("Prise 2"), QStringLiteral("Prise 3")});
    m_ui->tablePrises->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    for (int nom = 0; nom < Voix::NbNoms; ++nom) {
        for (int prise = 0; prise < Voix::PrisesParNom; ++prise)
            m_ui->tablePrises->setItem(nom, prise, new QTableWidgetItem);
    }
    // The program's own word, whether or not Qt's translations are installed.
    m_ui->boiteBoutons->button(QDialogButtonBox::Close)->setText(QStringLiteral("Fermer"));
    QFont grande = m_ui->consigne->font();
    grande.setPointSizeF(grande.pointSizeF() * 1.5);
    m_ui->consigne->setFont(grande);
    m_ui->explication->setText(
            m_ui->explication->text()
            + QStringLiteral(" Les prises sont gardées dans « %1 » : supprimez-les pour "
                             "tout recommencer.")
                      .arg(QDir::toNativeSeparators(dossier)));

    connect(m_ui->boutonEnregistrer, &QPushButton::clicked, this, &FenetreEnrolement::Enregistrer);
    connect(m_ui->boutonEcouter, &QPushButton::clicked, this, &FenetreEnrolement::Ecouter);
    connect(m_ui->boutonSupprimer, &QPushButton::clicked, this, &FenetreEnrolement::Supprimer);
    connect(m_ui->tablePrises, &QTableWidget::currentCellChanged, this, [this] { Afficher(); });
    connect(this, &QDialog::finished, this, [this] {
        if (m_enregistre) {
            m_enregistre = false;
            emit captureDemandee(false);
        }
    });

    int nom = 0;
    int prise = 1;
    m_modele.Suivante(nom, prise);
    Selectionner(nom, prise);
}

FenetreEnrolement::~FenetreEnrolement() = default;

void FenetreEnrolement::Selectionner(int nom, int prise)
{
    m_ui->tablePrises->setCurrentCell(std::clamp(nom, 0, Voix::NbNoms - 1),
                                      std::clamp(prise, 1, Voix::PrisesParNom) - 1);
    Afficher();
}

int FenetreEnrolement::NomChoisi() const
{
    return std::max(m_ui->tablePrises->currentRow(), 0);
}

int FenetreEnrolement::PriseChoisie() const
{
    return std::max(m_ui->tablePrises->currentColumn(), 0) + 1;
}

QString FenetreEnrolement::Message() const
{
    return m_ui->message->text();
}

void FenetreEnrolement::Afficher()
{
    for (int nom = 0; nom < Voix::NbNoms; ++nom) {
        for (int prise = 1; prise <= Voix::PrisesParNom; ++prise) {
            QTableWidgetItem *item = m_ui->tablePrises->item(nom, prise - 1);
            const ModeleEnrolement::Prise &p = m_modele.PriseDe(nom, prise);
            item->setText(m_modele.TexteDe(nom, prise));
            item->setToolTip(p.message);
            item->setForeground(p.etat == ModeleEnrolement::Etat::inutilisable ? Qt::red
                                                                               : palette().text());
        }
    }
    const int nom = NomChoisi();
    const int prise = PriseChoisie();
    const bool presente = m_modele.PriseDe(nom, prise).etat != ModeleEnrolement::Etat::absente;
    m_ui->consigne->setText(m_enregistre ? ModeleEnrolement::Consigne(m_nom, m_prise)
                                         : ModeleEnrolement::Consigne(nom, prise));
    m_ui->boutonEnregistrer->setText(presente ? QStringLiteral("Refaire")
                                              : QStringLiteral("Enregistrer"));
    m_ui->boutonEnregistrer->setEnabled(!m_enregistre);
    m_ui->boutonEcouter->setEnabled(
            !m_enregistre && m_modele.PriseDe(nom, prise).etat == ModeleEnrolement::Etat::prete);
    m_ui->boutonSupprimer->setEnabled(!m_enregistre && presente);
    m_ui->tablePrises->setEnabled(!m_enregistre);
}

void FenetreEnrolement::Dire(const QString &message, bool erreur)
{
    m_ui->message->setText(message);
    m_ui->message->setStyleSheet(erreur ? QStringLiteral("color: #b00020;") : QString());
}

void FenetreEnrolement::Enregistrer()
{
    if (m_enregistre)
        return;
    m_nom = NomChoisi();
    m_prise = PriseChoisie();
    m_enregistre = true;
    m_enregistreur = EnregistreurPrise{};
    Dire(QStringLiteral("Parlez maintenant…"), false);
    Afficher();
    emit captureDemandee(true);
}

void FenetreEnrolement::Alimenter(const float *echantillons, int nb, int frequence)
{
    if (!m_enregistre)
        return;
    if (!m_enregistreur.EnCours() && !m_enregistreur.Fini())
        m_enregistreur.Commencer(frequence);
    const bool fini = m_enregistreur.Ajouter(echantillons, nb);
    m_ui->niveau->setValue(std::clamp(int(std::lround(m_enregistreur.Niveau())), -60, 0));
    if (fini)
        Terminer();
}

void FenetreEnrolement::CaptureImpossible(const QString &message)
{
    if (!m_enregistre)
        return;
    m_enregistre = false;
    m_ui->niveau->setValue(-60);
    Dire(message, true);
    Afficher();
}

void FenetreEnrolement::Terminer()
{
    m_enregistre = false;
    emit captureDemandee(false);
    m_ui->niveau->setValue(-60);
    QString erreur;
    if (m_modele.Garder(m_nom, m_prise, m_enregistreur.Prise(), &erreur)) {
        int nom = m_nom;
        int prise = m_prise;
        if (m_modele.Suivante(nom, prise)) {
            Dire(QStringLiteral("Prise gardée."), false);
        } else {
            Dire(QStringLiteral("Toutes les prises sont prêtes : vous pouvez vérifier vos "
                                "réponses à la voix."),
                 false);
            nom = m_nom;
            prise = m_prise;
        }
        Selectionner(nom, prise);
        return;
    }
    Dire(erreur, true);
    Selectionner(m_nom, m_prise);
}

void FenetreEnrolement::Ecouter()
{
    const QString chemin = CheminDePrise(m_modele.Dossier(), NomChoisi(), PriseChoisie());
    if (!m_lecteur)
        m_lecteur = new QSoundEffect(this);
    m_lecteur->setSource(QUrl::fromLocalFile(chemin));
    m_lecteur->play();
}

void FenetreEnrolement::Supprimer()
{
    QString erreur;
    if (!m_modele.Supprimer(NomChoisi(), PriseChoisie(), &erreur))
        Dire(erreur, true);
    else
        Dire(QStringLiteral("Prise supprimée."), false);
    Afficher();
}

MicroEnrolement::MicroEnrolement(FenetreEnrolement &fenetre, const QString &source)
    : m_fenetre(fenetre)
    , m_source(source)
{
    // The blocks come on the capture's thread; the window takes them on its own. A copy
    // waiting in the queue when the window goes is dropped with it.
    m_capture.setConsommateur([cible = &m_fenetre](const BlocAudio &bloc) {
        std::vector<float> copie(bloc.echantillons, bloc.echantillons + bloc.nb);
        QMetaObject::invokeMethod(
                cible,
                [cible, copie = std::move(copie), frequence = bloc.frequence] {
                    cible->Alimenter(copie.data(), int(copie.size()), frequence);
                },
                Qt::QueuedConnection);
    });
    connect(&m_fenetre, &FenetreEnrolement::captureDemandee, this, &MicroEnrolement::Capturer);
    connect(&m_capture, &CaptureAudio::erreur, &m_fenetre, &FenetreEnrolement::CaptureImpossible);
}

MicroEnrolement::~MicroEnrolement()
{
    m_capture.Arreter();
}

void MicroEnrolement::Capturer(bool active)
{
    if (!active) {
        m_capture.Arreter();
        return;
    }
    CaptureAudio::Options options;
    options.source = m_source;
    QString erreur;
    if (!m_capture.Demarrer(options, &erreur))
        m_fenetre.CaptureImpossible(erreur);
}

// The module "ecoute": « Ma voix… », and whether the takes are all there.
extern "C" void portelecteur_ma_voix(QWidget *parent, const QString *dossier, const QString *source)
{
    static_assert(std::is_same_v<decltype(portelecteur_ma_voix), FenetreMaVoix>);
    FenetreEnrolement fenetre(parent, *dossier);
    MicroEnrolement micro(fenetre, *source);
    fenetre.exec();
}

extern "C" bool portelecteur_voix_prete(const QString *dossier, QString *raison)
{
    static_assert(std::is_same_v<decltype(portelecteur_voix_prete), EtatDeLaVoix>);
    return VoixPrete(raison, *dossier);
}
