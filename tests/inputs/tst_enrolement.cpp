/*
 * Checks how a voice enrolment is recorded, from single takes kept in a folder to the window that
 * asks for them. Synthesised words stand in for the learner: initTestCase makes them once into
 * m_mots, and Dites strings them into the 48 kHz sound that is fed to the take cutter or to the
 * window. Each test works in its own temporary folder, so that takes never pass from one test to
 * another. Tests that need speech skip when m_disponible is false; the others run on silence, hums
 * or key presses alone.
 */
#include "ui/enrolement.h"
#include "voixsynthese.h"

#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

// "Ma voix…": which take is asked for, what is kept, and the window that records it.
class TestEnrolement : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void unDossierVideDemandeToutEnOrdre();
    void unePriseSansMotNEstPasGardee();
    void prisesGardeesSupprimeesEtAbimees();
    // Qt Test pairs this slot with the one of the same name without "_data": it supplies the rows
    // and is not run as a test itself.
    void decoupeurCoupeChaqueMot_data();
    void decoupeurCoupeChaqueMot();
    void fenetreEcouteSansArret();
    void retourEtEspacePressentLeBoutonEnEvidence();
    void dieseEtBemolApresLesNomsQuandDemandes();

private:
    // The names `suite` said one after the other with `pause` seconds between them, as a
    // microphone at 48 kHz hears them in a room of sox's `reverberance` (0: none).
    std::vector<float> Dites(const std::vector<int> &suite,
                             double pause,
                             int reverberance = 0,
                             bool bruit = false) const;

    // Indexed by the word's number, at Voix::Frequence. Empty when the synthesiser is missing,
    // hence the check of m_disponible before use.
    std::array<std::vector<float>, Voix::NbMots> m_mots; // the names, "dièse", "bémol"
    bool m_disponible = false;
};

void TestEnrolement::initTestCase()
{
    // Returning here is no failure: the flag stays false and the tests without speech still run. A
    // failed check below, by contrast, stops the whole suite.
    if (!Synthese::Disponible())
        return;
    Synthese::Noms noms;
    QString erreur;
    QVERIFY2(Synthese::DireLesNoms(QStringLiteral("fr+m3"), 150, 50, noms, &erreur),
             qPrintable(erreur));
    // The names go in from index 0, so that a name's number is also its index; the two accidentals
    // then take their own slots.
    std::copy(noms.mots.begin(), noms.mots.end(), m_mots.begin());
    QVERIFY2(Synthese::Dire(QStringLiteral("dièse"),
                            QStringLiteral("fr+m3"),
                            150,
                            50,
                            m_mots[Voix::Diese],
                            &erreur),
             qPrintable(erreur));
    QVERIFY2(Synthese::Dire(QStringLiteral("bémol"),
                            QStringLiteral("fr+m3"),
                            150,
                            50,
                            m_mots[Voix::Bemol],
                            &erreur),
             qPrintable(erreur));
    // Set last, once every word has been made, so that no test runs on a partly filled array.
    m_disponible = true;
}

std::vector<float> TestEnrolement::Dites(const std::vector<int> &suite,
                                         double pause,
                                         int reverberance,
                                         bool bruit) const
{
    Synthese::Enregistrement e;
    // Half a second of silence comes before the first word.
    e.audio.assign(size_t(Voix::Frequence / 2), 0.f);
    for (int nom : suite) {
        const std::vector<float> &mot = m_mots[size_t(nom)];
        // The word's bounds, end excluded, are taken before the insertion, while the length of the
        // audio is still the word's start.
        e.mots.push_back({nom, qint64(e.audio.size()), qint64(e.audio.size() + mot.size())});
        e.audio.insert(e.audio.end(), mot.begin(), mot.end());
        // The pause follows the last word too: without it nothing would mark that word's end, and
        // its take would stay open.
        e.audio.resize(e.audio.size() + size_t(pause * Voix::Frequence), 0.f);
    }
    // Echo first, noise second: the other way round, the noise would be reverberated as well.
    Synthese::Reverberer(e.audio, reverberance);
    if (bruit)
        Synthese::AjouterBruitRose(e, 20, 5);
    // Three samples for one brings Voix::Frequence, 16 kHz, up to 48 kHz.
    std::vector<float> a48(e.audio.size() * 3);
    // Linear interpolation: neighbours 0 and 0.3 give 0, 0.1 and 0.2, and the next pair starts at
    // 0.3. The last sample has no neighbour, so its three places stay at zero. Writing the bound
    // as n + 1 keeps an empty sound from wrapping below zero.
    for (size_t n = 0; n + 1 < e.audio.size(); ++n) {
        for (size_t k = 0; k < 3; ++k)
            a48[3 * n + k] = e.audio[n] + (e.audio[n + 1] - e.audio[n]) * float(k) / 3;
    }
    return a48;
}

