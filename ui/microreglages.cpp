/*
 * Builds the panel of microphone settings and keeps its tester in step with what the lists show.
 * Charger fills the five lists from an Extras with their signals blocked, then calls Transmettre
 * once; after that, a change of index in a list calls Transmettre, which reads the lists back
 * through Appliquer and hands the values to the tester. The data of the selected items are the
 * settings shown: no other copy is kept here. Tuning uses a listener of its own, started only once
 * a running test has been stopped, and its result goes into the reference pitch list like a choice
 * made by hand.
 */
#include "ui/microreglages.h"

#include "inputs/accordage.h"
#include "inputs/accordeur.h"
#include "inputs/capture.h"
#include "ui/microtesteur.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <type_traits>

// With +2, a sounding Si♭ (MIDI 70) is read as Do (72). Charger finds an entry by its semitones
// and takes the first match, so two entries must not share a value.
QList<ChoixTransposition> ChoixDeTransposition()
{
    // Written = sounding + semitones: a clarinet in Si♭ sounds a tone below what it reads.
    return {
            {QStringLiteral("aucune (instrument en ut)"), 0},
            {QStringLiteral("Si♭\u00a0: clarinette, trompette, saxophone soprano (+2)"), 2},
            {QStringLiteral("Si♭ grave\u00a0: saxophone ténor, clarinette basse (+14)"), 14},
            {QStringLiteral("Mi♭\u00a0: saxophone alto (+9)"), 9},
            {QStringLiteral("Mi♭ grave\u00a0: saxophone baryton (+21)"), 21},
            {QStringLiteral("Mi♭ aigu\u00a0: petite clarinette (−3)"), -3},
            {QStringLiteral("Fa\u00a0: cor, cor anglais (+7)"), 7},
            {QStringLiteral("octave\u00a0: guitare, voix de ténor en clé de sol (+12)"), 12},
    };
}

