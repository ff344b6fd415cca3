#include "journal/journal.h"
#include "journal/outils.h"
#include "ui/porteeprogres.h"
#include "ui/presentateur.h"
#include "ui/progresfrm.h"

#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QLabel>
#include <QLineSeries>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

namespace {

class EnregistreurMessages : public PresentateurMessages
{
public:
    void Afficher(QWidget *, const QString &message) override { messages << message; }
    QStringList messages;
};

// The treble clef from Do4 to La5.
Parametres ParametresSol()
{
    Parametres p;
    p.MonTypeDeCle = TypeDeCle::sol;
    p.NoteBasse = 28;
    p.NoteHaute = 40;
    return p;
}

// Answers to one note, the oldest first: 'j' right, 'f' wrong, 'm' missed; the note written with
// `alteration`.
void Repondre(Journal &journal, int note, const char *issues, int &affichage, int alteration = 0)
{
    for (const char *c = issues; *c; ++c) {
        ++affichage;
        const IssueReponse issue = *c == 'j'   ? IssueReponse::juste
                                   : *c == 'f' ? IssueReponse::fausse
                                               : IssueReponse::manquee;
        LigneJournal l = issue == IssueReponse::manquee
                                 ? Ligne(affichage, note, issue)
                                 : Ligne(affichage, note, issue, Nom(note % 7), 900);
        l.alterationAttendue = alteration;
        journal.EnregistrerAffichage(std::span(&l, 1));
    }
}

QDateTime Jour(int j)
{
    return QDateTime(QDate(2024, 5, 13).addDays(j), QTime(18, 0), Qt::OffsetFromUTC, 7200);
}

} // namespace

// The progress window over a journal whose every share is known.
class TestProgres : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void couleursDesNotes();
    void couleursDesNotesGravees();
    void notesLesPlusFaibles();
    void courbesParJour();
    void unSeulJourSeVoit();
    void autreCle();
    void clesEtTonalites_data();
    void clesEtTonalites();
    void effacerApresConfirmation();
    void exporter();
    void journalDesactiveRienAExporter();

private:
    QImage Rendu(TProgres &fenetre);
    // "#rrggbb" at the centre of a note's head.
    QString CouleurDeNote(TProgres &fenetre, const QImage &rendu, int note);

    std::unique_ptr<QTemporaryDir> m_dossier;
    std::unique_ptr<Journal> m_journal;
};

void TestProgres::init()
{
    m_dossier = std::make_unique<QTemporaryDir>();
    m_journal = std::make_unique<Journal>(m_dossier->filePath(QStringLiteral("journal.sqlite")));
    const QString trente(30, QLatin1Char('j'));
    int affichage = 0;
    // Monday: Mi4 always right, Sol4 right one time in two.
    m_journal->CommencerExercice(ParametresSol(), EntreeReponse::clavier, Jour(0));
    Repondre(*m_journal, 30, trente.toLatin1(), affichage);
    Repondre(*m_journal, 32, QByteArray("jf").repeated(15), affichage);
    m_journal->TerminerExercice({45, 15, 0, 0}, Jour(0).addSecs(600));
    // Wednesday: Si4 always wrong or missed; Ré5 wrong ten times, then right thirty times;
    // Fa5 right twice out of three.
    affichage = 0;
    m_journal->CommencerExercice(ParametresSol(), EntreeReponse::clavier, Jour(2));
    Repondre(*m_journal, 34, "ffffmmffff", affichage);
    Repondre(*m_journal, 36, QByteArray(10, 'f') + QByteArray(30, 'j'), affichage);
    Repondre(*m_journal, 38, "jfj", affichage);
    m_journal->TerminerExercice({32, 19, 2, 0}, Jour(2).addSecs(600));
}

void TestProgres::cleanup()
{
    m_journal.reset();
    m_dossier.reset();
}

QImage TestProgres::Rendu(TProgres &fenetre)
{
    fenetre.resize(1000, 700);
    fenetre.show();
    return fenetre.grab().toImage();
}

QString TestProgres::CouleurDeNote(TProgres &fenetre, const QImage &rendu, int note)
{
    const QPoint centre = fenetre.Portee().CentreDeNote(NumeroNote(note));
    if (centre.x() < 0)
        return {};
    return rendu.pixelColor(fenetre.Portee().mapTo(&fenetre, centre)).name();
}

