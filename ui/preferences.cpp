#include "ui/preferences.h"
#include "ui_preferences.h"

#include "inputs/midientree.h"
#include "inputs/voixgabarits.h"
#include "ui/enrolement.h"
#include "ui/microreglages.h"
#include "ui/presentateur.h"

#include <QShowEvent>

#include <algorithm>

ReglesPreferences::ReglesPreferences(Extras &extras)
    : brouillon(extras)
    , m_extras(extras)
{}

QString ReglesPreferences::Confirmer()
{
    m_extras = brouillon;
    QString message;
    if (EnregistrerExtras(m_extras, &message))
        return {};
    return message;
}

QList<ReglesPreferences::ChoixMidi>
ReglesPreferences::ChoixDesClaviers(const EntreesMidi &entrees) const
{
    QList<ChoixMidi> choix{{QString(), QStringLiteral("le premier clavier trouvé")}};
    bool present = brouillon.ClavierMidi.isEmpty();
    for (const PortMidi &port : entrees.ports) {
        choix.append({port.nom, port.nom});
        present |= port.nom == brouillon.ClavierMidi;
    }
    if (!present)
        choix.append({brouillon.ClavierMidi, brouillon.ClavierMidi + QStringLiteral(" (absent)")});
    return choix;
}

TPreferences::TPreferences(Extras &extras, QWidget *parent)
    : QDialog(parent)
    , m_ui(std::make_unique<Ui::TPreferences>())
    , m_regles(extras)
    , m_presentateur(&PresentateurParDefaut())
    , m_listeMidi(ListerEntreesMidi)
    , m_dossierVoix(DossierDesPrises())
{
    m_ui->setupUi(this);
    connect(m_ui->cbVerification, &QComboBox::currentIndexChanged, this, [this](int indice) {
        m_regles.brouillon.Verif = Verification(std::clamp(indice, 0, 4));
        m_ui->cbOctaveIgnoree->setEnabled(m_regles.OctaveDisponible());
    });
    connect(m_ui->rbIntegre, &QRadioButton::toggled, this, [this](bool integre) {
        m_regles.brouillon.Metronome
                = integre ? SortieMetronome::integre : SortieMetronome::externe;
        m_ui->cbAccent->setEnabled(m_regles.AccentDisponible());
    });
    connect(m_ui->btMaVoix, &QPushButton::clicked, this, &TPreferences::btMaVoixClick);
    connect(m_ui->btOk, &QPushButton::clicked, this, &TPreferences::btOkClick);
    connect(m_ui->btAnnuler, &QPushButton::clicked, this, &QDialog::reject);
}

TPreferences::~TPreferences() = default;

void TPreferences::setPresentateur(PresentateurMessages *presentateur)
{
    m_presentateur = presentateur ? presentateur : &PresentateurParDefaut();
}

void TPreferences::setListeMidi(std::function<EntreesMidi()> liste)
{
    m_listeMidi = liste ? std::move(liste) : std::function<EntreesMidi()>(ListerEntreesMidi);
}

void TPreferences::setDossierVoix(const QString &dossier)
{
    m_dossierVoix = dossier;
}

void TPreferences::showEvent(QShowEvent *event)
{
    m_regles.Ouvrir();
    Montrer();
    // The lists and the states just shown change what the dialog needs: it was sized before.
    // Its wrapped labels need their height at the width chosen, which adjustSize() may miss.
    adjustSize();
    if (layout()->hasHeightForWidth())
        resize(width(), std::max(height(), layout()->totalHeightForWidth(width())));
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
    m_ui->cbAccent->setEnabled(m_regles.AccentDisponible());

    m_ui->cbVerification->setCurrentIndex(int(e.Verif));
    m_ui->cbOctaveIgnoree->setChecked(e.OctaveIgnoree);
    m_ui->cbOctaveIgnoree->setEnabled(m_regles.OctaveDisponible());
    m_ui->cbAMonRythme->setChecked(e.AMonRythme);
    m_ui->cbInsister->setChecked(e.InsisterNotesDifficiles);

    // Keyboards are plugged in and out: the list is made afresh at each opening.
    const EntreesMidi entrees = m_listeMidi();
    m_ui->cbClavierMidi->clear();
    for (const auto &choix : m_regles.ChoixDesClaviers(entrees))
        m_ui->cbClavierMidi->addItem(choix.texte, choix.nom);
    m_ui->cbClavierMidi->setCurrentIndex(std::max(m_ui->cbClavierMidi->findData(e.ClavierMidi), 0));
    m_ui->lblEtatMidi->setText(entrees.message);
    m_ui->lblEtatMidi->setVisible(!entrees.message.isEmpty());

    // Inputs too come and go: listed afresh as well.
    m_ui->reglagesMicro->Charger(e);
    MontrerEtatVoix();
}

void TPreferences::MontrerEtatVoix()
{
    QString raison;
    m_ui->lblEtatVoix->setText(VoixPrete(&raison, m_dossierVoix)
                                       ? QStringLiteral("Votre voix est enregistrée.")
                                       : raison);
}

void TPreferences::btMaVoixClick()
{
    // The takes are recorded from the input shown, confirmed or not.
    Extras choisi = m_regles.brouillon;
    m_ui->reglagesMicro->Appliquer(choisi);
    FenetreEnrolement fenetre(this, m_dossierVoix);
    fenetre.setAdapterVoix(m_regles.brouillon.AdapterVoix);
    MicroEnrolement micro(fenetre, choisi.Micro);
    fenetre.exec();
    // Kept with the other preferences, by "Ok".
    m_regles.brouillon.AdapterVoix = fenetre.AdapterVoix();
    MontrerEtatVoix();
}

void TPreferences::Relire()
{
    Extras &e = m_regles.brouillon;
    e.Metronome
            = m_ui->rbIntegre->isChecked() ? SortieMetronome::integre : SortieMetronome::externe;
    e.AccentAffichage = m_ui->cbAccent->isChecked();
    e.Verif = Verification(std::clamp(m_ui->cbVerification->currentIndex(), 0, 4));
    e.OctaveIgnoree = m_ui->cbOctaveIgnoree->isChecked();
    e.AMonRythme = m_ui->cbAMonRythme->isChecked();
    e.InsisterNotesDifficiles = m_ui->cbInsister->isChecked();
    e.ClavierMidi = m_ui->cbClavierMidi->currentData().toString();
    m_ui->reglagesMicro->Appliquer(e);
}

void TPreferences::btOkClick()
{
    Relire();
    const QString erreur = m_regles.Confirmer();
    if (!erreur.isEmpty())
        m_presentateur->Afficher(this, erreur);
    accept();
}