ReglagesMicro::ReglagesMicro(QWidget *parent)
    : ReglagesEcoute(parent)
{
    m_entree = new QComboBox(this);
    m_entree->setObjectName(QStringLiteral("entreeMicro"));
    m_mode = new QComboBox(this);
    m_mode->setObjectName(QStringLiteral("modeMicro"));
    m_mode->addItem(QStringLiteral("instrument à son fixe"), int(ModeMicro::instrument));
    m_mode->addItem(QStringLiteral("voix"), int(ModeMicro::voix));
    m_transposition = new QComboBox(this);
    m_transposition->setObjectName(QStringLiteral("transpositionMicro"));
    m_diapason = new QComboBox(this);
    m_diapason->setObjectName(QStringLiteral("diapasonMicro"));
    // One entry per whole hertz, both bounds included, with the number as data: a value within the
    // bounds is thus found by findData.
    for (int hertz = Extras::DiapasonMin; hertz <= Extras::DiapasonMax; ++hertz)
        m_diapason->addItem(QStringLiteral("La = %1\u00a0Hz").arg(hertz), hertz);
    m_accorder = new QPushButton(QStringLiteral("Accorder sur mon instrument…"), this);
    m_accorder->setObjectName(QStringLiteral("accorderMicro"));
    m_etatAccordage = new QLabel(this);
    m_etatAccordage->setObjectName(QStringLiteral("etatAccordage"));
    m_etatAccordage->setWordWrap(true);
    m_etatAccordage->hide();
    m_justesse = new QComboBox(this);
    m_justesse->setObjectName(QStringLiteral("justesseMicro"));
    m_justesse->addItem(QStringLiteral("lecture (note la plus proche)"),
                        int(JustesseExigee::lecture));
    m_justesse->addItem(QStringLiteral("±30 cents"), int(JustesseExigee::cents30));
    m_justesse->addItem(QStringLiteral("±15 cents"), int(JustesseExigee::cents15));
    m_testeur = new TesteurMicro(this);
    m_accordage = new AccordageMicro(this);

    // The tester's note wraps: a form's spanning row would not give it the height it needs.
    auto *colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(0, 0, 0, 0);
    auto *formulaire = new QFormLayout;
    formulaire->addRow(QStringLiteral("Entrée\u00a0:"), m_entree);
    formulaire->addRow(QStringLiteral("Micro\u00a0:"), m_mode);
    formulaire->addRow(QStringLiteral("Transposition\u00a0:"), m_transposition);
    auto *diapason = new QHBoxLayout;
    diapason->addWidget(m_diapason);
    diapason->addWidget(m_accorder);
    diapason->addStretch();
    formulaire->addRow(QStringLiteral("Diapason\u00a0:"), diapason);
    formulaire->addRow(QStringLiteral("Justesse exigée\u00a0:"), m_justesse);
    colonne->addLayout(formulaire);
    colonne->addWidget(m_etatAccordage);
    colonne->addWidget(m_testeur);

    // Connected before the first Charger, which blocks these signals while it fills the lists and
    // calls Transmettre itself at the end.
    for (QComboBox *liste : {m_entree, m_mode, m_transposition, m_diapason, m_justesse}) {
        connect(liste, &QComboBox::currentIndexChanged, this, &ReglagesMicro::Transmettre);
    }
    connect(m_accorder, &QPushButton::clicked, this, &ReglagesMicro::Accorder);
    connect(m_accordage, &AccordageMicro::progression, this, [this](int notes, int voulues) {
        m_etatAccordage->setText(
                QStringLiteral("Jouez quelques notes tenues, l’une après l’autre… (%1 sur %2)")
                        .arg(notes)
                        .arg(voulues));
    });
    connect(m_accordage, &AccordageMicro::accorde, this, [this](double hertz) {
        // The list holds whole hertz only, so the pitch found is rounded first: 441.6 gives 442.
        const int arrondi = int(std::lround(hertz));
        // Outside the bounds findData would return -1 and leave the list without a choice. The
        // pitch is reported instead, and the list keeps its value.
        if (arrondi < Extras::DiapasonMin || arrondi > Extras::DiapasonMax) {
            FinirAccordage(QStringLiteral("Votre instrument est accordé à La = %1\u00a0Hz, hors "
                                          "de la plage permise (%2 à %3\u00a0Hz) : réglez le "
                                          "diapason à la main.")
                                   .arg(arrondi)
                                   .arg(Extras::DiapasonMin)
                                   .arg(Extras::DiapasonMax));
            return;
        }
        // When this changes the index, Transmettre runs at once and the tester has the new pitch
        // before the tuning is closed.
        m_diapason->setCurrentIndex(m_diapason->findData(arrondi));
        FinirAccordage(
                QStringLiteral("Votre instrument est accordé à La = %1\u00a0Hz").arg(arrondi));
    });
    connect(m_accordage, &AccordageMicro::erreur, this, &ReglagesMicro::FinirAccordage);
    // Fills the lists with the default settings, so that Appliquer and the tester have values to
    // read even before the owner calls Charger. In a constructor the call runs this class's own
    // version.
    Charger(Extras{});
}

void ReglagesMicro::Charger(const Extras &extras)
{
    // Clearing and refilling would otherwise emit currentIndexChanged and run Transmettre on
    // half-filled lists, restarting a running test with values that nobody chose. The blockers
    // last until the function returns.
    const QSignalBlocker b1(m_entree), b2(m_mode), b3(m_transposition), b4(m_diapason),
            b5(m_justesse);

    m_entree->clear();
    m_entree->addItem(QStringLiteral("entrée par défaut"), QString());
    for (const EntreeAudio &entree : EntreesAudio()) {
        const QString libelle = entree.parDefaut
                                        ? QStringLiteral("%1 (par défaut)").arg(entree.description)
                                        : entree.description;
        m_entree->addItem(libelle, entree.nom);
    }
    // findData returns -1 when no input listed now has the saved name.
    int indice = m_entree->findData(extras.Micro);
    if (indice < 0) {
        // An input that is unplugged now: keep it, so that confirming does not forget it.
        m_entree->addItem(QStringLiteral("%1 (absente)").arg(extras.Micro), extras.Micro);
        indice = m_entree->count() - 1;
    }
    m_entree->setCurrentIndex(indice);

    m_mode->setCurrentIndex(m_mode->findData(int(extras.MicroMode)));

    // Rebuilt at each call, so that an entry added below for an earlier value does not stay in the
    // list.
    m_transposition->clear();
    for (const ChoixTransposition &choix : ChoixDeTransposition())
        m_transposition->addItem(choix.libelle, choix.demiTons);
    indice = m_transposition->findData(extras.Transposition);
    // A value that is not offered gets an entry of its own, so that Appliquer gives it back
    // unchanged: 5 is shown as "5 demi-tons".
    if (indice < 0) {
        m_transposition->addItem(QStringLiteral("%1 demi-tons").arg(extras.Transposition),
                                 extras.Transposition);
        indice = m_transposition->count() - 1;
    }
    m_transposition->setCurrentIndex(indice);

    // Without the clamp, a value out of range would select nothing, and Appliquer would then write
    // 0, which is what an empty QVariant converts to.
    m_diapason->setCurrentIndex(m_diapason->findData(
            std::clamp(extras.DiapasonLa, Extras::DiapasonMin, Extras::DiapasonMax)));
    m_justesse->setCurrentIndex(m_justesse->findData(int(extras.Justesse)));

    // Called directly, since the blocked lists have told the tester nothing.
    Transmettre();
}

