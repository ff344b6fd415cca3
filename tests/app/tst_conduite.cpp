#include "app/conduite.h"
#include "commun/factices.h"
#include "engine/grandeportee.h"
#include "journal/lecture.h"
#include "maison.h"
#include "settings/nomsnotes.h"

#include <QBuffer>

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <set>

// The exercise run without a window: what "Lancer", the timer's ticks, "Stopper", the options
// dialog and quitting do to it, driven tick by tick.
class TestConduite : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cadenceDesTops_data();
    void cadenceDesTops();
    void lancerStopperEtSuspendre();
    void affichageSuivantQuandToutEstNomme();
    void nomsAlteresDuClavierAuJournal();
    void uneAlterationTapeeCompteSurDesNotesNaturelles_data();
    void uneAlterationTapeeCompteSurDesNotesNaturelles();
    void troncCommunQuitterSansDommageRepete();
    void seulesLesNotesATravaillerSontTirees();
    void lesNotesATravaillerDeLaGrandePortee();
    void leBilanDeLaGrandePorteeNommeCommeCaSonne();

private:
    // Made and activated as the window does it, with `p` in force and a fake player.
    void Preparer(ConduiteExercice &c, int intervalle, int metronome);

    QTemporaryDir m_maison;
    QString m_son;
    LecteurFactice m_lecteur;
};

void TestConduite::initTestCase()
{
    QVERIFY(m_maison.isValid());
    Habiter(m_maison.path());
    m_son = m_maison.filePath(QStringLiteral("clic.wav"));
    QFile son(m_son);
    QVERIFY(son.open(QIODevice::WriteOnly));
}

void TestConduite::init()
{
    m_lecteur.joues.clear();
}

void TestConduite::Preparer(ConduiteExercice &c, int intervalle, int metronome)
{
    c.Creer(m_maison.path() + QLatin1Char('/'));
    c.setLecteur(&m_lecteur);
    c.parametres().fPathToSoundFile = m_son;
    c.parametres().UseMetronome = metronome > 0;
    c.parametres().Intervalle = quint16(intervalle);
    c.parametres().DureeMetronome = quint16(metronome);
    c.parametres().NoteBasse = 30;
    c.parametres().NoteHaute = 30;
    c.exercice().setTailleImage(1920, 301);
    c.Preparer();
}

void TestConduite::cadenceDesTops_data()
{
    QTest::addColumn<int>("intervalle");
    QTest::addColumn<int>("metronome");
    QTest::addColumn<int>("periode");
    QTest::addColumn<int>("affichages"); // in 12 ticks
    QTest::addColumn<int>("clics");
    QTest::newRow("a click, a display") << 1000 << 1000 << 1000 << 12 << 12;
    QTest::newRow("two clicks a display") << 1000 << 500 << 500 << 6 << 12;
    QTest::newRow("a click every three displays") << 500 << 1500 << 500 << 12 << 4;
    QTest::newRow("no metronome") << 700 << 0 << 700 << 12 << 0;
}

void TestConduite::cadenceDesTops()
{
    QFETCH(int, intervalle);
    QFETCH(int, metronome);
    QFETCH(int, periode);
    QFETCH(int, affichages);
    QFETCH(int, clics);
    ConduiteExercice c;
    Preparer(c, intervalle, metronome);
    QCOMPARE(c.Timer1().interval(), periode);
    QSignalSpy montres(&c, &ConduiteExercice::affichage);
    QVERIFY(c.Lancer().isEmpty());
    QVERIFY(c.EnCours());
    QVERIFY(c.Timer1().isActive());
    QCOMPARE(c.Timer1().interval(), periode);
    for (int i = 0; i < 12; ++i)
        c.Timer1Timer();
    QCOMPARE(montres.size(), affichages);
    QCOMPARE(m_lecteur.joues.size(), clics);
    c.Stopper();
}

void TestConduite::lancerStopperEtSuspendre()
{
    ConduiteExercice c;
    Preparer(c, 1000, 0);
    QVERIFY(!c.EnCours());
    QVERIFY(!c.Timer1().isActive());
    c.Lancer();
    c.Timer1Timer();
    QVERIFY(c.exercice().contenu.nb > 0);
    c.Stopper();
    QVERIFY(!c.EnCours());
    QVERIFY(!c.Timer1().isActive());

    // Before the options dialog: stopped, and the staff blank.
    c.Lancer();
    c.Timer1Timer();
    c.Suspendre();
    QVERIFY(!c.EnCours());
    QVERIFY(!c.Timer1().isActive());
    const QImage &surface = c.exercice().Surface();
    QCOMPARE(surface.pixelColor(surface.width() / 4, surface.height() / 2), QColor(Qt::white));
}

