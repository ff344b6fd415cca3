/*
 * Runs the settings dialog on a draft, so that nothing reaches the settings in force before "Ok".
 * Each opening copies the settings into the draft, then the draft into the controls. The
 * metronome, verification and clef controls write to the draft as they change, because other
 * controls are enabled from it; the others are read back together on confirmation. What the voice
 * and note-choice dialogs change in the settings goes to the draft too. Confirming reads the
 * controls, then the two staff ranges, then copies the draft into the settings and stores them.
 */
#include "ui/preferences.h"
#include "ui_preferences.h"

#include "engine/grandeportee.h"
#include "engine/tonalite.h"
#include "inputs/midientree.h"
#include "inputs/voixgabarits.h"
#include "journal/journal.h"
#include "journal/lecture.h"
#include "practice/reponse.h"
#include "ui/enrolement.h"
#include "ui/microreglages.h"
#include "ui/molette.h"
#include "ui/noteschoisies.h"
#include "ui/presentateur.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScreen>
#include <QScrollArea>
#include <QShowEvent>

#include <algorithm>

namespace {

// The key drawn at every exercise, among the combo's counts of sharps and flats.
constexpr int ArmureAuHasard = 99;

} // namespace

// Keeps a reference to the caller's settings, which must outlive this object. The draft starts as
// their copy, so it holds real values even before the first Ouvrir().
ReglesPreferences::ReglesPreferences(Extras &extras)
    : brouillon(extras)
    , m_extras(extras)
{}

QString ReglesPreferences::Confirmer()
{
    // Copied before the write, so a failed save does not undo the change: the caller gets the
    // message while the new values already apply.
    m_extras = brouillon;
    QString message;
    if (EnregistrerExtras(m_extras, &message))
        return {};
    return message;
}

// Judges each staff on its own: a good range goes into the draft even when the other staff's is
// refused.
QString ReglesPreferences::ChoisirEtendues(const EtenduePortee &sol, const EtenduePortee &fa)
{
    QString message;
    const auto choisir = [&message](EtenduePortee &reglage,
                                    const EtenduePortee &montree,
                                    TypeDeCle cle,
                                    const QString &portee) {
        // Equal notes pass: a range may hold a single note.
        if (montree.basse <= montree.haute) {
            reglage = montree;
            return;
        }
        if (!message.isEmpty())
            message += QLatin1Char('\n');
        // `reglage` has not been touched at this point, so %4 and %5 name the range that is kept.
        // Giving all five texts to one arg() call replaces them in a single pass.
        message += QStringLiteral("Grande portée, %1 : la note la plus basse (%2) est au-dessus "
                                  "de la plus haute (%3). L'étendue précédente (%4 à %5) est "
                                  "conservée ; choisissez une note la plus basse au-dessous de "
                                  "la plus haute.")
                           .arg(portee,
                                TexteSonnant(cle, montree.basse),
                                TexteSonnant(cle, montree.haute),
                                TexteSonnant(cle, reglage.basse),
                                TexteSonnant(cle, reglage.haute));
    };
    choisir(brouillon.EtendueSol, sol, TypeDeCle::sol, QStringLiteral("portée de sol"));
    choisir(brouillon.EtendueFa, fa, TypeDeCle::fa, QStringLiteral("portée de fa"));
    return message;
}

QList<ReglesPreferences::ChoixMidi>
ReglesPreferences::ChoixDesClaviers(const Appareils &claviers) const
{
    QList<ChoixMidi> choix{{QString(), QStringLiteral("le premier clavier trouvé")}};
    bool present = brouillon.ClavierMidi.isEmpty();
    for (const Appareil &clavier : claviers.liste) {
        choix.append({clavier.id, clavier.description});
        present |= clavier.id == brouillon.ClavierMidi;
    }
    // Only the id is known for a missing keyboard, so it serves as text too: a stored "X" becomes
    // the entry "X (absent)" whose data is still "X", which Montrer() can then find and select.
    if (!present)
        choix.append({brouillon.ClavierMidi, brouillon.ClavierMidi + QStringLiteral(" (absent)")});
    return choix;
}