void TestProgres::couleursDesNotes()
{
    TProgres fenetre(*m_journal, ParametresSol());
    const QImage rendu = Rendu(fenetre);
    QCOMPARE(fenetre.Cle(), TypeDeCle::sol);

    // Each head in the colour of its share over its last thirty answers.
    const std::pair<int, QColor> attendues[] = {
            {30, CouleurDeReussite(1)},       // Mi4
            {32, CouleurDeReussite(0.5)},     // Sol4
            {34, CouleurDeReussite(0)},       // Si4
            {36, CouleurDeReussite(1)},       // Ré5: its ten old errors are past
            {38, CouleurDeReussite(2.0 / 3)}, // Fa5
            {28, CouleurJamaisDemandee()},    // Do4, two ledger lines below
            {33, CouleurJamaisDemandee()},    // La4
            {40, CouleurJamaisDemandee()},    // La5, one ledger line above
    };
    for (const auto &[note, couleur] : attendues)
        QCOMPARE(CouleurDeNote(fenetre, rendu, note), couleur.name());
    // The range of the parameters, whole, and nothing beyond it.
    QCOMPARE(fenetre.Portee().CentreDeNote(27), QPoint(-1, -1));
    QCOMPARE(fenetre.Portee().CentreDeNote(41), QPoint(-1, -1));
    // From red to green, the colours do differ.
    QVERIFY(CouleurDeReussite(0).red() > 150 && CouleurDeReussite(0).green() < 60);
    QVERIFY(CouleurDeReussite(1).green() > 150 && CouleurDeReussite(1).red() < 60);

    // Higher notes stand higher, left to right.
    const QPoint mi = fenetre.Portee().CentreDeNote(30);
    const QPoint fa = fenetre.Portee().CentreDeNote(38);
    QVERIFY(fa.x() > mi.x());
    QCOMPARE(mi.y() - fa.y(), 4 * 12); // eight steps of half a line spacing at 150 %

    const auto *bilan = fenetre.findChild<QLabel *>(QStringLiteral("LabelBilan"));
    QCOMPARE(bilan->text(), QStringLiteral("113 réponses en 2 jours, 68\u202f% de justes"));
}

void TestProgres::couleursDesNotesGravees()
{
    // Engraved as the staff that fills the window: the same colours on the same heads, a staff
    // space of 12 as at 150 %.
    TProgres fenetre(*m_journal, ParametresSol());
    fenetre.Portee().setGravee(true);
    const QImage rendu = Rendu(fenetre);
    const std::pair<int, QColor> attendues[] = {
            {30, CouleurDeReussite(1)},
            {32, CouleurDeReussite(0.5)},
            {34, CouleurDeReussite(0)},
            {36, CouleurDeReussite(1)},
            {38, CouleurDeReussite(2.0 / 3)},
            {28, CouleurJamaisDemandee()},
            {33, CouleurJamaisDemandee()},
            {40, CouleurJamaisDemandee()},
    };
    for (const auto &[note, couleur] : attendues)
        QCOMPARE(CouleurDeNote(fenetre, rendu, note), couleur.name());
    QCOMPARE(fenetre.Portee().CentreDeNote(27), QPoint(-1, -1));
    const QPoint mi = fenetre.Portee().CentreDeNote(30);
    const QPoint fa = fenetre.Portee().CentreDeNote(38);
    QVERIFY(fa.x() > mi.x());
    QVERIFY(std::abs(mi.y() - fa.y() - 4 * 12) <= 1);
    // The names and shares still under the staff.
    QVERIFY(fenetre.Portee().height() > mi.y() + 24);

    // Back to the pictures: exactly the drawing of before.
    fenetre.Portee().setGravee(false);
    TProgres avant(*m_journal, ParametresSol());
    QCOMPARE(fenetre.Portee().grab().toImage(), avant.Portee().grab().toImage());
}