// Only these five fields are written; the others in `extras` keep what the caller put there. The
// two enumerations travel as int in the item data and are cast back here.
void ReglagesMicro::Appliquer(Extras &extras) const
{
    extras.Micro = m_entree->currentData().toString();
    extras.MicroMode = ModeMicro(m_mode->currentData().toInt());
    extras.Transposition = m_transposition->currentData().toInt();
    extras.DiapasonLa = m_diapason->currentData().toInt();
    extras.Justesse = JustesseExigee(m_justesse->currentData().toInt());
}

// All five values are sent whichever list changed. The tester's setters ignore a value equal to
// the one they hold, so a running test restarts only for a real change.
void ReglagesMicro::Transmettre()
{
    Extras extras;
    Appliquer(extras);
    m_testeur->setSource(extras.Micro);
    m_testeur->setMode(extras.MicroMode);
    m_testeur->setTransposition(extras.Transposition);
    m_testeur->setDiapason(extras.DiapasonLa);
    m_testeur->setJustesse(extras.Justesse);
}

// The button both starts and stops: while a tuning is running, a press ends it with no message.
void ReglagesMicro::Accorder()
{
    if (m_accordage->EnCours()) {
        FinirAccordage(QString());
        return;
    }
    // One listener at a time on the microphone.
    if (m_testeur->EnTest())
        m_testeur->Tester();
    QString erreur;
    // The tuning starts from the input and the pitch shown in the lists now; a later change of
    // list is not passed on to it.
    if (!m_accordage->Demarrer(
                m_entree->currentData().toString(), m_diapason->currentData().toInt(), &erreur)) {
        FinirAccordage(erreur);
        return;
    }
    m_accorder->setText(QStringLiteral("Arrêter"));
    m_etatAccordage->setText(QStringLiteral("Jouez quelques notes tenues, l’une après l’autre… "
                                            "(0 sur %1)")
                                     .arg(Accordeur::NotesVoulues));
    m_etatAccordage->show();
}

// Every end of a tuning comes through here: a pitch found, a failure, a second press or the panel
// being hidden. It stops the listener and gives the button its first text back; an empty `texte`
// hides the status line.
void ReglagesMicro::FinirAccordage(const QString &texte)
{
    m_accordage->Arreter();
    m_accorder->setText(QStringLiteral("Accorder sur mon instrument…"));
    m_etatAccordage->setText(texte);
    m_etatAccordage->setVisible(!texte.isEmpty());
}

// Leaving the page or closing the dialog ends the tuning. The test on EnCours keeps the message of
// a finished tuning, which an unconditional call would erase.
void ReglagesMicro::hideEvent(QHideEvent *event)
{
    if (m_accordage->EnCours())
        FinirAccordage(QString());
    QWidget::hideEvent(event);
}

// The module "ecoute": the microphone's settings in "Préférences…".
extern "C" ReglagesEcoute *portelecteur_reglages_micro(QWidget *parent)
{
    // A C symbol carries no parameter types, so a signature that differs from the type
    // FabriqueReglagesMicro would go unnoticed when the symbol is looked up. This makes it a
    // compile error.
    static_assert(std::is_same_v<decltype(portelecteur_reglages_micro), FabriqueReglagesMicro>);
    return new ReglagesMicro(parent);
}