// Builds the controls once; their values come from Montrer() at each opening. The settings must
// outlive the dialog. The message presenter, keyboard list, voice folder and statistics get
// defaults here, which the setters can replace.
TPreferences::TPreferences(Extras &extras, QWidget *parent)
    : QDialog(parent)
    , m_ui(std::make_unique<Ui::TPreferences>())
    , m_regles(extras)
    , m_presentateur(&PresentateurParDefaut())
    , m_listeMidi([] { return AppareilsDe(Verification::midi); })
    , m_dossierVoix(DossierDesPrises())
    , m_statistiques([](TypeDeCle cle, NumeroNote bas, NumeroNote haut) {
        return LectureJournal(CheminDuJournal()).Statistiques(cle, bas, haut);
    })
{
    m_ui->setupUi(this);
    for (const GenreVerification &genre : GenresVerification)
        m_ui->cbVerification->addItem(QString::fromUtf8(genre.libelle), int(genre.verification));
    // Connected after the list is filled: adding the first item to an empty combo changes its
    // current index, which would write that first entry into the draft.
    connect(m_ui->cbVerification, &QComboBox::currentIndexChanged, this, [this] {
        m_regles.brouillon.Verif = Verification(m_ui->cbVerification->currentData().toInt());
        m_ui->cbOctaveIgnoree->setEnabled(m_regles.OctaveDisponible());
    });
    connect(m_ui->rbIntegre, &QRadioButton::toggled, this, [this](bool integre) {
        m_regles.brouillon.Metronome
                = integre ? SortieMetronome::integre : SortieMetronome::externe;
        m_ui->cbAccent->setEnabled(m_regles.AccentDisponible());
    });
    MontrerReglagesMicro();
    for (const GenreInstrument &genre : InstrumentsNote())
        m_ui->cbInstrument->addItem(QString::fromUtf8(genre.libelle), int(genre.valeur));
    // Covers the user's clicks; Montrer() sets the same state itself, as no signal comes when the
    // box already has the right value.
    connect(m_ui->cbEntendreNote, &QCheckBox::toggled, m_ui->cbInstrument, &QWidget::setEnabled);

    m_ui->cbCle->addItem(QStringLiteral("Celle des paramètres (sol ou fa)"),
                         int(CleChoisie::specifiee));
    m_ui->cbCle->addItem(QStringLiteral("Ut 3e (alto)"), int(CleChoisie::ut3));
    m_ui->cbCle->addItem(QStringLiteral("Ut 4e (ténor)"), int(CleChoisie::ut4));
    m_ui->cbCle->addItem(QStringLiteral("Sol 8 (sonne une octave plus bas)"),
                         int(CleChoisie::sol8));
    m_ui->cbCle->addItem(QStringLiteral("Grande portée (piano)"), int(CleChoisie::piano));
    // The four range combos must exist before the clef can change: MontrerEtendues() uses them
    // without a null check.
    PreparerEtendues();
    connect(m_ui->cbCle, &QComboBox::currentIndexChanged, this, [this] {
        m_regles.brouillon.Cle = CleChoisie(m_ui->cbCle->currentData().toInt());
        MontrerEtendues();
    });
    // Each entry carries its signed key number as data. ArmureAuHasard has to stay outside this
    // span, or findData() would confuse a real key with the random one.
    for (int armure = -Extras::ArmureMax; armure <= Extras::ArmureMax; ++armure)
        m_ui->cbArmure->addItem(NomDeLArmure(armure), armure);
    m_ui->cbArmure->addItem(QStringLiteral("Au hasard à chaque exercice"), ArmureAuHasard);
    connect(m_ui->cbArmure, &QComboBox::currentIndexChanged, this, &TPreferences::MontrerEtatVoix);
    m_ui->cbAlterations->addItem(QStringLiteral("Aucune"), int(NiveauAlterations::aucune));
    m_ui->cbAlterations->addItem(QStringLiteral("Rares"), int(NiveauAlterations::rares));
    m_ui->cbAlterations->addItem(QStringLiteral("Fréquentes"), int(NiveauAlterations::frequentes));
    connect(m_ui->cbAlterations,
            &QComboBox::currentIndexChanged,
            this,
            &TPreferences::MontrerEtatVoix);
    connect(m_ui->btMaVoix, &QPushButton::clicked, this, &TPreferences::btMaVoixClick);
    connect(m_ui->btNotesChoisies,
            &QPushButton::clicked,
            this,
            &TPreferences::btNotesChoisiesClick);
    connect(m_ui->btOk, &QPushButton::clicked, this, &TPreferences::btOkClick);
    connect(m_ui->btAnnuler, &QPushButton::clicked, this, &QDialog::reject);

    // The group boxes scroll above the buttons: together they are taller than a small screen.
    m_contenu = new QWidget;
    m_contenu->setObjectName(QStringLiteral("contenuPreferences"));
    auto *disposition = new QVBoxLayout(m_contenu);
    disposition->setContentsMargins(0, 0, 0, 0);
    // A widget sits in one layout at a time: each box leaves the form's layout, then addWidget()
    // makes it a child of m_contenu. The list's order is the order on screen.
    for (QWidget *groupe :
         {m_ui->gbSon, m_ui->gbVerification, m_ui->gbMidi, m_ui->gbMicro, m_ui->gbAffichage}) {
        m_ui->dispositionSujets->removeWidget(groupe);
        disposition->addWidget(groupe);
    }
    disposition->addStretch();
    auto *defilement = new QScrollArea(this);
    defilement->setObjectName(QStringLiteral("defilementPreferences"));
    defilement->setWidgetResizable(true);
    defilement->setFrameShape(QFrame::NoFrame);
    // Width is not scrolled; showEvent() makes the window at least 40 pixels wider than the
    // contents ask for.
    defilement->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    defilement->setWidget(m_contenu);
    MoletteDefileLaZone(defilement);
    m_ui->dispositionSujets->insertWidget(0, defilement, 1);
}