void TestProgres::notesLesPlusFaibles()
{
    TProgres fenetre(*m_journal, ParametresSol());
    const auto *table = fenetre.findChild<QTableWidget *>(QStringLiteral("TableFaibles"));
    QStringList lignes;
    for (int l = 0; l < table->rowCount(); ++l) {
        QStringList cellules;
        for (int c = 0; c < table->columnCount(); ++c)
            cellules << table->item(l, c)->text();
        lignes << cellules.join(QLatin1Char(' '));
    }
    // The notes never asked are not in it: nothing is known of them.
    QCOMPARE(lignes,
             QStringList({QStringLiteral("Si4 0 8 2 0\u202f%"),
                          QStringLiteral("Sol4 15 15 0 50\u202f%"),
                          QStringLiteral("Fa5 2 1 0 67\u202f%"),
                          QStringLiteral("Mi4 30 0 0 100\u202f%"),
                          QStringLiteral("Ré5 30 0 0 100\u202f%")}));
}

void TestProgres::courbesParJour()
{
    TProgres fenetre(*m_journal, ParametresSol());
    QChart *graphique = fenetre.findChild<QChartView *>(QStringLiteral("VueCourbes"))->chart();
    const auto series = graphique->series();
    QCOMPARE(series.size(), 2);
    const auto *justesse = qobject_cast<QLineSeries *>(series[0]);
    const auto *temps = qobject_cast<QLineSeries *>(series[1]);
    // Monday and Wednesday side by side: Tuesday, without practice, takes no room.
    QCOMPARE(justesse->points(), QList<QPointF>({QPointF(0, 75), QPointF(1, 60.4)})); // 32 / 53
    QCOMPARE(temps->points(), QList<QPointF>({QPointF(0, 0.9), QPointF(1, 0.9)}));
    const auto axes = graphique->axes(Qt::Horizontal);
    QCOMPARE(axes.size(), 1);
    QCOMPARE(qobject_cast<QCategoryAxis *>(axes[0])->categoriesLabels(),
             QStringList({QStringLiteral("13/05/24"), QStringLiteral("15/05/24")}));
}

void TestProgres::unSeulJourSeVoit()
{
    QTemporaryDir dossier;
    Journal journal(dossier.filePath(QStringLiteral("journal.sqlite")));
    int affichage = 0;
    journal.CommencerExercice(ParametresSol(), EntreeReponse::clavier, Jour(0));
    Repondre(journal, 30, "jjjf", affichage);
    journal.TerminerExercice({3, 1, 0, 0}, Jour(0).addSecs(60));
    journal.Attendre();

    TProgres fenetre(journal, ParametresSol());
    auto *vue = fenetre.findChild<QChartView *>(QStringLiteral("VueCourbes"));
    const auto *justesse = qobject_cast<QLineSeries *>(vue->chart()->series()[0]);
    QCOMPARE(justesse->points(), QList<QPointF>({QPointF(0, 75)}));
    // The day's point is seen, not a dot: a disc of its colour, with its value beside it.
    const QImage rendu = (Rendu(fenetre), vue->grab().toImage());
    int pixels = 0;
    for (int y = 0; y < rendu.height(); ++y)
        for (int x = 0; x < rendu.width(); ++x)
            pixels += rendu.pixelColor(x, y) == justesse->color();
    QVERIFY2(pixels >= 120, qPrintable(QString::number(pixels)));
    QVERIFY(justesse->pointLabelsVisible());
}

