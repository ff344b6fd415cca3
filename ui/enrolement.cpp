/*
 * Lets the learner record several takes of each note name, and runs the microphone meanwhile.
 * Enregistrer() fixes the target take and emits captureDemandee; MicroEnrolement starts the
 * capture and queues copies of the sound blocks to Alimenter(), which cuts them into takes;
 * Garder() stores each in the model and moves the target to the next one missing, until none is
 * left. m_ecoute tells whether the window is listening, and blocks or errors that come while it is
 * false are ignored. Afficher() redraws the window from the model and that state. Two C functions
 * serve as the module's entry points.
 */
#include "ui/enrolement.h"
#include "ui/ecoute.h"

#include "ui_enrolement.h"

#include "settings/extras.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QSoundEffect>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <type_traits>

FenetreEnrolement::FenetreEnrolement(QWidget *parent, const QString &dossier, bool alterations)
    : QDialog(parent)
    , m_ui(std::make_unique<Ui::FenetreEnrolement>())
    , m_modele(dossier)
{
    m_ui->setupUi(this);
    m_ui->tablePrises->setRowCount(Voix::NbMots);
    QStringList noms;
    for (int nom = 0; nom < Voix::NbMots; ++nom)
        noms << TexteDuNomVoix(nom);
    m_ui->tablePrises->setVerticalHeaderLabels(noms);
    m_ui->tablePrises->setHorizontalHeaderLabels(
            {QStringLiteral("Prise 1"), QStringLiteral("Prise 2"), QStringLiteral("Prise 3")});
    m_ui->tablePrises->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    // Afficher() uses item() without a null check, so every cell gets its item before anything is
    // connected or selected.
    for (int nom = 0; nom < Voix::NbMots; ++nom) {
        for (int prise = 0; prise < Voix::PrisesParNom; ++prise)
            m_ui->tablePrises->setItem(nom, prise, new QTableWidgetItem);
    }
    // The program's own word, whether or not Qt's translations are installed.
    m_ui->boiteBoutons->button(QDialogButtonBox::Close)->setText(QStringLiteral("Fermer"));
    QFont grande = m_ui->consigne->font();
    grande.setPointSizeF(grande.pointSizeF() * 1.5);
    m_ui->consigne->setFont(grande);
    // Room for three lines of message whatever it says: the buttons never move.
    m_ui->message->setFixedHeight(3 * m_ui->message->fontMetrics().lineSpacing() + 4);
    m_ui->explication->setText(
            m_ui->explication->text()
            + QStringLiteral(" Les prises sont gardées dans « %1 » : supprimez-les pour "
                             "tout recommencer.")
                      .arg(QDir::toNativeSeparators(dossier)));

    // Only the highlighted button answers Return: no other becomes the default on focus.
    for (QPushButton *b : findChildren<QPushButton *>())
        b->setAutoDefault(false);
    // Keys go to the focused child, so the filter sits on each of them; a widget created later
    // would not have it.
    for (QWidget *w : findChildren<QWidget *>())
        w->installEventFilter(this);

    connect(m_ui->boutonEnregistrer, &QPushButton::clicked, this, &FenetreEnrolement::Enregistrer);
    connect(m_ui->boutonEcouter, &QPushButton::clicked, this, &FenetreEnrolement::Ecouter);
    connect(m_ui->boutonSupprimer, &QPushButton::clicked, this, &FenetreEnrolement::Supprimer);
    connect(m_ui->tablePrises, &QTableWidget::currentCellChanged, this, [this] { Afficher(); });
    connect(m_ui->cbAlterations, &QCheckBox::toggled, this, &FenetreEnrolement::setAlterations);
    // Closing the window in the middle of listening also stops the capture. The flag falls first,
    // so blocks still queued are dropped by Alimenter().
    connect(this, &QDialog::finished, this, [this] {
        if (m_ecoute) {
            m_ecoute = false;
            emit captureDemandee(false);
        }
    });

    // Takes of the two words already kept show that the learner wanted them.
    bool dejaLa = false;
    for (int mot = Voix::NbNoms; mot < Voix::NbMots; ++mot) {
        // Any state but absente counts, an unusable take included.
        for (int prise = 1; prise <= Voix::PrisesParNom; ++prise)
            dejaLa = dejaLa || m_modele.PriseDe(mot, prise).etat != ModeleEnrolement::Etat::absente;
    }
    m_ui->cbAlterations->setChecked(alterations || dejaLa);
    // setChecked() emits toggled only when the box changes; this call sets the model and the rows
    // when it does not.
    setAlterations(m_ui->cbAlterations->isChecked());
    int nom = 0;
    int prise = 1;
    m_modele.Suivante(nom, prise);
    Selectionner(nom, prise);
}