void TPreferences::PreparerEtendues()
{
    // Each staff's notes within four ledger lines, named as they sound.
    const auto remplir = [this](QComboBox *&combo, const char *nom, TypeDeCle cle) {
        combo = new QComboBox(m_ui->gbAffichage);
        combo->setObjectName(QString::fromLatin1(nom));
        const int ligneDuBas = cle == TypeDeCle::fa ? LigneDuBasFa : LigneDuBasSol;
        // Notes are numbered by staff step, two from one line to the next. With the bottom line at
        // L the top one is L + 8, so four ledger lines either way give L - 8 to L + 16, 25 notes.
        for (int note = ligneDuBas - 8; note <= ligneDuBas + 16; ++note)
            combo->addItem(TexteSonnant(cle, NumeroNote(note)), note);
    };
    remplir(m_solBasse, "cbEtendueSolBasse", TypeDeCle::sol);
    remplir(m_solHaute, "cbEtendueSolHaute", TypeDeCle::sol);
    remplir(m_faBasse, "cbEtendueFaBasse", TypeDeCle::fa);
    remplir(m_faHaute, "cbEtendueFaHaute", TypeDeCle::fa);
    const auto ligne = [this](const QString &libelle, QComboBox *basse, QComboBox *haute) {
        auto *rangee = new QHBoxLayout;
        rangee->addWidget(basse);
        rangee->addWidget(new QLabel(QStringLiteral("à"), m_ui->gbAffichage));
        rangee->addWidget(haute);
        rangee->addStretch();
        auto *etiquette = new QLabel(libelle, m_ui->gbAffichage);
        etiquette->setBuddy(basse);
        m_ui->dispositionNotation->insertRow(1, etiquette, rangee);
    };
    // Inserted after the clef's row, the bass staff's first so that the treble's stands above.
    ligne(QStringLiteral("Portée de fa :"), m_faBasse, m_faHaute);
    ligne(QStringLiteral("Portée de sol :"), m_solBasse, m_solHaute);
    // Reached after the clef, before the key.
    setTabOrder(m_ui->cbCle, m_solBasse);
    // Each call places its second widget right after its first, so the chain has to be built in
    // this order.
    setTabOrder(m_solBasse, m_solHaute);
    setTabOrder(m_solHaute, m_faBasse);
    setTabOrder(m_faBasse, m_faHaute);
    setTabOrder(m_faHaute, m_ui->cbArmure);
}

void TPreferences::MontrerEtendues()
{
    const Extras &e = m_regles.brouillon;
    const auto montrer = [](QComboBox *combo, NumeroNote note) {
        // findData() gives -1 for a note outside the combo's 25; the first entry is then selected
        // instead of none.
        combo->setCurrentIndex(std::max(combo->findData(int(note)), 0));
    };
    montrer(m_solBasse, e.EtendueSol.basse);
    montrer(m_solHaute, e.EtendueSol.haute);
    montrer(m_faBasse, e.EtendueFa.basse);
    montrer(m_faHaute, e.EtendueFa.haute);
    const bool disponibles = m_regles.EtenduesDisponibles();
    for (QComboBox *combo : {m_solBasse, m_solHaute, m_faBasse, m_faHaute})
        combo->setEnabled(disponibles);
}

