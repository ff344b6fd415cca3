/*
 * Runs the options dialog. Each time the program shows it, the fields are filled from the
 * parameters; "Ok" gathers them as raw text and hands them to ValiderOptions. A refusal shows its
 * message, moves the focus to the field at fault and leaves the dialog open; a valid entry
 * replaces the parameters as a whole and closes it. The message display and the file chooser can
 * both be replaced from outside, with defaults when none is given.
 */
#include "ui/portelecteuropt.h"
#include "ui_portelecteuropt.h"

#include "settings/nomsnotes.h"
#include "settings/validation.h"
#include "ui/presentateur.h"

#include <QFileDialog>
#include <QKeyEvent>
#include <QShowEvent>

namespace {

QString ChoisirAvecOP1(QWidget *parent, const QString &dossier, const QString &filtre)
{
    QFileDialog OP1(parent, QStringLiteral("Choisir le fichier son"), dossier, filtre);
    OP1.setObjectName(QStringLiteral("OP1"));
    OP1.setFileMode(QFileDialog::ExistingFile);
    OP1.setAcceptMode(QFileDialog::AcceptOpen);
    // Cancelling gives an empty text, which BtChFichierClick takes as "keep the present file".
    if (OP1.exec() != QDialog::Accepted || OP1.selectedFiles().isEmpty())
        return {};
    return OP1.selectedFiles().constFirst();
}

// Shows `texte` as typed; picks the list item too when there is one, so that the list opens on
// it.
void Remplir(QComboBox *combo, const QString &texte)
{
    // findText gives -1 for a text not in the list, and choosing index -1 clears the edit field.
    // The text is therefore set afterwards, so that it shows in both cases.
    combo->setCurrentIndex(combo->findText(texte, Qt::MatchExactly | Qt::MatchCaseSensitive));
    combo->setEditText(texte);
}

} // namespace

TPortelecteurOptions::TPortelecteurOptions(Parametres &parametres, QWidget *parent)
    : QDialog(parent)
    , m_ui(std::make_unique<Ui::TPortelecteurOptions>())
    , m_parametres(parametres)
    , m_presentateur(&PresentateurParDefaut())
    , m_choixDeFichier(ChoisirAvecOP1)
{
    // The widgets exist only after this call; the fonts, the search for combo boxes and the
    // connections below all depend on it.
    m_ui->setupUi(this);
    move(495, 156);

    QFont titre(QStringLiteral("Tahoma"));
    titre.setPixelSize(16);
    titre.setBold(true);
    m_ui->Label1->setFont(titre);
    QFont rubrique(QStringLiteral("Tahoma"));
    rubrique.setPixelSize(13);
    rubrique.setBold(true);
    rubrique.setUnderline(true);
    m_ui->Label19->setFont(rubrique);
    m_ui->Label15->setFont(rubrique);

    // Entries are taken as typed: inline completion would turn a typed "s" into "sol".
    for (QComboBox *combo : findChildren<QComboBox *>())
        combo->setCompleter(nullptr);

    // Fires on typing, on a choice in the list and on the filling by FormActivate alike, which is
    // why the order of the steps there matters.
    connect(m_ui->cbTypeNotes,
            &QComboBox::currentTextChanged,
            this,
            &TPortelecteurOptions::cbTypeNotesChange);
    connect(m_ui->BTChFichier,
            &QPushButton::clicked,
            this,
            &TPortelecteurOptions::BtChFichierClick);
    connect(m_ui->btOk, &QPushButton::clicked, this, &TPortelecteurOptions::btOkClick);
    connect(m_ui->BtAnnuler, &QPushButton::clicked, this, &TPortelecteurOptions::BtAnnulerClick);
}

TPortelecteurOptions::~TPortelecteurOptions() = default;

void TPortelecteurOptions::setPresentateur(PresentateurMessages *presentateur)
{
    // Null brings back the default, so btOkClick can use the pointer without a test.
    m_presentateur = presentateur ? presentateur : &PresentateurParDefaut();
}