void TestConduite::affichageSuivantQuandToutEstNomme()
{
    ConduiteExercice c;
    Preparer(c, 60000, 0);
    c.parametres().NbNotesParmesure = 2;
    c.extras().Verif = Verification::clavier;
    c.extras().AMonRythme = true;
    c.Preparer();
    QSignalSpy montres(&c, &ConduiteExercice::affichage);
    c.Lancer();
    c.Timer1Timer();
    QCOMPARE(montres.size(), 1);
    // Mi4 twice: the second name brings the next display, once its mark was seen.
    QVERIFY(c.reponses().Touche(Qt::Key_M, Qt::NoModifier));
    QCOMPARE(montres.size(), 1);
    QVERIFY(c.reponses().Touche(Qt::Key_M, Qt::NoModifier));
    QCOMPARE(montres.size(), 1);
    QTRY_COMPARE(montres.size(), 2);
    QCOMPARE(c.exercice().NbTopsAffichage, c.exercice().DefaultNbTopsAffichage);
    // Stopped while the last mark is seen, no display comes after.
    QVERIFY(c.reponses().Touche(Qt::Key_M, Qt::NoModifier));
    QVERIFY(c.reponses().Touche(Qt::Key_M, Qt::NoModifier));
    c.Stopper();
    // A timer started now with a longer wait fires after the one that would bring it.
    QTimer temoin;
    temoin.setSingleShot(true);
    QSignalSpy fin(&temoin, &QTimer::timeout);
    temoin.start(2 * GestionDesReponses::VueDeLaDerniereMarque);
    QVERIFY(fin.wait());
    QCOMPARE(montres.size(), 2);
    // Stopped, nothing comes from a key.
    QVERIFY(!c.reponses().Touche(Qt::Key_M, Qt::NoModifier));
    QCOMPARE(montres.size(), 2);
    c.reponses().journal().Attendre();
}

void TestConduite::nomsAlteresDuClavierAuJournal()
{
    ConduiteExercice c;
    Preparer(c, 60000, 0);
    c.parametres().NbNotesParmesure = 3;
    c.extras().Verif = Verification::clavier;
    c.Preparer();
    c.Lancer();
    c.Timer1Timer();
    // The display as a key with sharps and flats would have drawn it: Fa♯4, Si♭4, Mi4.
    ContenuAffichage &contenu = c.exercice().contenu;
    const std::pair<int, int> notes[] = {{31, 1}, {34, -1}, {30, 0}};
    for (int i = 0; i < 3; ++i) {
        EntreeAffichee &e = contenu.entrees[i];
        e.mesure = 1;
        e.type = TypeDeNote::noire;
        e.note = qint16(notes[i].first);
        e.alteration = qint8(notes[i].second);
        e.signe = notes[i].second > 0   ? Signe::diese
                  : notes[i].second < 0 ? Signe::bemol
                                        : Signe::aucun;
    }
    contenu.nb = 3;
    c.reponses().NouvelAffichage(Horloge::now());
    const Verificateur &v = c.reponses().verificateur();
    QCOMPARE(v.Attendues().nb, 3);

    // « Fa » waits for its sharp; « Si » then b; « Mi » waits, and « Stopper » lets it go.
    QVERIFY(c.reponses().Touche(Qt::Key_F, Qt::NoModifier));
    QCOMPARE(v.Bilan().justes, 0);
    QVERIFY(c.reponses().Touche(Qt::Key_Plus, Qt::NoModifier));
    QCOMPARE(v.Bilan().justes, 1);
    QVERIFY(c.reponses().Touche(Qt::Key_I, Qt::NoModifier));
    QVERIFY(c.reponses().Touche(Qt::Key_B, Qt::NoModifier));
    QVERIFY(c.reponses().Touche(Qt::Key_M, Qt::NoModifier));
    QCOMPARE(v.Bilan().justes, 2);
    c.Stopper();
    QCOMPARE(v.Bilan().justes, 3);
    QCOMPARE(v.Bilan().fausses, 0);

    // The journal keeps the spelling of the notes and of the answers.
    c.reponses().journal().Attendre();
    LectureJournal lecture(c.reponses().journal().Chemin());
    QBuffer csv;
    csv.open(QIODevice::WriteOnly);
    QVERIFY(lecture.ExporterCsv(csv));
    const QString texte = QString::fromUtf8(csv.data());
    QVERIFY2(texte.contains(QStringLiteral(";Fa♯4;Fa♯;clavier;juste;")), qPrintable(texte));
    QVERIFY2(texte.contains(QStringLiteral(";Si♭4;Si♭;clavier;juste;")), qPrintable(texte));
    QVERIFY2(texte.contains(QStringLiteral(";Mi4;Mi;clavier;juste;")), qPrintable(texte));
}