void TestProgres::autreCle()
{
    TProgres fenetre(*m_journal, ParametresSol());
    fenetre.ChoisirCle(TypeDeCle::fa);
    const QImage rendu = Rendu(fenetre);
    // Nothing practised in the bass clef: its staff and a ledger line either side, all grey.
    QCOMPARE(fenetre.Portee().CentreDeNote(29), QPoint(-1, -1));
    for (int note = 30; note <= 42; ++note)
        QCOMPARE(CouleurDeNote(fenetre, rendu, note), CouleurJamaisDemandee().name());
    QCOMPARE(fenetre.findChild<QTableWidget *>(QStringLiteral("TableFaibles"))->rowCount(), 0);
    QCOMPARE(fenetre.findChild<QLabel *>(QStringLiteral("LabelBilan"))->text(),
             QStringLiteral("Aucun exercice dans cette clé pour l'instant."));

    fenetre.ChoisirCle(TypeDeCle::sol);
    QCOMPARE(CouleurDeNote(fenetre, Rendu(fenetre), 34), CouleurDeReussite(0).name());
    // A journal of natural notes and no key in the settings: no key to choose.
    QVERIFY(fenetre.findChild<QComboBox *>(QStringLiteral("ComboArmure"))->isHidden());

    // The alto clef of the settings, practised: the window opens on it, its notes coloured.
    Parametres alto = ParametresSol();
    alto.MonTypeDeCle = TypeDeCle::ut3;
    int affichage = 0;
    m_journal->CommencerExercice(alto, EntreeReponse::clavier, Jour(4));
    Repondre(*m_journal, 33, "jjf", affichage);
    m_journal->TerminerExercice({2, 1, 0, 0}, Jour(4).addSecs(600));
    Extras extras;
    extras.Cle = CleChoisie::ut3;
    TProgres ut3(*m_journal, ParametresSol(), extras);
    QCOMPARE(ut3.Cle(), TypeDeCle::ut3);
    const QImage renduUt3 = Rendu(ut3);
    QCOMPARE(CouleurDeNote(ut3, renduUt3, 33), CouleurDeReussite(2.0 / 3).name());
    QCOMPARE(CouleurDeNote(ut3, renduUt3, 34), CouleurJamaisDemandee().name());
    QCOMPARE(ut3.findChild<QLabel *>(QStringLiteral("LabelBilan"))->text(),
             QStringLiteral("3 réponses en 1 jour, 67\u202f% de justes"));
}

void TestProgres::clesEtTonalites_data()
{
    QTest::addColumn<int>("armureDesReglages");
    QTest::addColumn<int>("armureChoisie");
    QTest::addColumn<QString>("fa5"); // its colour
    QTest::addColumn<QString>("fa4");
    QTest::addColumn<QString>("nomDuFa5"); // in the table of weak notes
    // Fa♯ answered in Sol majeur on Thursday: Fa5 right four times, Fa4 wrong twice.
    QTest::newRow("Sol majeur: Fa♯ alone")
            << 1 << 1 << CouleurDeReussite(1).name() << CouleurDeReussite(0).name() << "Fa♯5";
    QTest::newRow("Do majeur: Fa natural alone") << 1 << 0 << CouleurDeReussite(2.0 / 3).name()
                                                 << CouleurJamaisDemandee().name() << "Si4";
    // The key in the settings is where the window opens; Ré majeur spells Fa♯ too.
    QTest::newRow("opened in Ré majeur")
            << 2 << 2 << CouleurDeReussite(1).name() << CouleurDeReussite(0).name() << "Fa♯5";
}

void TestProgres::clesEtTonalites()
{
    QFETCH(int, armureDesReglages);
    QFETCH(int, armureChoisie);
    QFETCH(QString, fa5);
    QFETCH(QString, fa4);
    QFETCH(QString, nomDuFa5);
    int affichage = 0;
    m_journal->CommencerExercice(ParametresSol(), EntreeReponse::clavier, Jour(3));
    Repondre(*m_journal, 38, "jjjj", affichage, 1);
    Repondre(*m_journal, 31, "ff", affichage, 1);
    m_journal->TerminerExercice({4, 2, 0, 0}, Jour(3).addSecs(600));

    Extras extras;
    extras.Armure = armureDesReglages;
    TProgres fenetre(*m_journal, ParametresSol(), extras);
    QCOMPARE(fenetre.Armure(), armureDesReglages);
    fenetre.ChoisirArmure(armureChoisie);
    const QImage rendu = Rendu(fenetre);
    QVERIFY(!fenetre.findChild<QComboBox *>(QStringLiteral("ComboArmure"))->isHidden());
    QCOMPARE(CouleurDeNote(fenetre, rendu, 38), fa5);
    QCOMPARE(CouleurDeNote(fenetre, rendu, 31), fa4);
    // Mi4 is natural in every key here: always right.
    QCOMPARE(CouleurDeNote(fenetre, rendu, 30), CouleurDeReussite(1).name());
    const auto *table = fenetre.findChild<QTableWidget *>(QStringLiteral("TableFaibles"));
    QStringList noms;
    for (int ligne = 0; ligne < table->rowCount(); ++ligne)
        noms << table->item(ligne, 0)->text();
    QVERIFY2(noms.contains(nomDuFa5), qPrintable(noms.join(' ')));
    QCOMPARE(noms.filter(QStringLiteral("Fa")).size(), armureChoisie == 0 ? 1 : 2);
}