void TestEnrolement::unDossierVideDemandeToutEnOrdre()
{
    QTemporaryDir dossier;
    const ModeleEnrolement modele(dossier.path());
    int nom = -1;
    int prise = -1;
    // Names count from 0 and takes from 1, here and in the calls below: the first request is name
    // 0, take 1.
    QVERIFY(modele.Suivante(nom, prise));
    QCOMPARE(nom, 0);
    QCOMPARE(prise, 1);
    QCOMPARE(modele.TexteDe(3, 2), QStringLiteral("à enregistrer"));
    QCOMPARE(ModeleEnrolement::Consigne(1, 2), QStringLiteral("Dites « ré » (prise 2 sur 3)."));
    QString raison;
    QVERIFY(!modele.Complet(&raison));
    // One take of each name is enough to be complete, so each name is listed once; "dièse" and
    // "bémol" are not required here.
    QCOMPARE(raison,
             QStringLiteral("Il manque encore une prise pour « do », « ré », « mi », "
                            "« fa », « sol », « la », « si »."));
}

void TestEnrolement::unePriseSansMotNEstPasGardee()
{
    QTemporaryDir dossier;
    ModeleEnrolement modele(dossier.path());
    QString erreur;
    const std::vector<float> silence(Voix::Frequence * 2, 0.f);
    QVERIFY(!modele.Garder(4, 1, silence, &erreur));
    QCOMPARE(erreur,
             QStringLiteral("Cette prise de « sol » n’est pas gardée : on n’y entend "
                            "rien : la voix est trop faible. Recommencez."));
    // A steady hum is no word either.
    std::vector<float> bourdon(Voix::Frequence * 2);
    // 0.1 radian per sample at 16 kHz is a steady tone near 255 Hz. It is loud enough to get past
    // the "too weak" refusal, and so reaches the one about a word that stands out.
    for (size_t n = 0; n < bourdon.size(); ++n)
        bourdon[n] = float(0.3 * std::sin(0.1 * double(n)));
    QVERIFY(!modele.Garder(4, 1, bourdon, &erreur));
    QVERIFY2(erreur.contains(QStringLiteral("pas de mot qui se détache")), qPrintable(erreur));
    // A refusal leaves nothing behind, neither a file on disk nor a state in the model.
    QVERIFY(!QFile::exists(CheminDePrise(dossier.path(), 4, 1)));
    QCOMPARE(modele.PriseDe(4, 1).etat, ModeleEnrolement::Etat::absente);
}