// Defined here because unique_ptr needs the complete Ui::TPreferences, which the header only
// declares.
TPreferences::~TPreferences() = default;

void TPreferences::setPresentateur(PresentateurMessages *presentateur)
{
    // Null brings back the default, so m_presentateur can be used without a check.
    m_presentateur = presentateur ? presentateur : &PresentateurParDefaut();
}

void TPreferences::setListeMidi(std::function<Appareils()> liste)
{
    // An empty function would throw when Montrer() calls it, so it is replaced by the default
    // list.
    m_listeMidi
            = liste ? std::move(liste)
                    : std::function<Appareils()>([] { return AppareilsDe(Verification::midi); });
}

void TPreferences::setDossierVoix(const QString &dossier)
{
    m_dossierVoix = dossier;
}

void TPreferences::showEvent(QShowEvent *event)
{
    // Whatever a cancelled opening left in the draft is dropped before the controls are filled
    // from it.
    m_regles.Ouvrir();
    Montrer();
    // The lists and the states just shown change what the dialog needs: it was sized before.
    // Its wrapped labels need their height at the width chosen, which adjustSize() may miss.
    adjustSize();
    // As tall as the group boxes need, but no taller than the screen: the rest scrolls.
    const int largeur = std::max(width(), m_contenu->sizeHint().width() + 40);
    // The 40 pixels added to the width are taken off again, so the height is asked for the
    // contents' own share: a hint of 500 gives a window of 540, if it was not already wider,
    // measured at 500.
    const int contenu = m_contenu->hasHeightForWidth() ? m_contenu->heightForWidth(largeur - 40)
                                                       : m_contenu->sizeHint().height();
    const QMargins marges = layout()->contentsMargins();
    int hauteur = contenu + m_ui->dispositionBoutons->sizeHint().height() + marges.top()
                  + marges.bottom() + 2 * layout()->spacing();
    // Leaves 60 pixels of the usable height free, so 1080 allows 1020 at most. screen() can be
    // null, and the height is then not limited.
    if (const QScreen *ecran = screen())
        hauteur = std::min(hauteur, ecran->availableGeometry().height() - 60);
    resize(largeur, hauteur);
    QDialog::showEvent(event);
}

void TPreferences::Montrer()
{
    // A copy: the radio buttons write into the draft as they change.
    const Extras e = m_regles.brouillon;
    const bool integre = e.Metronome == SortieMetronome::integre;
    m_ui->rbIntegre->setChecked(integre);
    m_ui->rbExterne->setChecked(!integre);
    m_ui->cbAccent->setChecked(e.AccentAffichage);
    // Set outright: the toggled handler does not run when the button already had this state.
    m_ui->cbAccent->setEnabled(m_regles.AccentDisponible());

    m_ui->cbVerification->setCurrentIndex(m_ui->cbVerification->findData(int(e.Verif)));
    m_ui->cbOctaveIgnoree->setChecked(e.OctaveIgnoree);
    m_ui->cbOctaveIgnoree->setEnabled(m_regles.OctaveDisponible());
    m_ui->cbAMonRythme->setChecked(e.AMonRythme);
    m_ui->cbInsister->setChecked(e.InsisterNotesDifficiles);
    MontrerNotesChoisies();
    m_ui->cbBonneReponse->setChecked(e.BonneReponse);
    m_ui->cbEntendreNote->setChecked(e.EntendreNote);
    m_ui->cbInstrument->setCurrentIndex(
            std::max(m_ui->cbInstrument->findData(int(e.Instrument)), 0));
    m_ui->cbInstrument->setEnabled(e.EntendreNote);

    m_ui->cbPorteeAdaptee->setChecked(e.PorteeAdaptee);
    m_ui->cbCle->setCurrentIndex(std::max(m_ui->cbCle->findData(int(e.Cle)), 0));
    // Called even so, since a clef that has not changed fires no signal and the ranges would keep
    // their old contents.
    MontrerEtendues();
    // One combo shows two settings: a random key selects the ArmureAuHasard entry whatever
    // `Armure` holds, otherwise the entry of that number is selected.
    m_ui->cbArmure->setCurrentIndex(
            std::max(m_ui->cbArmure->findData(e.ArmureAuHasard ? ArmureAuHasard : e.Armure), 0));
    m_ui->cbAlterations->setCurrentIndex(
            std::max(m_ui->cbAlterations->findData(int(e.Alterations)), 0));

    // Keyboards are plugged in and out: the list is made afresh at each opening.
    const Appareils claviers = m_listeMidi();
    m_ui->cbClavierMidi->clear();
    for (const auto &choix : m_regles.ChoixDesClaviers(claviers))
        m_ui->cbClavierMidi->addItem(choix.texte, choix.nom);
    m_ui->cbClavierMidi->setCurrentIndex(std::max(m_ui->cbClavierMidi->findData(e.ClavierMidi), 0));
    m_ui->lblEtatMidi->setText(claviers.message);
    m_ui->lblEtatMidi->setVisible(!claviers.message.isEmpty());

    // Inputs too come and go: listed afresh as well.
    if (m_reglagesMicro)
        m_reglagesMicro->Charger(e);
    // Last, because it reads the key and accidentals from the combos set above.
    MontrerEtatVoix();
}

