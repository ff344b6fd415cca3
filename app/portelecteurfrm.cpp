#include "app/portelecteurfrm.h"
#include "ui_portelecteurfrm.h"

#include "engine/marques.h"
#include "journal/journal.h"
#include "settings/dossiers.h"
#include "settings/registre.h"
#include "settings/stockage.h"
#include "ui/aide.h"
#include "ui/aproposfrm.h"
#include "ui/preferences.h"
#include "ui/presentateur.h"
#include "ui/progres.h"
#include "ui/rangeedenotes.h"

#include <QCloseEvent>
#include <QDialog>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QScreen>
#include <QShortcut>
#include <QWindow>

#include <tuple>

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

namespace {

constexpr int HauteurBouton = 32;
constexpr int EcartDesRangees = 6;
constexpr int MargeDuBas = 8;
constexpr int HauteurImageMinimale = 160;
// Below this width the score line goes under the buttons.
constexpr int LargeurDUneRangee = 1380 + 20;

} // namespace

DispositionAdaptee DisposerAdaptee(const QSize &centrale)
{
    DispositionAdaptee d;
    const QSize c = centrale.expandedTo(CentraleMinimaleAdaptee());
    const bool uneRangee = c.width() >= LargeurDUneRangee;
    const int bas = c.height() - MargeDuBas;
    const int rangeeScore = bas - HauteurBouton;
    const int rangeeBoutons
            = uneRangee ? rangeeScore : rangeeScore - EcartDesRangees - HauteurBouton;
    d.lancer = QRect(37, rangeeBoutons, 88, HauteurBouton);
    d.notes = QRect(PlaceDesNotes.left(), rangeeBoutons, PlaceDesNotes.width(), HauteurBouton);
    d.quitter = QRect(576, rangeeBoutons, 90, HauteurBouton);
    d.score = uneRangee
                      ? QRect(PlaceDuScore.left(), rangeeScore, PlaceDuScore.width(), HauteurBouton)
                      : QRect(37, rangeeScore, c.width() - 2 * 37, HauteurBouton);
    d.image = QRect(0, 0, c.width(), rangeeBoutons - EcartDesRangees);
    return d;
}

QSize CentraleMinimaleAdaptee()
{
    // "Quitter" ends at 666; two rows of buttons under the smallest staff.
    return QSize(666 + 37,
                 HauteurImageMinimale + EcartDesRangees + 2 * HauteurBouton + EcartDesRangees
                         + MargeDuBas);
}

TPortelecteurForm::TPortelecteurForm(QWidget *parent)
    : QMainWindow(parent)
    , ui(std::make_unique<Ui::TPortelecteurForm>())
{
    ui->setupUi(this);
    QFont police = font();
    police.setPixelSize(13);
    setFont(police);

    connect(ui->btLancer, &QPushButton::clicked, this, &TPortelecteurForm::btLancerClick);
    connect(ui->BtQuitter, &QPushButton::clicked, this, &TPortelecteurForm::BtQuitterClick);
    connect(ui->MenuQuitter, &QAction::triggered, this, &TPortelecteurForm::MenuQuitterClick);
    connect(ui->MenuParams, &QAction::triggered, this, &TPortelecteurForm::MenuParamsClick);
    connect(ui->MenuPreferences,
            &QAction::triggered,
            this,
            &TPortelecteurForm::MenuPreferencesClick);
    connect(&m_conduite, &ConduiteExercice::erreurSon, this, &TPortelecteurForm::SignalerErreurSon);
    connect(&m_conduite, &ConduiteExercice::affichage, this, &TPortelecteurForm::MontrerAffichage);
    connect(ui->MenuApropos, &QAction::triggered, this, &TPortelecteurForm::MenuAproposClick);
    connect(ui->MenuProgres, &QAction::triggered, this, &TPortelecteurForm::MenuProgresClick);
    connect(ui->MenuAide, &QAction::triggered, this, &TPortelecteurForm::MenuAideClick);

    m_notes = new RangeeDeNotes(ui->centralwidget);
    m_notes->setGeometry(PlaceDesNotes);
    m_notes->hide();
    connect(m_notes, &RangeeDeNotes::nomChoisi, &reponses(), &GestionDesReponses::Bouton);
    m_score = new QLabel(ui->centralwidget);
    m_score->setObjectName(QStringLiteral("lblScore"));
    m_score->setGeometry(PlaceDuScore);
    m_score->setTextFormat(Qt::PlainText);
    m_incertitude = new QLabel(QStringLiteral("?"), ui->Image1);
    m_incertitude->setObjectName(QStringLiteral("lblIncertitude"));
    m_incertitude->setStyleSheet(QStringLiteral("color: rgb(210, 0, 0); font-weight: bold;"));
    m_incertitude->hide();
    GestionDesReponses *reponses = &m_conduite.reponses();
    connect(reponses, &GestionDesReponses::surfaceChangee, this, [this](const QRect &zone) {
        ui->Image1->update(zone);
    });
    connect(reponses,
            &GestionDesReponses::scoreChange,
            this,
            &TPortelecteurForm::ActualiserLeScore);
    connect(reponses, &GestionDesReponses::incertain, this, &TPortelecteurForm::MontrerIncertitude);
    connect(reponses, &GestionDesReponses::avertissement, this, &TPortelecteurForm::Avertir);
    m_bilan = new QLabel(ui->Image1);
    m_bilan->setObjectName(QStringLiteral("lblBilan"));
    m_bilan->setTextFormat(Qt::RichText);
    m_bilan->setWordWrap(true);
    m_bilan->setMargin(10);
    m_bilan->setFrameStyle(QFrame::Box | QFrame::Plain);
    m_bilan->setStyleSheet(QStringLiteral("QLabel { background: rgb(250, 250, 240); }"));
    m_bilan->hide();
    connect(reponses, &GestionDesReponses::bilan, this, &TPortelecteurForm::MontrerLeBilan);

    // Return presses the button that has the focus; outside a dialog Qt leaves that to each
    // button.
    ui->btLancer->setAutoDefault(true);
    ui->BtQuitter->setAutoDefault(true);

    // Ctrl+T must work wherever the focus is in the window, a clicked button included.
    m_ctrlT = new QShortcut(QKeySequence(QStringLiteral("Ctrl+T")), this);
    m_ctrlT->setContext(Qt::WindowShortcut);
    connect(m_ctrlT, &QShortcut::activated, this, &TPortelecteurForm::btLancerClick);

    ui->Image1->setImage(&exercice().Surface());
    FormCreate();
}

