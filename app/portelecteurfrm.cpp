#include "app/portelecteurfrm.h"
#include "ui_portelecteurfrm.h"

#include "engine/marques.h"
#include "settings/dossiers.h"
#include "settings/stockage.h"
#include "ui/aproposfrm.h"
#include "ui/preferences.h"
#include "ui/presentateur.h"
#include "ui/progresfrm.h"
#include "ui/rangeedenotes.h"

#include <QCloseEvent>
#include <QDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QScreen>
#include <QShortcut>

namespace {

const QString Lancer = QStringLiteral("Lancer");
const QString Stopper = QStringLiteral("Stopper");

constexpr int HauteurFenetre = 376;
constexpr int HautBoutons = 306;
constexpr int HauteurImage = 301;

// Between "Lancer" and "Quitter", at the buttons' height: the note buttons; beyond "Quitter",
// the score line.
constexpr QRect PlaceDesNotes(135, HautBoutons, 430, 32);
constexpr QRect PlaceDuScore(680, HautBoutons, 700, 32);

} // namespace

Disposition DispositionALActivation(const QSize &ecran)
{
    Disposition d;
    // Truncated toward zero: a screen lower than the window gives a negative top.
    const int haut = (ecran.height() - HauteurFenetre) / 2;
    d.fenetre = QRect(0, haut, ecran.width(), HauteurFenetre);
    d.hautBoutons = HautBoutons;
    d.image = QRect(0, 0, ecran.width(), HauteurImage);
    return d;
}

TPortelecteurForm::TPortelecteurForm(QWidget *parent)
    : QMainWindow(parent)
    , ui(std::make_unique<Ui::TPortelecteurForm>())
{
    ui->setupUi(this);
    QFont police = font();
    police.setPixelSize(13);
    setFont(police);

    m_timer1.setTimerType(Qt::PreciseTimer);
    connect(&m_timer1, &QTimer::timeout, this, &TPortelecteurForm::Timer1Timer);
    connect(ui->btLancer, &QPushButton::clicked, this, &TPortelecteurForm::btLancerClick);
    connect(ui->BtQuitter, &QPushButton::clicked, this, &TPortelecteurForm::BtQuitterClick);
    connect(ui->MenuQuitter, &QAction::triggered, this, &TPortelecteurForm::MenuQuitterClick);
    connect(ui->MenuParams, &QAction::triggered, this, &TPortelecteurForm::MenuParamsClick);
    connect(ui->MenuPreferences,
            &QAction::triggered,
            this,
            &TPortelecteurForm::MenuPreferencesClick);
    connect(&m_metronome, &MetronomeIntegre::panne, this, &TPortelecteurForm::SignalerErreurSon);
    connect(ui->MenuApropos, &QAction::triggered, this, &TPortelecteurForm::MenuAproposClick);
    connect(ui->MenuProgres, &QAction::triggered, this, &TPortelecteurForm::MenuProgresClick);

    m_notes = new RangeeDeNotes(ui->centralwidget);
    m_notes->setGeometry(PlaceDesNotes);
    m_notes->hide();
    connect(m_notes, &RangeeDeNotes::nomChoisi, &m_reponses, &GestionDesReponses::Bouton);
    m_score = new QLabel(ui->centralwidget);
    m_score->setObjectName(QStringLiteral("lblScore"));
    m_score->setGeometry(PlaceDuScore);
    m_score->setTextFormat(Qt::PlainText);
    m_incertitude = new QLabel(QStringLiteral("?"), ui->Image1);
    m_incertitude->setObjectName(QStringLiteral("lblIncertitude"));
    m_incertitude->setStyleSheet(QStringLiteral("color: rgb(210, 0, 0); font-weight: bold;"));
    m_incertitude->hide();
    connect(&m_reponses, &GestionDesReponses::surfaceChangee, this, [this](const QRect &zone) {
        ui->Image1->update(zone);
    });
    connect(&m_reponses,
            &GestionDesReponses::scoreChange,
            this,
            &TPortelecteurForm::ActualiserLeScore);
    connect(&m_reponses,
            &GestionDesReponses::affichageSuivant,
            this,
            &TPortelecteurForm::AffichageSuivant);
    connect(&m_reponses,
            &GestionDesReponses::incertain,
            this,
            &TPortelecteurForm::MontrerIncertitude);
    connect(&m_reponses, &GestionDesReponses::avertissement, this, &TPortelecteurForm::Avertir);

    // Return presses the button that has the focus; outside a dialog Qt leaves that to each
    // button.
    ui->btLancer->setAutoDefault(true);
    ui->BtQuitter->setAutoDefault(true);

    // Ctrl+T must work wherever the focus is in the window, a clicked button included.
    m_ctrlT = new QShortcut(QKeySequence(QStringLiteral("Ctrl+T")), this);
    m_ctrlT->setContext(Qt::WindowShortcut);
    connect(m_ctrlT, &QShortcut::activated, this, &TPortelecteurForm::btLancerClick);

    ui->Image1->setImage(&m_exercice.Surface());
    FormCreate();
}