void TestConduite::uneAlterationTapeeCompteSurDesNotesNaturelles_data()
{
    QTest::addColumn<int>("armure");
    QTest::addColumn<int>("alterations");
    QTest::addColumn<int>("touche"); // of the name
    QTest::addColumn<int>("note");   // written natural, with no sign
    QTest::newRow("Mi in Ré majeur") << 2 << int(NiveauAlterations::aucune) << int(Qt::Key_M) << 30;
    QTest::newRow("Fa in Do majeur, rare accidentals")
            << 0 << int(NiveauAlterations::rares) << int(Qt::Key_F) << 31;
}

void TestConduite::uneAlterationTapeeCompteSurDesNotesNaturelles()
{
    QFETCH(int, armure);
    QFETCH(int, alterations);
    QFETCH(int, touche);
    QFETCH(int, note);
    ConduiteExercice c;
    Preparer(c, 60000, 0);
    c.parametres().NbNotesParmesure = 1;
    c.extras().Verif = Verification::clavier;
    c.extras().Armure = armure;
    c.extras().Alterations = NiveauAlterations(alterations);
    c.Preparer();
    c.Lancer();
    c.Timer1Timer();
    ContenuAffichage &contenu = c.exercice().contenu;
    EntreeAffichee &e = contenu.entrees[0];
    e.mesure = 1;
    e.type = TypeDeNote::noire;
    e.note = qint16(note);
    e.alteration = 0;
    e.signe = Signe::aucun;
    contenu.nb = 1;
    c.reponses().NouvelAffichage(Horloge::now());
    const Verificateur &v = c.reponses().verificateur();

    // The name waits for its sharp, and the sharp makes it wrong.
    QVERIFY(c.reponses().Touche(touche, Qt::NoModifier));
    QCOMPARE(v.Bilan().justes + v.Bilan().fausses, 0);
    QVERIFY(c.reponses().Touche(Qt::Key_Plus, Qt::NoModifier));
    QCOMPARE(v.Bilan().justes, 0);
    QCOMPARE(v.Bilan().fausses, 1);
    c.Stopper();
}

void TestConduite::troncCommunQuitterSansDommageRepete()
{
    ConduiteExercice c;
    Preparer(c, 1000, 1000);
    c.Lancer();
    c.Timer1Timer();
    c.TroncCommunQuitter();
    QVERIFY(!c.exercice().images.ImageCle);
    c.TroncCommunQuitter(); // the button's and the close query's: twice
    QVERIFY(!c.exercice().images.ImageCle);
}

void TestConduite::seulesLesNotesATravaillerSontTirees()
{
    ConduiteExercice c;
    Preparer(c, 1000, 0);
    c.parametres().NoteBasse = 28; // Do4 to Sol6
    c.parametres().NoteHaute = 46;
    c.parametres().NbNotesParmesure = 4;
    c.parametres().NbMesuresParAff = 4;
    c.Preparer();
    // Mi4 and Sol6, and Do7, kept but beyond the range.
    c.extras().NotesChoisies = {30, 46, 49};
    QSignalSpy avertissements(&c.reponses(), &GestionDesReponses::avertissement);
    // The notes of 50 displays of a run.
    const auto tirer = [&c] {
        std::set<int> tirees;
        if (!c.Lancer().isEmpty())
            return tirees;
        for (int i = 0; i < 50; ++i) {
            c.Timer1Timer();
            const ContenuAffichage &contenu = c.exercice().contenu;
            for (int k = 0; k < contenu.nb; ++k)
                tirees.insert(contenu.entrees[size_t(k)].note);
        }
        c.Stopper();
        return tirees;
    };
    QCOMPARE(tirer(), (std::set<int>{30, 46}));
    QCOMPARE(avertissements.size(), 0);

    // None in the range: every note of it is drawn, and the learner is told once.
    c.extras().NotesChoisies = {49};
    QCOMPARE(int(tirer().size()), 19);
    QCOMPARE(avertissements.size(), 1);
    QVERIFY2(avertissements.first().first().toString().contains(QStringLiteral("Do4 à Sol6")),
             qPrintable(avertissements.first().first().toString()));
}

