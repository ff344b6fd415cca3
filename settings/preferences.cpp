/*
 * Runs the preferences dialog on a draft of the settings: showing it fills the widgets from the
 * draft, and OK reads them back, copies the draft to the settings and saves them. Cancel closes
 * without confirming the draft.
 */
#include "settings/preferences.h"
#include "ui_preferences.h"

#include "settings/presentateur.h"

#include <QShowEvent>

ReglesPreferences::ReglesPreferences(Extras &extras)
    : brouillon(extras)
    , m_extras(extras)
{}

QString ReglesPreferences::Confirmer()
{
    // Assigned before the save, so the new choices stay in memory even when writing the file
    // fails.
    m_extras = brouillon;
    QString message;
    if (EnregistrerExtras(m_extras, &message))
        return {};
    return message;
}

TPreferences::TPreferences(Extras &extras, QWidget *parent)
    : QDialog(parent)
    , m_ui(std::make_unique<Ui::TPreferences>())
    , m_regles(extras)
    , m_presentateur(&PresentateurParDefaut())
{
    m_ui->setupUi(this);
    connect(m_ui->rbIntegre, &QRadioButton::toggled, this, [this](bool integre) {
        m_regles.brouillon.Metronome
                = integre ? SortieMetronome::integre : SortieMetronome::externe;
        m_ui->cbAccent->setEnabled(m_regles.AccentDisponible());
    });
    connect(m_ui->btOk, &QPushButton::clicked, this, &TPreferences::btOkClick);
    connect(m_ui->btAnnuler, &QPushButton::clicked, this, &QDialog::reject);
}

TPreferences::~TPreferences() = default;

void TPreferences::setPresentateur(PresentateurMessages *presentateur)
{
    // Only the address is kept, so the object must outlive its use here; null restores the
    // default.
    m_presentateur = presentateur ? presentateur : &PresentateurParDefaut();
}

void TPreferences::showEvent(QShowEvent *event)
{
    m_regles.Ouvrir();
    Montrer();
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
    // Set explicitly because setChecked emits toggled only when the state changes.
    m_ui->cbAccent->setEnabled(m_regles.AccentDisponible());
}

void TPreferences::Relire()
{
    Extras &e = m_regles.brouillon;
    e.Metronome
            = m_ui->rbIntegre->isChecked() ? SortieMetronome::integre : SortieMetronome::externe;
    // Read even when the box is disabled, so its tick is kept.
    e.AccentAffichage = m_ui->cbAccent->isChecked();
}

void TPreferences::btOkClick()
{
    // Must precede Confirmer: no signal copies the accent box into the draft.
    Relire();
    const QString erreur = m_regles.Confirmer();
    if (!erreur.isEmpty())
        m_presentateur->Afficher(this, erreur);
    accept();
}