void TestEnrolement::prisesGardeesSupprimeesEtAbimees()
{
    if (!m_disponible)
        QSKIP("espeak-ng or sox is not installed");
    QTemporaryDir dossier;
    ModeleEnrolement modele(dossier.path());
    QString erreur;
    for (int nom = 0; nom < Voix::NbNoms; ++nom) {
        // A quarter of a second of silence on each side lets the word stand out; the hum above was
        // refused for want of that.
        std::vector<float> prise(Voix::Frequence / 4, 0.f);
        prise.insert(prise.end(), m_mots[size_t(nom)].begin(), m_mots[size_t(nom)].end());
        prise.resize(prise.size() + Voix::Frequence / 4, 0.f);
        QVERIFY2(modele.Garder(nom, 1, prise, &erreur), qPrintable(erreur));
    }
    QVERIFY2(modele.Complet(&erreur), qPrintable(erreur));
    // This check gets only the folder, not the model, so it depends on what was really written to
    // disk.
    QVERIFY2(VoixPrete(&erreur, dossier.path()), qPrintable(erreur));
    int nom = -1;
    int prise = -1;
    QVERIFY(modele.Suivante(nom, prise));
    QCOMPARE(prise, 2); // every name's first take is there: the second of "do" comes next
    QCOMPARE(nom, 0);

    // "si" had a single take, so removing it makes the enrolment incomplete again.
    QVERIFY(modele.Supprimer(6, 1, &erreur));
    QVERIFY(!QFile::exists(CheminDePrise(dossier.path(), 6, 1)));
    QVERIFY(!modele.Complet());

    // Written behind the model's back as take 3 of "mi": a header's first twelve bytes and no
    // sound.
    QFile abime(CheminDePrise(dossier.path(), 2, 3));
    QVERIFY(abime.open(QIODevice::WriteOnly));
    abime.write("RIFF????WAVE");
    abime.close();
    // A second model on the same folder shows what the disk holds: the good take, the broken one
    // told apart from a missing one, and the deletion.
    ModeleEnrolement relu(dossier.path());
    QCOMPARE(relu.PriseDe(2, 1).etat, ModeleEnrolement::Etat::prete);
    QCOMPARE(relu.PriseDe(2, 3).etat, ModeleEnrolement::Etat::inutilisable);
    QCOMPARE(relu.PriseDe(2, 3).message, QStringLiteral("le fichier n’est pas un son lisible"));
    QCOMPARE(relu.TexteDe(2, 3), QStringLiteral("inutilisable"));
    QCOMPARE(relu.PriseDe(6, 1).etat, ModeleEnrolement::Etat::absente);
}

void TestEnrolement::decoupeurCoupeChaqueMot_data()
{
    QTest::addColumn<int>("reverberance");
    QTest::addColumn<bool>("bruit");
    QTest::addColumn<double>("pause");

    QTest::newRow("dry room, half a second between names") << 0 << false << 0.5;
    QTest::newRow("1 s of echo and pink noise") << 42 << true << 0.6;
}

void TestEnrolement::decoupeurCoupeChaqueMot()
{
    QFETCH(int, reverberance);
    QFETCH(bool, bruit);
    QFETCH(double, pause);
    if (!m_disponible)
        QSKIP("espeak-ng or sox is not installed");
    // The seven names said without a click between them: seven takes, each one kept.
    const std::vector<float> son = Dites({0, 1, 2, 3, 4, 5, 6}, pause, reverberance, bruit);
    DecoupeurPrises decoupeur;
    // Blocks go in at 48 kHz, while the takes that come out are at Voix::Frequence, the rate
    // Garder is given everywhere here.
    decoupeur.Commencer(48000);
    QTemporaryDir dossier;
    ModeleEnrolement modele(dossier.path());
    int prises = 0;
    // Blocks of 480 samples, 10 ms each, as a capture would deliver them; an incomplete last block
    // is left out.
    for (size_t n = 0; n + 480 <= son.size(); n += 480) {
        // True only for the block that completes a take, which is then read before more sound is
        // added.
        if (!decoupeur.Ajouter(son.data() + n, 480))
            continue;
        const std::vector<float> prise = decoupeur.Prise();
        QString erreur;
        // Checked before the count serves as an index into m_mots below. Takes are matched to
        // names by order alone, so one too many or too few would shift all that follow.
        QVERIFY2(prises < Voix::NbNoms, "more takes than names said");
        QVERIFY2(modele.Garder(prises, 1, prise, &erreur), qPrintable(erreur));
        // The word whole, and a little of the room around it: no other name.
        const double secondes = double(prise.size()) / Voix::Frequence;
        // Longer than the word itself, so not clipped, and shorter than the pause plus 1.2 s: 1.7
        // s for the dry row, 1.8 s for the one with echo.
        QVERIFY2(secondes > double(m_mots[size_t(prises)].size()) / Voix::Frequence
                         && secondes < pause + 1.2,
                 qPrintable(QString::number(secondes)));
        ++prises;
    }
    QCOMPARE(prises, Voix::NbNoms);
    QVERIFY(!decoupeur.DansUnMot());
}