TPortelecteurForm::~TPortelecteurForm() = default;

void TPortelecteurForm::FormCreate()
{
    m_conduite.Creer(GetUserPath());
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
    const QScreen *ecran = QGuiApplication::primaryScreen();
    const Disposition d = DispositionALActivation(ecran ? ecran->size() : QSize(695, 376));
    resize(d.fenetre.size());
    move(d.fenetre.topLeft());
    ui->btLancer->move(ui->btLancer->x(), d.hautBoutons);
    ui->BtQuitter->move(ui->BtQuitter->x(), d.hautBoutons);
    ui->Image1->setGeometry(d.image);
    m_conduite.Activer(d.image.size());
    if (PorteeGravee())
        AppliquerPorteeAdaptee();
    MontrerLaVerification();
}

bool TPortelecteurForm::PorteeGravee()
{
    // Keys, accidentals and the other clefs are engraved: the zoom levels' pictures have none.
    return extras().PorteeAdaptee || extras().NotationEtendue();
}

void TPortelecteurForm::AppliquerPorteeAdaptee()
{
    const bool adaptee = PorteeGravee();
    exercice().setPorteeAdaptee(adaptee);
    if (adaptee) {
        setMinimumSize(CentraleMinimaleAdaptee()
                       + QSize(0, menuBar() ? menuBar()->sizeHint().height() : 0));
        // Room to read from a distance: the screen's free area, the frame on screen.
        setWindowState(windowState() | Qt::WindowMaximized);
        if (windowHandle()) {
            connect(windowHandle(),
                    &QWindow::screenChanged,
                    this,
                    &TPortelecteurForm::DisposerLaFenetre,
                    Qt::UniqueConnection);
        }
        DisposerLaFenetre();
    } else {
        setMinimumSize(0, 0);
        setWindowState(windowState() & ~Qt::WindowMaximized);
        const QScreen *ecran = QGuiApplication::primaryScreen();
        const Disposition d = DispositionALActivation(ecran ? ecran->size() : QSize(695, 376));
        setGeometry(QRect(d.fenetre.topLeft(), d.fenetre.size()));
        ui->btLancer->setGeometry(37, d.hautBoutons, 88, HauteurBouton);
        ui->BtQuitter->setGeometry(576, d.hautBoutons, 90, HauteurBouton);
        m_notes->setGeometry(PlaceDesNotes);
        m_score->setGeometry(PlaceDuScore);
        ui->Image1->setGeometry(d.image);
        exercice().setTailleImage(d.image.width(), d.image.height());
    }
    m_conduite.Preparer();
    AfficherSurface();
}

