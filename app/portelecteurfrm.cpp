#include "app/portelecteurfrm.h"
#include "ui_portelecteurfrm.h"

#include "about/aproposfrm.h"
#include "settings/dossiers.h"
#include "settings/presentateur.h"
#include "settings/stockage.h"

#include <QCloseEvent>
#include <QDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QScreen>
#include <QShortcut>

namespace {

const QString Lancer = QStringLiteral("Lancer");
const QString Stopper = QStringLiteral("Stopper");

constexpr int HauteurFenetre = 376;
constexpr int HautBoutons = 306;
constexpr int HauteurImage = 301;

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
    connect(ui->MenuApropos, &QAction::triggered, this, &TPortelecteurForm::MenuAproposClick);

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

    const QScreen *ecran = QGuiApplication::primaryScreen();
    const Disposition d = DispositionALActivation(ecran ? ecran->size() : QSize(695, 376));
    resize(d.fenetre.size());
    move(d.fenetre.topLeft());
    ui->btLancer->move(ui->btLancer->x(), d.hautBoutons);
    ui->BtQuitter->move(ui->BtQuitter->x(), d.hautBoutons);
    ui->Image1->setGeometry(d.image);
    m_exercice.FixerTailleImage(d.image.width(), d.image.height());

    // A folder of that name is no sound file either; links are followed.
    const QString &son = m_parametres.fPathToSoundFile;
    if (son.isEmpty() || !QFileInfo(son).isFile())
        m_parametres.UseMetronome = false;

    m_exercice.Initialiser();
    m_timer1.setInterval(m_exercice.PeriodeMinuterie());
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
        ui->MenuApropos->setEnabled(false);
        ui->btLancer->setText(Stopper);
        m_exercice.Demarrer();
        AfficherSurface();
        m_timer1.start(m_exercice.PeriodeMinuterie());
    } else {
        m_timer1.stop();
        ui->btLancer->setText(Lancer);
        ui->BtQuitter->show();
        ui->MenuParams->setEnabled(true);
        ui->MenuApropos->setEnabled(true);
    }
}

void TPortelecteurForm::Timer1Timer()
{
    const Top top = m_exercice.DessinerLaPortee(*m_lecteur);
    if (top.affichage)
        AfficherSurface();
    if (!top.erreurSon.isEmpty())
        SignalerErreurSon(top.erreurSon);
}

void TPortelecteurForm::AfficherSurface()
{
    if (ui->Image1->width() < m_exercice.LargeurImage())
        ui->Image1->resize(m_exercice.LargeurImage(), ui->Image1->height());
    ui->Image1->setImage(&m_exercice.Surface());
}

void TPortelecteurForm::SignalerErreurSon(const QString &message)
{
    // One box at a time, and not modal: the timer goes on, and the user must still be able
    // to stop the exercise while the box is open.
    if (m_boiteErreurSon)
        return;
    auto *boite = new QMessageBox(QMessageBox::Critical,
                                  QGuiApplication::applicationDisplayName(),
                                  message,
                                  QMessageBox::Ok,
                                  this);
    // The message holds the sound file's path, which is the user's text, not markup.
    boite->setTextFormat(Qt::PlainText);
    boite->setAttribute(Qt::WA_DeleteOnClose);
    boite->setModal(false);
    boite->setWindowModality(Qt::NonModal);
    m_boiteErreurSon = boite;
    boite->show();
}

void TPortelecteurForm::MenuParamsClick()
{
    m_timer1.stop();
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
}