TPortelecteurForm::~TPortelecteurForm() = default;

void TPortelecteurForm::FormCreate()
{
    // The generator was seeded from the clock when this window was built.
    m_parametres = ParametresParDefaut(GetUserPath());
    m_exercice.images.Creer();
    m_exercice.memoire.globalNbn = 0;
    m_exercice.DefaultNbTopsMetronome = 1;
    m_exercice.DefaultNbTopsAffichage = 1;
}

void TPortelecteurForm::setLecteur(LecteurDeSon *lecteur)
{
    m_lecteur = lecteur ? lecteur : &m_lecteurExterne;
}

void TPortelecteurForm::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // Qt tells of every activation, also when the user comes back from another program; the
    // preparation belongs to the first showing only.
    if (!m_dejaActivee) {
        m_dejaActivee = true;
        FormActivate();
    }
}

void TPortelecteurForm::FormActivate()
{
    m_timer1.stop();
    RetrieveFromRegistry(m_parametres);
    ChargerExtras(m_extras);

    const QScreen *ecran = QGuiApplication::primaryScreen();
    const Disposition d = DispositionALActivation(ecran ? ecran->size() : QSize(695, 376));
    resize(d.fenetre.size());
    move(d.fenetre.topLeft());
    ui->btLancer->move(ui->btLancer->x(), d.hautBoutons);
    ui->BtQuitter->move(ui->BtQuitter->x(), d.hautBoutons);
    ui->Image1->setGeometry(d.image);
    m_exercice.setTailleImage(d.image.width(), d.image.height());

    // A folder of that name is no sound file either; links are followed.
    const QString &son = m_parametres.fPathToSoundFile;
    if (son.isEmpty() || !QFileInfo(son).isFile())
        m_parametres.UseMetronome = false;

    m_exercice.Initialiser();
    m_timer1.setInterval(m_exercice.PeriodeMinuterie());
    MontrerLaVerification();
}

bool TPortelecteurForm::EnCours() const
{
    return ui->btLancer->text() == Stopper;
}

void TPortelecteurForm::btLancerClick()
{
    if (!EnCours()) {
        ui->BtQuitter->hide();
        ui->MenuParams->setEnabled(false);
        ui->MenuPreferences->setEnabled(false);
        ui->MenuProgres->setEnabled(false);
        ui->MenuApropos->setEnabled(false);
        ui->btLancer->setText(Stopper);
        const QString probleme = m_reponses.Demarrer();
        if (!probleme.isEmpty())
            Avertir(probleme);
        MontrerLaVerification();
        m_incertitude->hide();
        m_exercice.Demarrer();
        AfficherSurface();
        DemarrerMinuterie();
    } else {
        m_timer1.stop();
        ArreterMetronomeIntegre();
        m_reponses.Arreter();
        m_incertitude->hide();
        ui->btLancer->setText(Lancer);
        ui->BtQuitter->show();
        ui->MenuParams->setEnabled(true);
        ui->MenuPreferences->setEnabled(true);
        ui->MenuProgres->setEnabled(true);
        ui->MenuApropos->setEnabled(true);
    }
}