void TPreferences::MontrerReglagesMicro()
{
    // Their module is loaded when the dialog is first made, not when the program starts.
    QString erreur;
    // Null when the panel cannot be made; `erreur` then holds the text shown in its place, and the
    // other methods test the pointer before using it.
    m_reglagesMicro = CreerReglagesMicro(m_ui->gbMicro, &erreur);
    if (m_reglagesMicro) {
        m_reglagesMicro->setObjectName(QStringLiteral("reglagesMicro"));
        m_ui->dispositionReglagesMicro->addWidget(m_reglagesMicro);
        setTabOrder(m_ui->cbClavierMidi, m_reglagesMicro);
        setTabOrder(m_reglagesMicro, m_ui->btMaVoix);
    } else {
        m_sansMicro = new QLabel(erreur, m_ui->gbMicro);
        m_sansMicro->setWordWrap(true);
        m_ui->dispositionReglagesMicro->addWidget(m_sansMicro);
        m_ui->btMaVoix->setEnabled(false);
    }
}

// Reads the combos and not the draft, which gets the key and accidentals only when Relire() runs.
void TPreferences::MontrerEtatVoix()
{
    QString raison;
    // With a key or accidentals chosen in the dialog, « dièse » and « bémol » are needed too.
    const int armure = m_ui->cbArmure->currentData().toInt();
    // The random key counts as well: its value, 99, is not 0, and the key drawn may need these
    // words.
    const bool alterations = armure != 0
                             || NiveauAlterations(m_ui->cbAlterations->currentData().toInt())
                                        != NiveauAlterations::aucune;
    m_ui->lblEtatVoix->setText(VoixEnregistree(m_dossierVoix, alterations, &raison)
                                       ? QStringLiteral("Votre voix est enregistrée.")
                                       : raison);
}

void TPreferences::btMaVoixClick()
{
    // The takes are recorded from the input shown, confirmed or not.
    Extras choisi = m_regles.brouillon;
    // Goes into the copy, so trying an input for the takes does not change the draft.
    if (m_reglagesMicro)
        m_reglagesMicro->Appliquer(choisi);
    QString erreur;
    // « Améliorer ma voix » is set there, and kept with the other preferences by "Ok".
    if (!EnregistrerMaVoix(
                this, m_dossierVoix, choisi.Micro, &m_regles.brouillon.AdapterVoix, &erreur))
        m_presentateur->Afficher(this, erreur);
    MontrerEtatVoix();
}

// Copies the controls into the draft, without checks. The staff ranges are left to
// RelireEtendues(), which can refuse them; the chosen notes and AdapterVoix are already in the
// draft, written through their own dialogs.
void TPreferences::Relire()
{
    Extras &e = m_regles.brouillon;
    e.Metronome
            = m_ui->rbIntegre->isChecked() ? SortieMetronome::integre : SortieMetronome::externe;
    e.AccentAffichage = m_ui->cbAccent->isChecked();
    e.Verif = Verification(m_ui->cbVerification->currentData().toInt());
    e.OctaveIgnoree = m_ui->cbOctaveIgnoree->isChecked();
    e.AMonRythme = m_ui->cbAMonRythme->isChecked();
    e.InsisterNotesDifficiles = m_ui->cbInsister->isChecked();
    e.BonneReponse = m_ui->cbBonneReponse->isChecked();
    e.EntendreNote = m_ui->cbEntendreNote->isChecked();
    e.Instrument = InstrumentNote(m_ui->cbInstrument->currentData().toInt());
    e.ClavierMidi = m_ui->cbClavierMidi->currentData().toString();

    e.PorteeAdaptee = m_ui->cbPorteeAdaptee->isChecked();
    e.Cle = CleChoisie(m_ui->cbCle->currentData().toInt());
    const int armure = m_ui->cbArmure->currentData().toInt();
    // The reverse of Montrer(): 99 gives ArmureAuHasard true and Armure 0, while 3 gives false and
    // 3.
    e.ArmureAuHasard = armure == ArmureAuHasard;
    e.Armure = e.ArmureAuHasard ? 0 : armure;
    e.Alterations = NiveauAlterations(m_ui->cbAlterations->currentData().toInt());

    if (m_reglagesMicro)
        m_reglagesMicro->Appliquer(e);
}

