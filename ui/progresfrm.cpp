/*
 * Shows what the exercise journal says about one clef: a staff of note results, curves by day, the
 * weakest notes and a one-line summary. Charger() is the hub: it waits for the journal's writer,
 * reads the journal afresh and hands the results to the four parts. A change of clef or key and
 * the journal's erasure signal all lead back to it. The journal is used by reference and must
 * outlive the window. The module's entry point at the end makes a window that frees itself when
 * closed.
 */
#include "ui/progresfrm.h"
#include "ui_progresfrm.h"

#include "engine/tonalite.h"
#include "journal/journal.h"
#include "practice/reponse.h"
#include "settings/nomsnotes.h"
#include "ui/porteeprogres.h"
#include "ui/presentateur.h"
#include "ui/progres.h"

#include <QCategoryAxis>
#include <QChart>
#include <QDir>
#include <QFileDialog>
#include <QLineSeries>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QSaveFile>
#include <QValueAxis>

#include <algorithm>
#include <array>
#include <cmath>
#include <type_traits>

namespace {

constexpr QChar Insecable(0x00a0);
constexpr int NotesFaibles = 10;
constexpr int EtiquettesDeJours = 8; // at most, so that dates never overlap

QString Nombre(qint64 n)
{
    return QLocale(QLocale::French, QLocale::France).toString(n);
}

// Rounds to a whole percent: 0.876 gives 88. The narrow no-break space (U+202F) before the sign
// follows French usage and keeps the two together.
QString Pourcentage(double part)
{
    return QString::number(std::lround(100 * part)) + QChar(0x202f) + QLatin1Char('%');
}

// Share of right answers: 3 out of 4 gives 0.75. A note without answers gives 0 rather than a
// division by zero, so a caller that must tell it from a note always missed has to look at
// Reponses().
double Part(const StatistiqueNote &s)
{
    return s.Reponses() > 0 ? double(s.justes) / s.Reponses() : 0;
}

QIcon Pastille(const QColor &couleur)
{
    QPixmap pastille(12, 12);
    pastille.fill(couleur);
    return QIcon(pastille);
}

struct CleDuChoix
{
    TypeDeCle cle;
    const char *libelle;
};
constexpr std::array<CleDuChoix, 5> ClesDuChoix{{{TypeDeCle::sol, "sol"},
                                                 {TypeDeCle::fa, "fa"},
                                                 {TypeDeCle::ut3, "ut 3e"},
                                                 {TypeDeCle::ut4, "ut 4e"},
                                                 {TypeDeCle::sol8, "sol 8"}}};

} // namespace

// Returns true only when the button labelled `oui` was clicked; Escape and closing the box count
// as "Annuler".
bool DemanderConfirmation(QWidget *parent, const QString &question, const QString &oui)
{
    QMessageBox boite(QMessageBox::Question,
                      QGuiApplication::applicationDisplayName(),
                      question,
                      QMessageBox::NoButton,
                      parent);
    QPushButton *bouton = boite.addButton(oui, QMessageBox::DestructiveRole);
    // The default button, so that Enter does not confirm by accident.
    boite.setDefaultButton(boite.addButton(QStringLiteral("Annuler"), QMessageBox::RejectRole));
    boite.exec();
    return boite.clickedButton() == bouton;
}

