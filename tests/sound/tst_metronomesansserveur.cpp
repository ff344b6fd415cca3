#include "app/fenetreverifiee.h"
#include "app/portelecteurfrm.h"
#include "commun/factices.h"
#include "sound/connexionpulse.h"
#include "sound/notejuste.h"
#include "sound/sortieclics.h"

#include <QMessageBox>
#include <QTemporaryDir>
#include <QtTest>

// The integrated output chosen on a machine without a sound server: the program says that no
// server answers, and the external player sounds.
class TestMetronomeSansServeur : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void aucuneSortie();
    void leProgrammeExterneSonneEtUnMessageLeDit();
    void uneSeanceVerifieeDemandeAvantDeLancer();
    void laNoteJusteSansServeurEstDiteUneFois();

private:
    QTemporaryDir m_maison;
};

namespace {

// The real cause, then what happens instead.
QString SansServeur()
{
    return MessageServeurSonAbsent()
           + QStringLiteral(" Le métronome passe par le programme externe.");
}

} // namespace

void TestMetronomeSansServeur::initTestCase()
{
    QVERIFY(m_maison.isValid());
    qputenv("HOME", m_maison.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (m_maison.path() + QStringLiteral("/config")).toUtf8());
    // A server address where nothing answers; libpulse starts no server of its own when an
    // address is given.
    qputenv("PULSE_SERVER", ("unix:" + m_maison.path() + "/personne").toUtf8());
}

void TestMetronomeSansServeur::aucuneSortie()
{
    SortieClics metronome;
    QString message;
    QCOMPARE(metronome.Demarrer(QStringLiteral(SON_METRONOME), {250, 1, 1}, false, &message),
             MetronomeIntegre::Demarrage::sansSortie);
    QCOMPARE(message, SansServeur());
    QVERIFY(!metronome.Actif());
    QVERIFY(!metronome.ClicEntendu(Horloge::now() - std::chrono::hours(1), Horloge::now()));
}

void TestMetronomeSansServeur::leProgrammeExterneSonneEtUnMessageLeDit()
{
    TPortelecteurForm f;
    LecteurFactice lecteur;
    f.setLecteur(&lecteur);
    f.show();
    Parametres &p = f.parametres();
    p.Intervalle = 250;
    p.DureeMetronome = 250;
    p.UseMetronome = true;
    p.fPathToSoundFile = QStringLiteral(SON_METRONOME);
    f.exercice().Initialiser();
    f.extras().Metronome = SortieMetronome::integre;
    int affichages = 0;
    connect(&f, &TPortelecteurForm::affichageMontre, this, [&] { ++affichages; });

    f.btLancerClick();
    QVERIFY(!f.Timer1().isSingleShot());
    QCOMPARE(f.Timer1().interval(), 250);
    QTRY_VERIFY_WITH_TIMEOUT(affichages >= 4, 5000);
    // Every tick of the run control starts the external player, as with "programme externe".
    QVERIFY(lecteur.joues.size() >= 4);
    QCOMPARE(lecteur.joues.first(), QStringLiteral(SON_METRONOME));
    QList<QMessageBox *> boites;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (auto *b = qobject_cast<QMessageBox *>(w); b && b->isVisible())
            boites << b;
    }
    QCOMPARE(boites.size(), 1);
    QCOMPARE(boites.first()->text(), SansServeur());
    QVERIFY(!boites.first()->isModal());
    f.btLancerClick();
    QVERIFY(!f.Timer1().isActive());
    boites.first()->close();
}

void TestMetronomeSansServeur::uneSeanceVerifieeDemandeAvantDeLancer()
{
    Fenetre w(Verification::clavier);
    LecteurFactice lecteur;
    w.f.setLecteur(&lecteur);
    Parametres &p = w.f.parametres();
    p.Intervalle = 250;
    p.DureeMetronome = 250;
    p.UseMetronome = true;
    p.fPathToSoundFile = QStringLiteral(SON_METRONOME);
    w.f.exercice().Initialiser();
    w.f.extras().Metronome = SortieMetronome::integre;

    // Asked before anything starts, in one box that names the cause and the remedy.
    const QString question = MessageServeurSonAbsent()
                             + QStringLiteral(" Le métronome intégré en a besoin, à moins de "
                                              "choisir le programme externe dans Préférences.");
    w.Lancer();
    QCOMPARE(w.question, question);
    QVERIFY(!w.f.EnCours());
    QVERIFY(lecteur.joues.isEmpty());

    // Started all the same: unchecked, the external player sounds, and nothing is said twice.
    int affichages = 0;
    connect(&w.f, &TPortelecteurForm::affichageMontre, this, [&] { ++affichages; });
    QCOMPARE(w.LancerEnRepondant(QStringLiteral("Lancer sans vérifier")), question);
    QVERIFY(w.f.EnCours());
    QTRY_VERIFY_WITH_TIMEOUT(affichages >= 4, 5000);
    QVERIFY(lecteur.joues.size() >= 4);
    for (QWidget *fenetre : QApplication::topLevelWidgets()) {
        const auto *boite = qobject_cast<QMessageBox *>(fenetre);
        if (boite)
            QVERIFY2(!boite->isVisible(), qPrintable(boite->text()));
    }
    QCOMPARE(w.Score(), QString());
    w.f.btLancerClick();
}

// The right note asked for with no server: said once, and the run goes on checked without it.
void TestMetronomeSansServeur::laNoteJusteSansServeurEstDiteUneFois()
{
    Fenetre w(Verification::clavier);
    QVERIFY(w.Active());
    w.f.extras().EntendreNote = true;
    w.Lancer();
    QCOMPARE(w.question, QString());
    QVERIFY(w.f.EnCours());
    const auto boites = [] {
        QStringList textes;
        for (QWidget *fenetre : QApplication::topLevelWidgets()) {
            if (auto *b = qobject_cast<QMessageBox *>(fenetre); b && b->isVisible())
                textes << b->text();
        }
        return textes;
    };
    QCOMPARE(boites(),
             QStringList{MessageServeurSonAbsent()
                         + QStringLiteral(" Sans lui, la note juste ne peut pas être entendue.")});
    QTRY_VERIFY(QApplication::focusWidget());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_R);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_M);
    QCOMPARE(w.Tete(0), CouleurDeMarque(Marque::fausse));
    QCOMPARE(w.Tete(1), CouleurDeMarque(Marque::juste));
    QCOMPARE(boites().size(), 1);
    w.f.btLancerClick();
    for (QWidget *fenetre : QApplication::topLevelWidgets()) {
        if (auto *b = qobject_cast<QMessageBox *>(fenetre))
            b->close();
    }
}

QTEST_MAIN(TestMetronomeSansServeur)
#include "tst_metronomesansserveur.moc"