void FenetreEnrolement::setAlterations(bool alterations)
{
    // When this changes the box, toggled calls the method again; the nested call finds the box
    // already set, so it goes no deeper.
    m_ui->cbAlterations->setChecked(alterations);
    m_modele.setAlterations(alterations);
    for (int mot = Voix::NbNoms; mot < Voix::NbMots; ++mot)
        m_ui->tablePrises->setRowHidden(mot, !alterations);
    // The take that is now asked for first.
    int nom = 0;
    int prise = 1;
    // While listening there is no jump to a missing take. If none is missing and the selected row
    // has just been hidden, the selection moves to the last name still visible.
    if (!m_ecoute && m_modele.Suivante(nom, prise))
        Selectionner(nom, prise);
    else if (!alterations && NomChoisi() >= Voix::NbNoms)
        Selectionner(Voix::NbNoms - 1, PriseChoisie());
    Afficher();
}

FenetreEnrolement::~FenetreEnrolement() = default;

void FenetreEnrolement::Selectionner(int nom, int prise)
{
    const int derniere = m_modele.Alterations() ? Voix::NbMots - 1 : Voix::NbNoms - 1;
    // Rows count from 0 but takes from 1, so take 1 is column 0. The clamp keeps the selection off
    // the hidden rows.
    m_ui->tablePrises->setCurrentCell(std::clamp(nom, 0, derniere),
                                      std::clamp(prise, 1, Voix::PrisesParNom) - 1);
    // Setting the cell that is already current emits nothing, so the refresh is asked for here as
    // well.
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

bool FenetreEnrolement::AdapterVoix() const
{
    return m_ui->cbAdapterVoix->isChecked();
}

void FenetreEnrolement::setAdapterVoix(bool adapter)
{
    m_ui->cbAdapterVoix->setChecked(adapter);
}

// Afficher() makes this button the default for Return and eventFilter() clicks it for Space, so
// both keys do the same thing.
QPushButton *FenetreEnrolement::BoutonEnEvidence() const
{
    // Listening, or a take to record: the record button; all done: "Fermer".
    int nom = 0;
    int prise = 1;
    if (m_ecoute || m_modele.Suivante(nom, prise)
        || m_modele.PriseDe(NomChoisi(), PriseChoisie()).etat != ModeleEnrolement::Etat::prete) {
        return m_ui->boutonEnregistrer;
    }
    return m_ui->boiteBoutons->button(QDialogButtonBox::Close);
}

bool FenetreEnrolement::eventFilter(QObject *objet, QEvent *evenement)
{
    // Space, like Return, presses the highlighted button, wherever the focus is; but the check
    // boxes keep their own Space.
    if (evenement->type() == QEvent::KeyPress && objet != m_ui->cbAdapterVoix
        && objet != m_ui->cbAlterations) {
        const auto *touche = static_cast<QKeyEvent *>(evenement);
        if (touche->key() == Qt::Key_Space && touche->modifiers() == Qt::NoModifier) {
            if (QPushButton *b = BoutonEnEvidence(); b && b->isEnabled())
                b->click();
            // Swallowed even when the button is disabled; otherwise Space would also reach
            // whichever button has the focus.
            return true;
        }
    }
    return QDialog::eventFilter(objet, evenement);
}

void FenetreEnrolement::Afficher()
{
    for (int nom = 0; nom < Voix::NbMots; ++nom) {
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
    const ModeleEnrolement::Etat etat = m_modele.PriseDe(nom, prise).etat;
    int suivant = 0;
    int priseSuivante = 1;
    const bool reste = m_modele.Suivante(suivant, priseSuivante);
    // While listening the prompt names the take being recorded, kept in m_nom and m_prise;
    // otherwise it follows the selection.
    if (m_ecoute)
        m_ui->consigne->setText(ModeleEnrolement::Consigne(m_nom, m_prise));
    else if (!reste && etat == ModeleEnrolement::Etat::prete)
        m_ui->consigne->setText(
                QStringLiteral("Vos %1 prises sont prêtes.").arg(m_modele.PrisesDemandees()));
    else
        m_ui->consigne->setText(ModeleEnrolement::Consigne(nom, prise));
    m_ui->boutonEnregistrer->setText(m_ecoute ? QStringLiteral("Arrêter")
                                     : etat == ModeleEnrolement::Etat::absente
                                             ? QStringLiteral("Commencer")
                                             : QStringLiteral("Refaire"));
    m_ui->boutonEcouter->setEnabled(!m_ecoute && etat == ModeleEnrolement::Etat::prete);
    m_ui->boutonSupprimer->setEnabled(!m_ecoute && etat != ModeleEnrolement::Etat::absente);
    // Locked while listening, so that a click cannot move the selection away from the take being
    // recorded.
    m_ui->tablePrises->setEnabled(!m_ecoute);
    m_ui->cbAlterations->setEnabled(!m_ecoute);
    QPushButton *evidence = BoutonEnEvidence();
    for (QPushButton *b : findChildren<QPushButton *>())
        b->setDefault(b == evidence);
}

void FenetreEnrolement::Dire(const QString &message, bool erreur)
{
    m_ui->message->setText(message);
    // An empty style sheet removes the red left by an earlier error.
    m_ui->message->setStyleSheet(erreur ? QStringLiteral("color: #b00020;") : QString());
}

void FenetreEnrolement::Enregistrer()
{
    if (m_ecoute) {
        Arreter();
        Dire(QStringLiteral("Écoute arrêtée."), false);
        Afficher();
        return;
    }
    m_nom = NomChoisi();
    m_prise = PriseChoisie();
    m_ecoute = true;
    // No real rate is 0, so the first block makes Alimenter() restart the cutter and nothing of an
    // earlier session is joined to this one.
    m_frequence = 0;
    Dire(QStringLiteral("Je vous écoute : dites le nom affiché, puis le suivant."), false);
    Afficher();
    // Emitted last: the capture may fail inside this very call, and CaptureImpossible() only
    // speaks while m_ecoute is set. Its message would be overwritten if the lines above came
    // after.
    emit captureDemandee(true);
}

// Redrawing is left to the caller: Enregistrer() calls Afficher(), Garder() gets it through
// Selectionner().
void FenetreEnrolement::Arreter()
{
    if (!m_ecoute)
        return;
    m_ecoute = false;
    m_ui->niveau->setValue(-60);
    emit captureDemandee(false);
}

void FenetreEnrolement::Alimenter(const float *echantillons, int nb, int frequence)
{
    if (!m_ecoute)
        return;
    if (frequence != m_frequence) {
        m_frequence = frequence;
        m_decoupeur.Commencer(frequence);
    }
    const bool prise = m_decoupeur.Ajouter(echantillons, nb);
    // The level is held between -60 and 0: -72.4 shows as -60 and -12.6 as -13. This comes before
    // Garder(), which may stop the session and put the meter back to -60.
    m_ui->niveau->setValue(std::clamp(int(std::lround(m_decoupeur.Niveau())), -60, 0));
    if (prise)
        Garder(m_decoupeur.Prise());
}

void FenetreEnrolement::Garder(const std::vector<float> &prise)
{
    QString erreur;
    if (!m_modele.Garder(m_nom, m_prise, prise, &erreur)) {
        // Said plainly, and the same name asked again.
        Dire(erreur, true);
        Selectionner(m_nom, m_prise);
        return;
    }
    // Copies, because the message below still has to name the take just kept; the target moves on
    // only afterwards, and listening continues without a click.
    int nom = m_nom;
    int numero = m_prise;
    if (m_modele.Suivante(nom, numero)) {
        Dire(QStringLiteral("Prise « %1 » n° %2 gardée.").arg(TexteDuNomVoix(m_nom)).arg(m_prise),
             false);
        m_nom = nom;
        m_prise = numero;
        Selectionner(nom, numero);
        return;
    }
    Arreter();
    Dire(QStringLiteral("Toutes les prises sont prêtes : vous pouvez vérifier vos réponses à la "
                        "voix."),
         false);
    Selectionner(m_nom, m_prise);
}

void FenetreEnrolement::CaptureImpossible(const QString &message)
{
    // An error that arrives after listening has stopped must not replace the message on show.
    if (!m_ecoute)
        return;
    m_ecoute = false;
    m_ui->niveau->setValue(-60);
    Dire(message, true);
    Afficher();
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
    // The button is enabled only for a take that exists, outside listening; the selection stays,
    // so the same take can be recorded again at once.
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
        // The queued call runs after this one has returned, so it carries its own samples rather
        // than the block's pointer.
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
extern "C" void portelecteur_ma_voix(QWidget *parent,
                                     const QString *dossier,
                                     const QString *source,
                                     bool *adapterVoix)
{
    // The function is looked up by name, which carries no type: this stops the build if its
    // signature drifts from the alias the caller uses.
    static_assert(std::is_same_v<decltype(portelecteur_ma_voix), FenetreMaVoix>);
    // "dièse" and "bémol" are asked for while a key or accidentals are chosen.
    Extras extras;
    ChargerExtras(extras);
    const bool alterations = extras.NotesAlterables();
    FenetreEnrolement fenetre(parent, *dossier, alterations);
    if (adapterVoix)
        fenetre.setAdapterVoix(*adapterVoix);
    // Declared after the window, hence destroyed before it: the capture stops while the window it
    // feeds still exists.
    MicroEnrolement micro(fenetre, *source);
    fenetre.exec();
    // Written back however the window was closed; with a null pointer the choice is dropped.
    if (adapterVoix)
        *adapterVoix = fenetre.AdapterVoix();
}

extern "C" bool portelecteur_voix_prete(const QString *dossier, bool alterations, QString *raison)
{
    static_assert(std::is_same_v<decltype(portelecteur_voix_prete), EtatDeLaVoix>);
    // VoixPrete() takes the reason first, whereas the entry point has it last.
    return VoixPrete(raison, *dossier, alterations);
}