TProgres::TProgres(Journal &journal,
                   const Parametres &parametres,
                   const Extras &extras,
                   QWidget *parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::TProgres>())
    , m_journal(journal)
    , m_parametres(parametres)
    , m_cleEnVigueur(CleEnVigueur(parametres.MonTypeDeCle, extras.Cle))
{
    ui->setupUi(this);
    ui->TableFaibles->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    ui->TableFaibles->horizontalHeader()->setStretchLastSection(true);
    // Ten rows fit without scrolling.
    ui->TableFaibles->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    ui->VueCourbes->setRenderHint(QPainter::Antialiasing);
    // The staff on the page's white, from edge to edge.
    ui->DefilementPortee->setBackgroundRole(QPalette::Base);
    for (const CleDuChoix &choix : ClesDuChoix)
        ui->ComboCle->addItem(QString::fromUtf8(choix.libelle), int(choix.cle));
    // Chosen before the signals are connected: the window then loads once, at the end, with clef
    // and key both set.
    ChoisirCle(m_cleEnVigueur);
    for (int armure = -Extras::ArmureMax; armure <= Extras::ArmureMax; ++armure)
        ui->ComboArmure->addItem(NomDeLArmure(armure), armure);
    // A key drawn at each exercise has no single value to show, so the combo starts on 0.
    ChoisirArmure(extras.ArmureAuHasard ? 0 : extras.Armure);
    // The key is asked only of a learner who reads in keys; a journal of naturals alone reads
    // as it always did. What the writer was handed counts too.
    m_journal.Attendre();
    // The journal is searched only when the settings do not already call for altered notes. The
    // combo's visibility and Armure() both follow this value, which is not worked out again while
    // the window is open.
    m_armureVisible
            = extras.NotesAlterables() || LectureJournal(m_journal.Chemin()).ADesNotesAlterees();
    ui->LabelArmure->setVisible(m_armureVisible);
    ui->ComboArmure->setVisible(m_armureVisible);
    connect(ui->ComboCle, &QComboBox::currentIndexChanged, this, &TProgres::Charger);
    connect(ui->ComboArmure, &QComboBox::currentIndexChanged, this, &TProgres::Charger);
    connect(ui->BtExporter, &QPushButton::clicked, this, &TProgres::BtExporterClick);
    connect(ui->BtEffacer, &QPushButton::clicked, this, &TProgres::BtEffacerClick);
    connect(ui->BtFermer, &QPushButton::clicked, this, &QDialog::close);
    connect(&m_journal, &Journal::HistoriqueEfface, this, &TProgres::Charger);
    Charger();
}

TProgres::~TProgres() = default;

TypeDeCle TProgres::Cle() const
{
    return TypeDeCle(ui->ComboCle->currentData().toInt());
}

void TProgres::ChoisirCle(TypeDeCle cle)
{
    ui->ComboCle->setCurrentIndex(std::max(ui->ComboCle->findData(int(cle)), 0));
}

int TProgres::Armure() const
{
    // A hidden combo counts as key 0, whatever entry it holds.
    return m_armureVisible ? ui->ComboArmure->currentData().toInt() : 0;
}

void TProgres::ChoisirArmure(int armure)
{
    ui->ComboArmure->setCurrentIndex(std::max(ui->ComboArmure->findData(armure), 0));
}

PorteeProgres &TProgres::Portee() const
{
    return *ui->Portee;
}

Etendue TProgres::EtendueAffichee(LectureJournal &lecture, TypeDeCle cle) const
{
    std::optional<Etendue> etendue = lecture.EtendueDeCle(cle);
    if (m_cleEnVigueur == cle) {
        // The two parameters may come in either order. With 20 and 10 set and 8 to 15 in the
        // journal, the staff runs from 8 to 20.
        const NumeroNote bas = std::min(m_parametres.NoteBasse, m_parametres.NoteHaute);
        const NumeroNote haut = std::max(m_parametres.NoteBasse, m_parametres.NoteHaute);
        etendue = etendue ? Etendue{std::min(bas, etendue->bas), std::max(haut, etendue->haut)}
                          : Etendue{bas, haut};
    }
    // Neither answers nor an exercise in this clef: one ledger line either side of the staff, from
    // two steps below the bottom line to two above the top one (bottom + 8), 13 notes.
    if (!etendue) {
        const int ligne = NumeroLigneDuBasDe(cle);
        etendue = Etendue{NumeroNote(ligne - 2), NumeroNote(ligne + 10)};
    }
    return *etendue;
}