void TestEnrolement::fenetreEcouteSansArret()
{
    if (!m_disponible)
        QSKIP("espeak-ng or sox is not installed");
    QTemporaryDir dossier;
    FenetreEnrolement fenetre(nullptr, dossier.path());
    fenetre.show();
    // The window only asks for the capture, true to start and false to stop. The test counts these
    // requests and plays the microphone itself through Alimenter.
    QSignalSpy capture(&fenetre, &FenetreEnrolement::captureDemandee);
    auto *consigne = fenetre.findChild<QLabel *>(QStringLiteral("consigne"));
    auto *table = fenetre.findChild<QTableWidget *>(QStringLiteral("tablePrises"));
    auto *enregistrer = fenetre.findChild<QPushButton *>(QStringLiteral("boutonEnregistrer"));
    QVERIFY(consigne && table && enregistrer);
    QCOMPARE(consigne->text(), QStringLiteral("Dites « do » (prise 1 sur 3)."));
    QCOMPARE(fenetre.windowTitle(), QStringLiteral("Ma voix"));
    QCOMPARE(enregistrer->text(), QStringLiteral("Commencer"));

    // Samples before "Commencer" are no take.
    const std::vector<float> tour = Dites({0, 1, 2, 3, 4, 5, 6}, 0.5);
    // One second: half a second of silence, then the start of "do", which must not count towards
    // the first take.
    fenetre.Alimenter(tour.data(), 48000, 48000);
    QTest::mouseClick(enregistrer, Qt::LeftButton);
    QCOMPARE(capture.size(), 1);
    QCOMPARE(capture[0][0].toBool(), true);
    QCOMPARE(enregistrer->text(), QStringLiteral("Arrêter"));
    QVERIFY(!table->isEnabled());

    // A click is no take; a hum of two seconds is one, refused, and "do" is asked again. The
    // buttons stay where they are whatever the message.
    const QPoint place = enregistrer->mapTo(&fenetre, QPoint(0, 0));
    std::vector<float> clic(48000, 0.f);
    // 480 samples swinging between -0.5 and 0.5: a loud burst of only 10 ms, half a second in.
    for (size_t n = 24000; n < 24000 + 480; ++n)
        clic[n] = (n % 2 ? 0.5f : -0.5f);
    fenetre.Alimenter(clic.data(), int(clic.size()), 48000);
    QVERIFY2(fenetre.Message().startsWith(QStringLiteral("Je vous écoute")),
             qPrintable(fenetre.Message()));
    // Half a second of silence, two of hum, then one and a half of silence, which closes the take
    // so that it can be judged.
    std::vector<float> bourdon(4 * 48000, 0.f);
    for (size_t n = 24000; n < 24000 + 2 * 48000; ++n)
        bourdon[n] = float(0.3 * std::sin(0.05 * double(n)));
    fenetre.Alimenter(bourdon.data(), int(bourdon.size()), 48000);
    QVERIFY2(fenetre.Message().startsWith(QStringLiteral("Cette prise de « do » n’est pas "
                                                         "gardée")),
             qPrintable(fenetre.Message()));
    QCOMPARE(enregistrer->mapTo(&fenetre, QPoint(0, 0)), place);
    QCOMPARE(consigne->text(), QStringLiteral("Dites « do » (prise 1 sur 3)."));

    // The seven names three times, at the learner's pace: 21 takes, then the window stops.
    for (int fois = 0; fois < Voix::PrisesParNom; ++fois) {
        // The same sound now comes in blocks of 20 ms, where the hum came in a single call: the
        // window must cope with both.
        for (size_t n = 0; n + 960 <= tour.size(); n += 960)
            fenetre.Alimenter(tour.data() + n, 960, 48000);
        // After one round each name has its first take, so the request returns to "do" for the
        // second instead of asking for "do" three times running.
        if (fois == 0)
            QCOMPARE(consigne->text(), QStringLiteral("Dites « do » (prise 2 sur 3)."));
    }
    for (int nom = 0; nom < Voix::NbNoms; ++nom) {
        for (int prise = 1; prise <= Voix::PrisesParNom; ++prise) {
            // Columns count from 0 and takes from 1.
            QCOMPARE(table->item(nom, prise - 1)->text(), QStringLiteral("prête"));
            QVERIFY(QFile::exists(CheminDePrise(dossier.path(), nom, prise)));
        }
    }
    // One start and one stop: the second request came from the window itself after the last take,
    // with no click.
    QCOMPARE(capture.size(), 2);
    QCOMPARE(capture[1][0].toBool(), false);
    QVERIFY(!fenetre.Ecoute());
    QCOMPARE(fenetre.Message(),
             QStringLiteral("Toutes les prises sont prêtes : vous pouvez vérifier vos réponses à "
                            "la voix."));
    QCOMPARE(fenetre.BoutonEnEvidence()->text(), QStringLiteral("Fermer"));
    QCOMPARE(enregistrer->mapTo(&fenetre, QPoint(0, 0)), place);

    // Any take is redone alone: "ré" 2 again, and the window stops once it is kept.
    fenetre.Selectionner(1, 2);
    QCOMPARE(enregistrer->text(), QStringLiteral("Refaire"));
    QCOMPARE(fenetre.BoutonEnEvidence()->text(), QStringLiteral("Fermer")); // all is done
    enregistrer->click();
    const std::vector<float> re = Dites({1}, 0.5);
    // The half second of silence that Dites leaves after the word ends the take within this one
    // call.
    fenetre.Alimenter(re.data(), int(re.size()), 48000);
    QVERIFY(!fenetre.Ecoute());
    // Two more requests, a start and a stop: a take redone alone does not lead on to the next one.
    QCOMPARE(capture.size(), 4);
    // Acts on the selected take, still "ré" 2 after its redoing: row 1, column 1 of the table.
    fenetre.Supprimer();
    QVERIFY(!QFile::exists(CheminDePrise(dossier.path(), 1, 2)));
    QCOMPARE(table->item(1, 1)->text(), QStringLiteral("à enregistrer"));
}