void TPortelecteurOptions::setChoixDeFichier(ChoixDeFichier choix)
{
    // An empty function would throw when called, so it is replaced by the standard chooser.
    m_choixDeFichier = choix ? std::move(choix) : ChoixDeFichier(ChoisirAvecOP1);
}

void TPortelecteurOptions::showEvent(QShowEvent *event)
{
    // Un-minimising sends a spontaneous show: it must not wipe what the user typed.
    if (!event->spontaneous())
        FormActivate();
    QDialog::showEvent(event);
}

void TPortelecteurOptions::keyPressEvent(QKeyEvent *event)
{
    // QDialog would close on Escape and press the default button on Enter. Both keys are swallowed
    // when they reach the dialog, so neither ends the entry; the buttons do.
    if (event->matches(QKeySequence::Cancel) || event->key() == Qt::Key_Return
        || event->key() == Qt::Key_Enter) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TPortelecteurOptions::FormActivate()
{
    // Overwrites every field, including what was typed before a cancelled entry, so each new
    // showing starts from the current parameters.
    const Parametres &p = m_parametres;
    m_ui->txtIntervalle->setText(QString::number(p.Intervalle));

    QString NoteBasseNt;
    quint16 NoteBasseHt = 0;
    QString NoteHauteNt;
    quint16 NoteHauteHt = 0;
    // A note is held as one number but edited as a name and a height, so it is split here and each
    // half goes to its own box.
    NumeroNoteToNoteEnClair(p.NoteBasse, NoteBasseNt, NoteBasseHt);
    NumeroNoteToNoteEnClair(p.NoteHaute, NoteHauteNt, NoteHauteHt);
    Remplir(m_ui->cbNoteBasseNt, NoteBasseNt);
    Remplir(m_ui->cbNoteBasseHt, QString::number(NoteBasseHt));
    Remplir(m_ui->cbNoteHauteNt, NoteHauteNt);
    Remplir(m_ui->cbNoteHauteHt, QString::number(NoteHauteHt));

    m_ui->txtNbNotes->setText(QString::number(p.NbNotesParmesure));
    m_ui->txtNbMesures->setText(QString::number(p.NbMesuresParAff));
    // Changing this text can run cbTypeNotesChange, which may uncheck the silences. Their box is
    // set further down so that the stored value has the last word.
    Remplir(m_ui->cbTypeNotes, TypeNoteToString(p.MonTypeDeNotes));
    Remplir(m_ui->cbCle, TypeCleToString(p.MonTypeDeCle));
    m_ui->chkDecalle->setChecked(p.LectureDecallee);
    m_ui->chkNomNotes->setChecked(p.AffNomNotes);
    m_ui->chkSilences->setChecked(p.AffSilences);
    Remplir(m_ui->cbZoom, QString::number(p.Zoom));
    m_ui->txtNomFichierSon->setText(p.fPathToSoundFile);
    m_ui->chkMetronome->setChecked(p.UseMetronome);
    m_ui->txtTpsMetronome->setText(QString::number(p.DureeMetronome));
}

void TPortelecteurOptions::cbTypeNotesChange(const QString &texte)
{
    // Silences go only with the choice of all note types: any other type unchecks the box, and
    // coming back to "toutes" does not check it again.
    const TypeDeNote mtdn = StringToTypeNote(texte);
    if (mtdn != TypeDeNote::toutes)
        m_ui->chkSilences->setChecked(false);
}

void TPortelecteurOptions::BtChFichierClick()
{
    // The choice goes into the text field alone; the parameters keep their old path until "Ok" is
    // accepted.
    const QString choisi = m_choixDeFichier(
            this, m_parametres.DossierDesSons, QStringLiteral("Fichiers son (*.wav)"));
    if (!choisi.isEmpty())
        m_ui->txtNomFichierSon->setText(choisi);
}

void TPortelecteurOptions::btOkClick()
{
    // The texts are copied as they stand, with no conversion here, so that the validation sees
    // exactly what was typed.
    SaisieOptions saisie;
    saisie.txtIntervalle = m_ui->txtIntervalle->text();
    saisie.cbNoteBasseNt = m_ui->cbNoteBasseNt->currentText();
    saisie.cbNoteBasseHt = m_ui->cbNoteBasseHt->currentText();
    saisie.cbNoteHauteNt = m_ui->cbNoteHauteNt->currentText();
    saisie.cbNoteHauteHt = m_ui->cbNoteHauteHt->currentText();
    saisie.txtNbNotes = m_ui->txtNbNotes->text();
    saisie.txtNbMesures = m_ui->txtNbMesures->text();
    saisie.cbTypeNotes = m_ui->cbTypeNotes->currentText();
    saisie.cbCle = m_ui->cbCle->currentText();
    saisie.cbZoom = m_ui->cbZoom->currentText();
    saisie.txtNomFichierSon = m_ui->txtNomFichierSon->text();
    saisie.txtTpsMetronome = m_ui->txtTpsMetronome->text();
    saisie.chkDecalle = m_ui->chkDecalle->isChecked();
    saisie.chkNomNotes = m_ui->chkNomNotes->isChecked();
    saisie.chkSilences = m_ui->chkSilences->isChecked();
    saisie.chkMetronome = m_ui->chkMetronome->isChecked();

    const ResultatOptions resultat = ValiderOptions(saisie, m_parametres);
    // Done before looking at the outcome, so the metronome text given back by the validation shows
    // even when the entry is refused. The test avoids setting an identical text, which would move
    // the cursor.
    if (m_ui->txtTpsMetronome->text() != resultat.txtTpsMetronome)
        m_ui->txtTpsMetronome->setText(resultat.txtTpsMetronome);

    // Issue holds either a refusal or a full set of parameters; get_if gives null for the latter,
    // and the code goes on to the acceptance below.
    if (const auto *refus = std::get_if<RefusOptions>(&resultat.Issue)) {
        m_presentateur->Afficher(this, refus->Message);
        // Stays null for Aucun: the message is shown, but the focus is left where it was.
        QWidget *champ = nullptr;
        switch (refus->Focus) {
        case ChampOptions::Aucun:
            break;
        case ChampOptions::txtIntervalle:
            champ = m_ui->txtIntervalle;
            break;
        case ChampOptions::txtTpsMetronome:
            champ = m_ui->txtTpsMetronome;
            break;
        case ChampOptions::txtNbNotes:
            champ = m_ui->txtNbNotes;
            break;
        case ChampOptions::txtNbMesures:
            champ = m_ui->txtNbMesures;
            break;
        case ChampOptions::cbNoteBasseHt:
            champ = m_ui->cbNoteBasseHt;
            break;
        case ChampOptions::cbNoteHauteHt:
            champ = m_ui->cbNoteHauteHt;
            break;
        case ChampOptions::cbTypeNotes:
            champ = m_ui->cbTypeNotes;
            break;
        case ChampOptions::cbCle:
            champ = m_ui->cbCle;
            break;
        case ChampOptions::cbZoom:
            champ = m_ui->cbZoom;
            break;
        }
        if (champ)
            champ->setFocus(Qt::OtherFocusReason);
        // Leaves before the parameters are touched, so a refused entry changes none of them and
        // the user can correct the fields.
        return;
    }

    // Cannot throw, provided Issue holds only these two alternatives, as the refusal has already
    // returned.
    const Parametres &nouveaux = std::get<Parametres>(resultat.Issue);
    // The validated value may differ from the box, so the box is brought into line with what is
    // stored.
    m_ui->chkSilences->setChecked(nouveaux.AffSilences);
    // Must come before accept(), so that whoever waits for the dialog finds the new values as soon
    // as it closes.
    m_parametres = nouveaux;
    accept();
}

void TPortelecteurOptions::BtAnnulerClick()
{
    // Nothing typed has reached the parameters by now, so there is nothing to restore.
    reject();
}