void TProgres::Charger()
{
    // What the writer was handed is read too: it takes a few milliseconds at most.
    m_journal.Attendre();
    LectureJournal lecture(m_journal.Chemin());
    const TypeDeCle cle = Cle();
    const Etendue etendue = EtendueAffichee(lecture, cle);
    // Without a key combo no key is passed at all, which is not the same as asking for key 0.
    const auto statistiques
            = lecture.Statistiques(cle,
                                   etendue.bas,
                                   etendue.haut,
                                   m_armureVisible ? std::optional(Armure()) : std::nullopt);
    // Takes only the clef: the curves and summary cover the whole of it, whatever key is chosen,
    // unlike the staff and the table.
    const auto jours = lecture.Jours(cle);
    ui->Portee->Afficher(cle, statistiques, Armure());
    AfficherCourbes(jours);
    AfficherFaibles(statistiques);
    AfficherBilan(jours, lecture.Erreur());
    ui->BtEffacer->setEnabled(!m_journal.Desactive());
    ui->BtExporter->setEnabled(!m_journal.Desactive());
}

// The order of the tests matters: a reading error comes first, then a disabled journal, then a
// clef without answers; only after those do the totals mean something.
void TProgres::AfficherBilan(const std::vector<BilanJour> &jours, const QString &erreur)
{
    if (!erreur.isEmpty()) {
        ui->LabelBilan->setText(erreur);
        return;
    }
    if (m_journal.Desactive()) {
        ui->LabelBilan->setText(QStringLiteral("Le journal des exercices est désactivé."));
        return;
    }
    qint64 total = 0;
    qint64 justes = 0;
    for (const BilanJour &j : jours) {
        total += j.total;
        justes += j.justes;
    }
    // Also keeps the percentage below from dividing by zero.
    if (total == 0) {
        ui->LabelBilan->setText(QStringLiteral("Aucun exercice dans cette clé pour l'instant."));
        return;
    }
    const qsizetype n = qsizetype(jours.size());
    // 900 right out of 1200 over 3 days reads "1 200 réponses en 3 jours, 75 % de justes".
    ui->LabelBilan->setText(QStringLiteral("%1 réponses en %2 %3, %4 de justes")
                                    .arg(Nombre(total),
                                         Nombre(n),
                                         n > 1 ? QStringLiteral("jours") : QStringLiteral("jour"),
                                         Pourcentage(double(justes) / total)));
}