void TPortelecteurForm::DisposerLaFenetre()
{
    if (!exercice().PorteeAdaptee())
        return;
    const DispositionAdaptee d = DisposerAdaptee(ui->centralwidget->size());
    ui->Image1->setGeometry(d.image);
    ui->btLancer->setGeometry(d.lancer);
    ui->BtQuitter->setGeometry(d.quitter);
    m_notes->setGeometry(d.notes);
    m_score->setGeometry(d.score);
    // The display shown is drawn again at the new size; no new one is composed.
    exercice().setTailleImage(d.image.width(), d.image.height(), devicePixelRatioF());
    AfficherSurface();
}

void TPortelecteurForm::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    DisposerLaFenetre();
}

void TPortelecteurForm::btLancerClick()
{
    if (!EnCours()) {
        m_bilan->hide();
        const QString probleme = m_conduite.Lancer();
        // The answers cannot be checked: the learner says whether to go on without.
        if (!probleme.isEmpty()
            && (!LancerSansVerifier(probleme) || !m_conduite.Lancer(false).isEmpty())) {
            MontrerLEtat();
            return;
        }
        MontrerLEtat();
        MontrerLaVerification();
        m_incertitude->hide();
        AfficherSurface();
    } else {
        m_conduite.Stopper();
        m_incertitude->hide();
        MontrerLEtat();
        // Return now starts the next exercise, where "Quitter" would end the program.
        ui->btLancer->setFocus();
    }
}

bool TPortelecteurForm::LancerSansVerifier(const QString &probleme)
{
    QMessageBox question(QMessageBox::Warning,
                         QGuiApplication::applicationDisplayName(),
                         probleme,
                         QMessageBox::NoButton,
                         this);
    question.setTextFormat(Qt::PlainText);
    QPushButton *sans
            = question.addButton(QStringLiteral("Lancer sans vérifier"), QMessageBox::AcceptRole);
    question.addButton(QStringLiteral("Annuler"), QMessageBox::RejectRole);
    question.setDefaultButton(sans);
    question.exec();
    return question.clickedButton() == sans;
}

void TPortelecteurForm::MontrerLEtat()
{
    const bool enCours = EnCours();
    ui->btLancer->setText(enCours ? Stopper : Lancer);
    ui->BtQuitter->setVisible(!enCours);
    for (QAction *entree : {ui->MenuParams, ui->MenuPreferences, ui->MenuProgres, ui->MenuApropos})
        entree->setEnabled(!enCours);
}

void TPortelecteurForm::Timer1Timer()
{
    m_conduite.Timer1Timer();
}

void TPortelecteurForm::MontrerAffichage(Instant quand)
{
    AfficherSurface();
    m_incertitude->hide();
    emit affichageMontre(quand);
}

void TPortelecteurForm::AfficherSurface()
{
    const Exercice &e = m_conduite.exercice();
    if (ui->Image1->width() < e.LargeurImage())
        ui->Image1->resize(e.LargeurImage(), ui->Image1->height());
    ui->Image1->setImage(&e.Surface());
}

void TPortelecteurForm::MontrerUneFois(QPointer<QMessageBox> &boite,
                                       QMessageBox::Icon icone,
                                       const QString &message)
{
    // One box at a time, and not modal: the timer goes on, and the user must still be able
    // to stop the exercise while the box is open. A box still open says the latest news (an
    // input lost, then back).
    if (boite) {
        boite->setText(message);
        return;
    }
    boite = new QMessageBox(
            icone, QGuiApplication::applicationDisplayName(), message, QMessageBox::Ok, this);
    // The messages hold the user's own texts (a sound file's path), which are not markup.
    boite->setTextFormat(Qt::PlainText);
    boite->setAttribute(Qt::WA_DeleteOnClose);
    boite->setWindowModality(Qt::NonModal);
    // The keys typed meanwhile are answers: the box does not ask for the keyboard, and should
    // the desktop give it anyway, the keys that name a note still answer.
    boite->setAttribute(Qt::WA_ShowWithoutActivating);
    boite->installEventFilter(this);
    for (QWidget *enfant : boite->findChildren<QWidget *>())
        enfant->installEventFilter(this);
    boite->show();
}

void TPortelecteurForm::SignalerErreurSon(const QString &message)
{
    MontrerUneFois(m_boiteErreurSon, QMessageBox::Critical, message);
}

void TPortelecteurForm::MenuParamsClick()
{
    m_conduite.Suspendre();
    AfficherSurface();
    MontrerLEtat();
    if (!m_options || m_options->exec() != QDialog::Accepted)
        return;
    QString erreur;
    if (!StoreInRegistry(parametres(), &erreur))
        PresentateurParDefaut().Afficher(this, erreur);
    m_conduite.Preparer();
}