QString TPreferences::RelireEtendues()
{
    const auto lue = [](const QComboBox *basse, const QComboBox *haute) {
        return EtenduePortee{NumeroNote(basse->currentData().toInt()),
                             NumeroNote(haute->currentData().toInt())};
    };
    return m_regles.ChoisirEtendues(lue(m_solBasse, m_solHaute), lue(m_faBasse, m_faHaute));
}

void TPreferences::setExercice(TypeDeCle cle, NumeroNote bas, NumeroNote haut)
{
    m_cle = cle;
    // The bounds may come in either order: 12 and 5 are kept as 5 and 12.
    m_bas = std::min(bas, haut);
    m_haut = std::max(bas, haut);
}

void TPreferences::setStatistiques(LectureStatistiques lire)
{
    // An empty function is allowed: the notes are then offered without statistics.
    m_statistiques = std::move(lire);
}

void TPreferences::MontrerNotesChoisies()
{
    m_ui->lblNotesChoisies->setText(ResumeDesNotesChoisies(m_regles.brouillon.NotesChoisies));
}

void TPreferences::btNotesChoisiesClick()
{
    // The clef the exercise will be written in, as the dialog now chooses it.
    const TypeDeCle cle = CleEnVigueur(m_cle, m_regles.brouillon.Cle);
    // The grand staff's notes are chosen as they sound, on one treble staff over both ranges
    // (its draw numbers them so).
    NumeroNote bas = m_bas;
    NumeroNote haut = m_haut;
    const bool piano = m_regles.brouillon.Cle == CleChoisie::piano;
    // References into the draft: they follow the ranges that RelireEtendues() reads a few lines
    // below.
    const EtenduePortee &sol = m_regles.brouillon.EtendueSol;
    const EtenduePortee &fa = m_regles.brouillon.EtendueFa;
    std::vector<StatistiqueNote> stats;
    if (piano) {
        // Takes the ranges now in the combos. A refusal is not shown here: the draft keeps the
        // earlier range, and btOkClick() reads the combos again and reports it.
        RelireEtendues();
        const EtenduePortee e = EtendueSonnante(sol, fa);
        bas = e.basse;
        haut = e.haute;
        // Each staff's answers are kept under its clef; here they count as they sound.
        if (m_statistiques)
            stats = StatistiquesDeLaGrandePortee(sol, fa, m_statistiques);
    } else if (m_statistiques) {
        stats = m_statistiques(cle, bas, haut);
    }
    ReglesNotesChoisies regles(cle, bas, haut, m_regles.brouillon.NotesChoisies, stats);
    if (piano)
        regles.setPiano(sol, fa);
    // In the key as the dialog now chooses it; a key drawn at each exercise has none yet: the
    // notes are then shown as written.
    if (const int armure = m_ui->cbArmure->currentData().toInt(); armure != ArmureAuHasard)
        regles.setArmure(armure);
    TNotesChoisies choix(std::move(regles), this);
    if (choix.exec() != QDialog::Accepted)
        return;
    // Kept in the draft only: it takes this dialog's own "Ok" to store it.
    m_regles.brouillon.NotesChoisies = choix.Choisies();
    MontrerNotesChoisies();
}

// The controls must be in the draft before Confirmer() copies it. The dialog closes in every case,
// after showing whatever went wrong.
void TPreferences::btOkClick()
{
    Relire();
    // A refused range does not stop the rest: the draft still has the previous one, and that is
    // what gets stored.
    if (const QString refus = RelireEtendues(); !refus.isEmpty())
        m_presentateur->Afficher(this, refus);
    const QString erreur = m_regles.Confirmer();
    if (!erreur.isEmpty())
        m_presentateur->Afficher(this, erreur);
    accept();
}