void TProgres::AfficherCourbes(const std::vector<BilanJour> &jours)
{
    // Held by a unique_ptr until the view takes it; the series and axes are its children and go
    // with it.
    auto graphique = std::make_unique<QChart>();
    graphique->legend()->setAlignment(Qt::AlignBottom);
    graphique->setMargins(QMargins(4, 4, 4, 4));
    graphique->setLocale(QLocale(QLocale::French, QLocale::France));
    graphique->setLocalizeNumbers(true);
    if (jours.empty())
        graphique->setTitle(QStringLiteral("Pas encore de jour d'exercice dans cette clé"));

    auto *justesse = new QLineSeries(graphique.get());
    justesse->setName(QStringLiteral("Réponses justes (%)"));
    justesse->setColor(QColor(30, 140, 60));
    auto *temps = new QLineSeries(graphique.get());
    temps->setName(QStringLiteral("Temps médian (s)"));
    temps->setColor(QColor(40, 90, 190));
    // At least one second, so the time axis keeps a height when no day has a median.
    double tempsMax = 1;
    // Days follow each other on the axis: a day without practice takes no room.
    for (std::size_t i = 0; i < jours.size(); ++i) {
        // To a tenth of a percent, as the point's label writes it.
        justesse->append(double(i), std::round(1000 * jours[i].Precision()) / 10);
        // A negative median marks a day without one: no point is added and the line joins the days
        // around it.
        if (jours[i].tempsMedianMs >= 0) {
            temps->append(double(i), jours[i].tempsMedianMs / 1000.0);
            tempsMax = std::max(tempsMax, jours[i].tempsMedianMs / 1000.0);
        }
    }
    // Each day a point big enough to see, a single day included; over a week or so, each
    // point says its value too.
    const bool peuDeJours = jours.size() <= 31;
    const bool valeursLisibles = jours.size() <= 7;
    for (QLineSeries *serie : {justesse, temps}) {
        serie->setPointsVisible(peuDeJours);
        serie->setMarkerSize(9);
        serie->setPointLabelsVisible(valeursLisibles);
        serie->setPointLabelsClipping(false);
        serie->setPointLabelsColor(serie->color());
    }
    justesse->setPointLabelsFormat(QStringLiteral("@yPoint %"));
    temps->setPointLabelsFormat(QStringLiteral("@yPoint s"));
    // Series and axes must belong to the chart before attachAxis() can link them, which is why the
    // attaching comes last.
    graphique->addSeries(justesse);
    graphique->addSeries(temps);

    auto *axeJours = new QCategoryAxis(graphique.get());
    axeJours->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    // Half a day of margin on each side: 3 days give -0.5 to 2.5. Without days the max() keeps
    // -0.5 to 0.5, where the end would otherwise equal the start.
    axeJours->setRange(-0.5, std::max<double>(0.5, double(jours.size()) - 0.5));
    // Division rounded up, so there are never more than EtiquettesDeJours labels: 20 days give (20
    // + 7) / 8 = 3, hence labels on days 0, 3, 6 up to 18, seven in all.
    const std::size_t pas
            = std::max<std::size_t>(1, (jours.size() + EtiquettesDeJours - 1) / EtiquettesDeJours);
    for (std::size_t i = 0; i < jours.size(); i += pas)
        axeJours->append(jours[i].jour.toString(QStringLiteral("dd/MM/yy")), double(i));
    auto *axeJustesse = new QValueAxis(graphique.get());
    axeJustesse->setRange(0, 100);
    axeJustesse->setLabelFormat(QStringLiteral("%.0f"));
    axeJustesse->setTitleText(QStringLiteral("Justes (%)"));
    auto *axeTemps = new QValueAxis(graphique.get());
    axeTemps->setRange(0, tempsMax * 1.1);
    axeTemps->applyNiceNumbers();
    axeTemps->setLabelFormat(QStringLiteral("%.1f"));
    axeTemps->setTitleText(QStringLiteral("Temps médian (s)"));
    graphique->addAxis(axeJours, Qt::AlignBottom);
    graphique->addAxis(axeJustesse, Qt::AlignLeft);
    graphique->addAxis(axeTemps, Qt::AlignRight);
    justesse->attachAxis(axeJours);
    justesse->attachAxis(axeJustesse);
    temps->attachAxis(axeJours);
    temps->attachAxis(axeTemps);

    // The view owns the new chart; the one it showed is ours to free.
    std::unique_ptr<QChart> ancien(ui->VueCourbes->chart());
    // `ancien` is destroyed on return, so only after the view has let go of it.
    ui->VueCourbes->setChart(graphique.release());
}

void TProgres::AfficherFaibles(const std::vector<StatistiqueNote> &statistiques)
{
    std::vector<StatistiqueNote> faibles;
    // Notes without answers are left out: Part() gives them 0, and they would fill the top of the
    // table.
    std::copy_if(statistiques.begin(),
                 statistiques.end(),
                 std::back_inserter(faibles),
                 [](const StatistiqueNote &s) { return s.Reponses() > 0; });
    // The lowest share first; between equal shares, the one with more answers is surer.
    std::stable_sort(
            faibles.begin(), faibles.end(), [](const StatistiqueNote &a, const StatistiqueNote &b) {
                // 1 right of 4 (0.25) comes before 1 of 2 (0.5); at 0.5 each, 10 of 20 comes
                // before 1 of 2. When both tests tie, the stable sort keeps the order received.
                if (Part(a) != Part(b))
                    return Part(a) < Part(b);
                return a.Reponses() > b.Reponses();
            });
    if (faibles.size() > std::size_t(NotesFaibles))
        faibles.resize(NotesFaibles);

    QTableWidget &table = *ui->TableFaibles;
    table.setRowCount(int(faibles.size()));
    for (int ligne = 0; ligne < int(faibles.size()); ++ligne) {
        const StatistiqueNote &s = faibles[std::size_t(ligne)];
        // In the order of the table's columns; the loop below counts on exactly five texts.
        const QString textes[]
                = {TexteSonnant(Cle(), s.note, AlterationDeLArmure(Armure(), s.note)),
                   QString::number(s.justes),
                   QString::number(s.fausses),
                   QString::number(s.manquees),
                   TexteDeReussite(s)};
        for (int colonne = 0; colonne < 5; ++colonne) {
            auto *cellule = new QTableWidgetItem(textes[colonne]);
            cellule->setTextAlignment(colonne == 0 ? Qt::AlignLeft | Qt::AlignVCenter
                                                   : Qt::AlignRight | Qt::AlignVCenter);
            table.setItem(ligne, colonne, cellule);
        }
        table.item(ligne, 0)->setIcon(Pastille(CouleurDeReussite(Part(s))));
    }
}