void TestProgres::effacerApresConfirmation()
{
    TProgres fenetre(*m_journal, ParametresSol());
    QStringList questions;
    bool reponse = false;
    fenetre.confirmer = [&](QWidget *, const QString &question, const QString &oui) {
        questions << question + QStringLiteral(" / ") + oui;
        return reponse;
    };
    auto *effacer = fenetre.findChild<QPushButton *>(QStringLiteral("BtEffacer"));

    effacer->click();
    QCOMPARE(questions,
             QStringList(QStringLiteral("Effacer tout l'historique des exercices\u00a0? Les "
                                        "réponses enregistrées seront perdues. / Effacer")));
    m_journal->Attendre();
    QCOMPARE(CouleurDeNote(fenetre, Rendu(fenetre), 34), CouleurDeReussite(0).name()); // kept

    reponse = true;
    effacer->click();
    m_journal->Attendre();
    // The window reads again once the writer has cleared.
    QTRY_COMPARE(fenetre.findChild<QTableWidget *>(QStringLiteral("TableFaibles"))->rowCount(), 0);
    QCOMPARE(CouleurDeNote(fenetre, Rendu(fenetre), 34), CouleurJamaisDemandee().name());
    BaseDeTest base(m_journal->Chemin());
    QCOMPARE(base.Valeur(QStringLiteral("SELECT count(*) FROM reponses")).toInt(), 0);
    QCOMPARE(base.Valeur(QStringLiteral("SELECT count(*) FROM exercices")).toInt(), 0);
}

void TestProgres::exporter()
{
    TProgres fenetre(*m_journal, ParametresSol());
    EnregistreurMessages messages;
    fenetre.messages = &messages;

    const QString fichier = m_dossier->filePath(QStringLiteral("export.csv"));
    QVERIFY(fenetre.Exporter(fichier));
    QFile csv(fichier);
    QVERIFY(csv.open(QIODevice::ReadOnly));
    const QList<QByteArray> lignes = csv.readAll().split('\n');
    QCOMPARE(lignes.size(), 1 + 113 + 1); // the header, one row per answer, the last break
    QCOMPARE(lignes[0],
             QByteArray("\xEF\xBB\xBF"
                        "exercice;debut;decalage_utc;cle;affichage;note_attendue;reponse;entree;"
                        "issue;temps_s"));
    QCOMPARE(lignes[1],
             QByteArray("1;2024-05-13 18:00:00;+02:00;sol;1;Mi4;Mi;clavier;juste;0,900"));
    // Done, and said so.
    QCOMPARE(messages.messages,
             QStringList(QStringLiteral("Le journal a été exporté vers «\u00a0%1\u00a0».")
                                 .arg(fichier)));
    messages.messages.clear();

    const QString impossible = m_dossier->filePath(QStringLiteral("absent/export.csv"));
    QVERIFY(!fenetre.Exporter(impossible));
    QCOMPARE(messages.messages,
             QStringList(QStringLiteral("L'exportation vers «\u00a0%1\u00a0» a échoué.")
                                 .arg(impossible)));
    QVERIFY(!QFile::exists(impossible));
}

void TestProgres::journalDesactiveRienAExporter()
{
    // A file where the journal's folder should be: nothing can be written there.
    QFile bouchon(m_dossier->filePath(QStringLiteral("bouchon")));
    QVERIFY(bouchon.open(QIODevice::WriteOnly));
    bouchon.close();
    Journal desactive(bouchon.fileName() + QStringLiteral("/journal.sqlite"));
    desactive.CommencerExercice(ParametresSol(), EntreeReponse::clavier, Jour(0));
    desactive.Attendre();
    QVERIFY(desactive.Desactive());

    TProgres fenetre(desactive, ParametresSol());
    QVERIFY(!fenetre.findChild<QPushButton *>(QStringLiteral("BtExporter"))->isEnabled());
    QVERIFY(!fenetre.findChild<QPushButton *>(QStringLiteral("BtEffacer"))->isEnabled());
}

QTEST_MAIN(TestProgres)
#include "tst_progres.moc"