void TPortelecteurForm::MenuPreferencesClick()
{
    const bool adaptee = PorteeGravee();
    const auto notation = [this] {
        const Extras &e = extras();
        return std::make_tuple(e.Armure, e.ArmureAuHasard, e.Alterations, e.Cle);
    };
    const auto avant = notation();
    TPreferences preferences(extras(), this);
    const Parametres &p = parametres();
    preferences.setExercice(p.MonTypeDeCle, p.NoteBasse, p.NoteHaute);
    preferences.exec();
    if (PorteeGravee() != adaptee)
        AppliquerPorteeAdaptee();
    else if (notation() != avant)
        m_conduite.Preparer();
    MontrerLaVerification();
}

void TPortelecteurForm::MenuProgresClick()
{
    OuvrirProgres(reponses().journal(), parametres(), extras(), this);
}

void TPortelecteurForm::MontrerLaVerification()
{
    m_notes->setVisible(extras().Verif == Verification::clavier);
    m_notes->setAlterationsOffertes(extras().NotesAlterables());
    ActualiserLeScore();
}

void TPortelecteurForm::ActualiserLeScore()
{
    m_score->setText(reponses().TexteDuScore());
}

void TPortelecteurForm::MontrerIncertitude()
{
    // Over the note that the name was meant for: say it again.
    const QRect note = reponses().ProchaineNote();
    if (note.isEmpty())
        return;
    // As big as the answers written on the engraved staff; the label's own size otherwise.
    if (exercice().PorteeAdaptee()) {
        const GeometrieGravee &g = exercice().Gravure();
        QFont police = font();
        police.setPixelSize(std::max(13, int(g.TailleReponses / g.dpr)));
        m_incertitude->setFont(police);
    } else {
        m_incertitude->setFont(QFont());
    }
    m_incertitude->adjustSize();
    // Never over a wrong answer's name written there.
    m_incertitude->move(
            PlaceDuDoute(note,
                         m_incertitude->size(),
                         exercice().ReponsesEcrites(),
                         QRect(QPoint(0, 0), exercice().Surface().deviceIndependentSize().toSize()))
                    .topLeft());
    m_incertitude->show();
    m_incertitude->raise();
}

void TPortelecteurForm::Avertir(const QString &message)
{
    MontrerUneFois(m_boiteAvertissement, QMessageBox::Information, message);
}

void TPortelecteurForm::MenuAproposClick()
{
    MontrerApropos(this);
}

void TPortelecteurForm::MontrerLeBilan(const QString &texte)
{
    // Beside the staff that stays, over its right part; any key or click closes it.
    m_bilan->setText(texte);
    const int largeur = std::min(460, std::max(ui->Image1->width() / 2, 300));
    m_bilan->setFixedWidth(largeur);
    m_bilan->adjustSize();
    m_bilan->move(std::max(ui->Image1->width() - largeur - 20, 0), 12);
    m_bilan->show();
    m_bilan->raise();
    qApp->installEventFilter(this);
}

bool TPortelecteurForm::eventFilter(QObject *objet, QEvent *evenement)
{
    const bool touche = evenement->type() == QEvent::KeyPress;
    const bool clic = evenement->type() == QEvent::MouseButtonPress;
    if (m_bilan->isVisible() && (touche || clic)) {
        m_bilan->hide();
        qApp->removeEventFilter(this);
        // The key was for the summary alone; a click goes on to what it was meant for.
        return touche;
    }
    // The keys typed to a message box (or to its button) during an exercise still answer.
    const auto *widget = qobject_cast<QWidget *>(objet);
    if (touche && EnCours() && widget && qobject_cast<QMessageBox *>(widget->window())) {
        const auto *cle = static_cast<QKeyEvent *>(evenement);
        if (reponses().Touche(cle->key(), cle->modifiers()))
            return true;
    }
    return QMainWindow::eventFilter(objet, evenement);
}

void TPortelecteurForm::MenuAideClick()
{
    // Beside the window and never modal: an exercise may go on while it is read.
    if (!m_aide) {
        m_aide = new QMessageBox(
                QMessageBox::NoIcon,
                QStringLiteral("Aide de Portelecteur"),
                TexteDeLAide({CheminDesReglages(), CheminDuJournal(), DossierDesPrises()}),
                QMessageBox::Close,
                this);
        m_aide->setTextFormat(Qt::RichText);
        m_aide->setModal(false);
        m_aide->setAttribute(Qt::WA_DeleteOnClose);
    }
    // During an exercise the keys keep answering: the help comes without taking them.
    m_aide->setAttribute(Qt::WA_ShowWithoutActivating, EnCours());
    m_aide->show();
    m_aide->raise();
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
    if (EnCours() && reponses().Touche(event->key(), event->modifiers()))
        return;
    if (EnCours() && event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        btLancerClick();
        return;
    }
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
    m_conduite.TroncCommunQuitter();
}