void TProgres::Dire(const QString &message)
{
    (messages ? *messages : PresentateurParDefaut()).Afficher(this, message);
}

// Exports through a reader of its own, without passing on the clef or key shown, and reports the
// outcome itself; true only once the file has its final name.
bool TProgres::Exporter(const QString &fichier)
{
    // Lets the writer finish, so that the latest answers are in the export.
    m_journal.Attendre();
    LectureJournal lecture(m_journal.Chemin());
    QSaveFile sortie(fichier);
    // Written aside and renamed at the end: a failed export leaves no half file.
    if (sortie.open(QIODevice::WriteOnly) && lecture.ExporterCsv(sortie) && sortie.commit()) {
        Dire(QStringLiteral("Le journal a été exporté vers «") + Insecable
             + QDir::toNativeSeparators(fichier) + Insecable + QStringLiteral("»."));
        return true;
    }
    // Opening, writing or committing failed. QSaveFile drops its temporary file when destroyed, so
    // a file already there under this name stays as it was.
    Dire(QStringLiteral("L'exportation vers «") + Insecable + QDir::toNativeSeparators(fichier)
         + Insecable + QStringLiteral("» a échoué."));
    return false;
}

void TProgres::BtExporterClick()
{
    const QString defaut = QDir::home().filePath(
            QStringLiteral("portelecteur-journal-%1.csv")
                    .arg(QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"))));
    const QString fichier = QFileDialog::getSaveFileName(this,
                                                         QStringLiteral("Exporter le journal"),
                                                         defaut,
                                                         QStringLiteral("Fichiers CSV (*.csv)"));
    if (!fichier.isEmpty())
        Exporter(fichier);
}

void TProgres::BtEffacerClick()
{
    const QString question = QStringLiteral("Effacer tout l'historique des exercices") + Insecable
                             + QStringLiteral("? Les réponses enregistrées seront perdues.");
    // Nothing is refreshed here: the journal's HistoriqueEfface signal runs Charger().
    if (confirmer(this, question, QStringLiteral("Effacer")))
        m_journal.EffacerHistorique();
}

// The caller does not own the window: it deletes itself on closing, and the pointer returned must
// not be used after that.
TProgres *MontrerProgres(Journal &journal,
                         const Parametres &parametres,
                         const Extras &extras,
                         QWidget *parent)
{
    auto *fenetre = new TProgres(journal, parametres, extras, parent);
    fenetre->Portee().setGravee(extras.PorteeAdaptee);
    fenetre->setAttribute(Qt::WA_DeleteOnClose);
    fenetre->show();
    return fenetre;
}

// The module "progres".
extern "C" void portelecteur_progres(Journal *journal,
                                     const Parametres *parametres,
                                     const Extras *extras,
                                     QWidget *parent)
{
    // OuvrirProgres() finds this function by name and calls it as a FenetreProgres, a match that
    // no compiler checks across modules. This line makes a changed signature fail to build instead
    // of failing at run time.
    static_assert(std::is_same_v<decltype(portelecteur_progres), FenetreProgres>);
    MontrerProgres(*journal, *parametres, *extras, parent);
}