void TestEnrolement::retourEtEspacePressentLeBoutonEnEvidence()
{
    QTemporaryDir dossier;
    FenetreEnrolement fenetre(nullptr, dossier.path());
    fenetre.show();
    // The wait gives the window time to become active, but its result does not decide the test.
    QVERIFY(QTest::qWaitForWindowActive(&fenetre) || true);
    QSignalSpy capture(&fenetre, &FenetreEnrolement::captureDemandee);
    auto *table = fenetre.findChild<QTableWidget *>(QStringLiteral("tablePrises"));
    table->setFocus();
    // Return starts listening instead of closing the window; Space stops it, wherever the focus.
    QTest::keyClick(table, Qt::Key_Return);
    QVERIFY(fenetre.isVisible());
    QCOMPARE(capture.size(), 1);
    QVERIFY(fenetre.Ecoute());
    // A push button normally takes Space as its own click. Sent to the delete button, the key must
    // stop the listening instead.
    QTest::keyClick(fenetre.findChild<QPushButton *>(QStringLiteral("boutonSupprimer")),
                    Qt::Key_Space);
    QVERIFY(!fenetre.Ecoute());
    QCOMPARE(capture.size(), 2);
    QVERIFY(fenetre.isVisible());
}

void TestEnrolement::dieseEtBemolApresLesNomsQuandDemandes()
{
    if (!m_disponible)
        QSKIP("espeak-ng or sox is not installed");
    // The 21 takes of a learner who enrolled before the two words were asked for.
    QTemporaryDir dossier;
    {
        // The inner block ends the model's life before any window opens the folder.
        ModeleEnrolement modele(dossier.path());
        QString erreur;
        for (int prise = 1; prise <= Voix::PrisesParNom; ++prise) {
            for (int nom = 0; nom < Voix::NbNoms; ++nom)
                QVERIFY2(modele.Garder(
                                 nom, prise, Synthese::AvecSilence(m_mots[size_t(nom)]), &erreur),
                         qPrintable(erreur));
        }
    }
    // Declared outside because two windows use them in turn. The first window takes its children
    // with it when it is destroyed, so both must be looked up again in the second.
    auto *table = static_cast<QTableWidget *>(nullptr);
    auto *consigne = static_cast<QLabel *>(nullptr);
    {
        // No key chosen: the enrolment is done as it always was, the two words offered.
        FenetreEnrolement fenetre(nullptr, dossier.path());
        table = fenetre.findChild<QTableWidget *>(QStringLiteral("tablePrises"));
        consigne = fenetre.findChild<QLabel *>(QStringLiteral("consigne"));
        // The two rows exist from the start and are only hidden, so their numbers stay valid as
        // row indices.
        QVERIFY(table->isRowHidden(Voix::Diese) && table->isRowHidden(Voix::Bemol));
        QCOMPARE(consigne->text(), QStringLiteral("Vos 21 prises sont prêtes."));
        QCOMPARE(fenetre.BoutonEnEvidence()->text(), QStringLiteral("Fermer"));
        // Switched on in an open window: the request changes at once, without reopening it.
        fenetre.setAlterations(true);
        QVERIFY(!table->isRowHidden(Voix::Diese));
        QCOMPARE(consigne->text(), QStringLiteral("Dites « dièse » (prise 1 sur 3)."));
    }
    // A key chosen: the window asks for them at once, after the names, and records them as the
    // names, the two in turn three times.
    FenetreEnrolement fenetre(nullptr, dossier.path(), true);
    table = fenetre.findChild<QTableWidget *>(QStringLiteral("tablePrises"));
    consigne = fenetre.findChild<QLabel *>(QStringLiteral("consigne"));
    QCOMPARE(consigne->text(), QStringLiteral("Dites « dièse » (prise 1 sur 3)."));
    QCOMPARE(fenetre.NomChoisi(), Voix::Diese);
    fenetre.Enregistrer();
    const std::vector<float> deux = Dites({Voix::Diese, Voix::Bemol}, 0.5);
    // Each round gives one take of both words, so three rounds make the six that are missing: 21 +
    // 6 = 27.
    for (int fois = 0; fois < Voix::PrisesParNom; ++fois) {
        for (size_t n = 0; n + 960 <= deux.size(); n += 960)
            fenetre.Alimenter(deux.data() + n, 960, 48000);
    }
    // The window must have stopped by itself. If a take was refused it is still listening, and its
    // message tells why.
    QVERIFY2(!fenetre.Ecoute(), qPrintable(fenetre.Message()));
    QCOMPARE(consigne->text(), QStringLiteral("Vos 27 prises sont prêtes."));
    for (int mot : {Voix::Diese, Voix::Bemol}) {
        for (int prise = 1; prise <= Voix::PrisesParNom; ++prise) {
            QCOMPARE(table->item(mot, prise - 1)->text(), QStringLiteral("prête"));
            QVERIFY(QFile::exists(CheminDePrise(dossier.path(), mot, prise)));
        }
    }
    // Reads the folder afresh with the accidentals asked for: the takes must load as usable
    // templates, not merely exist as files.
    QVERIFY(ChargerPrises(dossier.path(), true).gabarits.AlterationsCompletes());
}

// Makes a main with the application object that widgets need. The include after it brings in moc's
// code, required because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(TestEnrolement)
#include "tst_enrolement.moc"