void TPortelecteurForm::Timer1Timer()
{
    // Following the stream, the timer may wake before the tick: the estimate of what is heard
    // moves as the output tells its progress.
    if (m_sourceDesTops == SourceDesTops::flux && !TopEchu())
        return;
    const Top top = m_exercice.DessinerLaPortee(LecteurDuTop(), m_reponses.AffichageAuTop());
    if (top.affichage) {
        AfficherSurface();
        const Instant maintenant = Horloge::now();
        m_incertitude->hide();
        m_reponses.NouvelAffichage(maintenant);
        emit affichageMontre(maintenant);
    }
    if (!top.erreurSon.isEmpty())
        SignalerErreurSon(top.erreurSon);
    if (m_sourceDesTops == SourceDesTops::flux) {
        ++m_top;
        ProgrammerTop();
    }
}

void TPortelecteurForm::DemarrerMinuterie()
{
    m_sourceDesTops = SourceDesTops::minuterie;
    if (m_parametres.UseMetronome && m_extras.Metronome == SortieMetronome::integre) {
        const Cadence cadence{m_exercice.PeriodeMinuterie(),
                              m_exercice.DefaultNbTopsMetronome,
                              m_exercice.DefaultNbTopsAffichage};
        QString message;
        switch (m_metronome.Demarrer(
                m_parametres.fPathToSoundFile, cadence, m_extras.AccentAffichage, &message)) {
        case MetronomeIntegre::Demarrage::demarre:
            m_sourceDesTops = SourceDesTops::flux;
            break;
        case MetronomeIntegre::Demarrage::sonIllisible:
            m_sourceDesTops = SourceDesTops::muette;
            break;
        case MetronomeIntegre::Demarrage::sansSortie:
            break;
        }
        if (!message.isEmpty())
            SignalerErreurSon(message);
    }
    if (m_sourceDesTops == SourceDesTops::flux) {
        // Each tick is set for the moment its place in the stream is heard.
        m_top = 1;
        m_timer1.setSingleShot(true);
        ProgrammerTop();
    } else {
        m_timer1.start(m_exercice.PeriodeMinuterie());
    }
}

std::chrono::microseconds TPortelecteurForm::AvantLeTop() const
{
    return std::chrono::duration_cast<std::chrono::microseconds>(m_metronome.InstantDuTop(m_top)
                                                                 - Horloge::now());
}

bool TPortelecteurForm::TopEchu()
{
    if (AvantLeTop() < std::chrono::milliseconds(1))
        return true;
    ProgrammerTop();
    return false;
}

void TPortelecteurForm::ProgrammerTop()
{
    // Qt's timers wake in whole milliseconds, rounded up: the whole milliseconds left, rounded
    // down, wake within a millisecond of the tick. And at least every 50 ms, to read the
    // estimate again.
    const qint64 ms = AvantLeTop().count() / 1000;
    m_timer1.start(int(std::clamp<qint64>(ms, 0, 50)));
}

void TPortelecteurForm::ArreterMetronomeIntegre()
{
    if (m_sourceDesTops == SourceDesTops::minuterie)
        return;
    m_metronome.Arreter();
    m_sourceDesTops = SourceDesTops::minuterie;
    m_timer1.setSingleShot(false);
    m_timer1.setInterval(m_exercice.PeriodeMinuterie());
}

LecteurDeSon &TPortelecteurForm::LecteurDuTop()
{
    // With the integrated output the click is in the stream already.
    return m_sourceDesTops == SourceDesTops::minuterie ? *m_lecteur : m_lecteurMuet;
}

void TPortelecteurForm::AfficherSurface()
{
    if (ui->Image1->width() < m_exercice.LargeurImage())
        ui->Image1->resize(m_exercice.LargeurImage(), ui->Image1->height());
    ui->Image1->setImage(&m_exercice.Surface());
}

void TPortelecteurForm::MontrerUneFois(QPointer<QMessageBox> &boite,
                                       QMessageBox::Icon icone,
                                       const QString &message)
{
    // One box at a time, and not modal: the timer goes on, and the user must still be able
    // to stop the exercise while the box is open.
    if (boite)
        return;
    boite = new QMessageBox(
            icone, QGuiApplication::applicationDisplayName(), message, QMessageBox::Ok, this);
    // The messages hold the user's own texts (a sound file's path), which are not markup.
    boite->setTextFormat(Qt::PlainText);
    boite->setAttribute(Qt::WA_DeleteOnClose);
    boite->setWindowModality(Qt::NonModal);
    boite->show();
}