void TestConduite::lesNotesATravaillerDeLaGrandePortee()
{
    ConduiteExercice c;
    Preparer(c, 1000, 0);
    c.parametres().NbNotesParmesure = 4;
    c.parametres().NbMesuresParAff = 4;
    c.extras().Cle = CleChoisie::piano; // treble Do4 to Sol5, bass Sol2 to Do4 as they sound
    c.Preparer();
    // As they sound: La2 (bass), Do4 (either staff), Do5 (treble), and Do6, beyond both.
    c.extras().NotesChoisies = {20, 28, 35, 42};
    QSignalSpy avertissements(&c.reponses(), &GestionDesReponses::avertissement);
    std::set<std::pair<int, int>> ecrites; // (clef, written note)
    const auto tirer = [&c, &ecrites] {
        std::set<int> sonnantes;
        if (!c.Lancer().isEmpty())
            return sonnantes;
        for (int i = 0; i < 50; ++i) {
            c.Timer1Timer();
            const ContenuAffichage &contenu = c.exercice().contenu;
            for (int k = 0; k < contenu.nb; ++k) {
                const EntreeAffichee &e = contenu.entrees[size_t(k)];
                const TypeDeCle cle = e.cle.value_or(TypeDeCle::ut3);
                sonnantes.insert(SonnanteDe({NumeroNote(e.note), cle}));
                ecrites.insert({int(cle), e.note});
            }
        }
        c.Stopper();
        return sonnantes;
    };
    QCOMPARE(tirer(), (std::set<int>{20, 28, 35}));
    const int sol = int(TypeDeCle::sol);
    const int fa = int(TypeDeCle::fa);
    QCOMPARE(ecrites, (std::set<std::pair<int, int>>{{fa, 34}, {fa, 42}, {sol, 28}, {sol, 35}}));
    QCOMPARE(avertissements.size(), 0);

    // None on either staff: every note of both is drawn, and the learner is told once.
    c.extras().NotesChoisies = {45};
    QCOMPARE(int(tirer().size()), 22);
    QCOMPARE(avertissements.size(), 1);
    QVERIFY2(avertissements.first().first().toString().contains(
                     QStringLiteral("grande portée (Sol2 à Sol5)")),
             qPrintable(avertissements.first().first().toString()));
}

void TestConduite::leBilanDeLaGrandePorteeNommeCommeCaSonne()
{
    ConduiteExercice c;
    Preparer(c, 60000, 0);
    c.parametres().NbNotesParmesure = 2;
    c.extras().Verif = Verification::clavier;
    c.extras().Cle = CleChoisie::piano;
    // The display the timer draws first holds neither Do3 nor Do5.
    c.extras().EtendueSol = {37, 39};
    c.extras().EtendueFa = {32, 32};
    c.Preparer();
    QSignalSpy bilans(&c.reponses(), &GestionDesReponses::bilan);
    QCOMPARE(c.Lancer(), QString());
    c.Timer1Timer();
    // Written Do5 on each staff: Do5 on the treble, Do3 on the bass. Both missed.
    ContenuAffichage &contenu = c.exercice().contenu;
    for (int i = 0; i < 2; ++i) {
        EntreeAffichee &e = contenu.entrees[size_t(i)];
        e.mesure = 1;
        e.type = TypeDeNote::noire;
        e.note = 35;
        e.alteration = 0;
        e.signe = Signe::aucun;
        e.cle = i == 0 ? TypeDeCle::sol : TypeDeCle::fa;
    }
    contenu.nb = 2;
    c.reponses().NouvelAffichage(Horloge::now());
    c.Stopper();
    QCOMPARE(bilans.size(), 1);
    const QString bilan = bilans.first().first().toString();
    QVERIFY2(bilan.contains(QStringLiteral("Do3 (1)")) && bilan.contains(QStringLiteral("Do5 (1)")),
             qPrintable(bilan));

    // The journal keeps each under its own staff's clef, and gives them back as they sound.
    c.reponses().journal().Attendre();
    LectureJournal lecture(c.reponses().journal().Chemin());
    QStringList manquees;
    for (const StatistiqueNote &s : StatistiquesDeLaGrandePortee(
                 {35, 35}, {35, 35}, [&lecture](TypeDeCle cle, NumeroNote bas, NumeroNote haut) {
                     return lecture.Statistiques(cle, bas, haut);
                 }))
        manquees << QStringLiteral("%1 %2").arg(NumeroNoteToString(s.note)).arg(s.manquees);
    QCOMPARE(manquees, QStringList({"Do5 1", "Do3 1"}));
}

QTEST_MAIN(TestConduite)
#include "tst_conduite.moc"