void TPortelecteurForm::SignalerErreurSon(const QString &message)
{
    MontrerUneFois(m_boiteErreurSon, QMessageBox::Critical, message);
}

void TPortelecteurForm::MenuParamsClick()
{
    m_timer1.stop();
    ArreterMetronomeIntegre();
    m_exercice.Blanchir();
    AfficherSurface();
    ui->btLancer->setText(Lancer);
    if (!m_options || m_options->exec() != QDialog::Accepted)
        return;
    QString erreur;
    if (!StoreInRegistry(m_parametres, &erreur))
        PresentateurParDefaut().Afficher(this, erreur);
    m_exercice.Initialiser();
    m_timer1.setInterval(m_exercice.PeriodeMinuterie());
}

void TPortelecteurForm::MenuPreferencesClick()
{
    TPreferences preferences(m_extras, this);
    preferences.exec();
    MontrerLaVerification();
}

void TPortelecteurForm::MenuProgresClick()
{
    MontrerProgres(m_reponses.journal(), m_parametres, this);
}

void TPortelecteurForm::MontrerLaVerification()
{
    m_notes->setVisible(m_extras.Verif == Verification::clavier);
    ActualiserLeScore();
}

void TPortelecteurForm::ActualiserLeScore()
{
    m_score->setText(m_reponses.TexteDuScore());
}

void TPortelecteurForm::MontrerIncertitude()
{
    // Over the note that the name was meant for: say it again.
    const QRect note = m_reponses.ProchaineNote();
    if (note.isEmpty())
        return;
    m_incertitude->adjustSize();
    // Never over a wrong answer's name written there.
    m_incertitude->move(PlaceDuDoute(note,
                                     m_incertitude->size(),
                                     m_exercice.ReponsesEcrites(),
                                     m_exercice.Surface().rect())
                                .topLeft());
    m_incertitude->show();
    m_incertitude->raise();
}

void TPortelecteurForm::AffichageSuivant()
{
    // The reader named every note: the next display comes now, and the one after waits for
    // them too (or, having no note to name, its interval).
    if (!EnCours())
        return;
    m_exercice.DessinerAffichage();
    m_exercice.NbTopsAffichage = m_exercice.DefaultNbTopsAffichage;
    AfficherSurface();
    const Instant maintenant = Horloge::now();
    m_incertitude->hide();
    m_reponses.NouvelAffichage(maintenant);
    emit affichageMontre(maintenant);
}

void TPortelecteurForm::Avertir(const QString &message)
{
    MontrerUneFois(m_boiteAvertissement, QMessageBox::Information, message);
}

void TPortelecteurForm::MenuAproposClick()
{
    MontrerApropos(this);
}

void TPortelecteurForm::MenuQuitterClick()
{
    TroncCommunQuitter();
    close();
}

void TPortelecteurForm::BtQuitterClick()
{
    TroncCommunQuitter();
    close();
}

void TPortelecteurForm::keyPressEvent(QKeyEvent *event)
{
    // Answers typed while the keyboard checks them; the key, not the character, names the note.
    if (EnCours() && m_reponses.Touche(event->key(), event->modifiers()))
        return;
    // Return or Enter that no button took presses the window's default button, "Quitter",
    // when it can be pressed: while an exercise runs it is hidden.
    const bool entree = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    const Qt::KeyboardModifiers autres = event->modifiers() & ~Qt::KeypadModifier;
    if (entree && autres == Qt::NoModifier && ui->BtQuitter->isVisible()
        && ui->BtQuitter->isEnabled()) {
        ui->BtQuitter->click();
        return;
    }
    QMainWindow::keyPressEvent(event);
}

void TPortelecteurForm::closeEvent(QCloseEvent *event)
{
    TroncCommunQuitter();
    event->accept();
}

void TPortelecteurForm::TroncCommunQuitter()
{
    m_exercice.images.Liberer();
    m_lecteurExterne.Liberer();
    ArreterMetronomeIntegre();
}
