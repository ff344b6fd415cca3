/*
 * Checks ValiderOptions, which turns the texts and ticks of the options dialog into either a
 * Parametres set or a refusal with a message and a field to focus. Saisie builds entries that
 * would be accepted, then types a row's own over them, so a row names just what it changes. Qt
 * Test runs a _data slot first and then calls the slot of the same name once per row. The rows fix
 * the order of the checks as well as their outcome: where two entries are bad, the expected
 * message tells which is looked at first.
 */
#include "settings/validation.h"

#include <QTest>

namespace {

// The texts are compared whole with RefusOptions::Message, so a reworded message has to be changed
// here too. This one serves for empty fields and also for a note value or clef that is filled in
// but unknown.
const QString Manque = QStringLiteral("Il manque une information capitale");
// Used for text that is no number and also for numbers outside what the field may hold, such as
// -1000 for an interval or 10 for an octave. The focus tells the two apart: text that does not
// convert leaves it at Aucun, while a number out of range names its field.
const QString NonNumerique = QStringLiteral("Erreur : information non numérique");
const QString IntervalleNul = QStringLiteral(
        "L'intervalle d'affichage ne peut pas être une valeur nulle: définissez un temps en ms");
const QString Metronome = QStringLiteral(
        "La durée du métronome doit être un multiple ou un diviseur de l'intervalle d'affichage");
const QString Notes = QStringLiteral("Le nombre de notes n'est pas correct");
const QString Mesures = QStringLiteral("Le nombre de mesures n'est pas correct");
// The escape is a no-break space; an ordinary space would look the same in a failure report and
// still not compare equal.
const QString Zoom = QStringLiteral("Le zoom doit valoir 100, 150 ou 200\u00a0%");

// Field name, as the dialog names its control, and the text typed into it.
using Entrees = QList<QPair<QString, QString>>;

// The dialog as it opens with the defaults, then the given entries typed over it.
SaisieOptions Saisie(const Entrees &entrees)
{
    // Both periods are 1000, so the metronome check passes until a row changes one of them.
    // chkSilences and chkDecalle are left as SaisieOptions makes them.
    SaisieOptions s;
    s.txtIntervalle = QStringLiteral("1000");
    s.cbNoteBasseNt = QStringLiteral("Do");
    s.cbNoteBasseHt = QStringLiteral("4");
    s.cbNoteHauteNt = QStringLiteral("Sol");
    s.cbNoteHauteHt = QStringLiteral("6");
    s.txtNbNotes = QStringLiteral("1");
    s.txtNbMesures = QStringLiteral("1");
    s.cbTypeNotes = QStringLiteral("noire");
    s.cbCle = QStringLiteral("sol");
    s.cbZoom = QStringLiteral("100");
    s.txtNomFichierSon = QStringLiteral("/home/eleve/.Portelecteur/SonMetronome0.wav");
    s.txtTpsMetronome = QStringLiteral("1000");
    s.chkNomNotes = true;
    s.chkMetronome = true;

    // The pointers lead into s, so the map is good only inside this function. Ticks have no entry,
    // as they hold no text; a test that needs them sets the members on the returned value.
    const QMap<QString, QString *> champs = {
            {"txtIntervalle", &s.txtIntervalle},
            {"cbNoteBasseNt", &s.cbNoteBasseNt},
            {"cbNoteBasseHt", &s.cbNoteBasseHt},
            {"cbNoteHauteNt", &s.cbNoteHauteNt},
            {"cbNoteHauteHt", &s.cbNoteHauteHt},
            {"txtNbNotes", &s.txtNbNotes},
            {"txtNbMesures", &s.txtNbMesures},
            {"cbTypeNotes", &s.cbTypeNotes},
            {"cbCle", &s.cbCle},
            {"cbZoom", &s.cbZoom},
            {"txtNomFichierSon", &s.txtNomFichierSon},
            {"txtTpsMetronome", &s.txtTpsMetronome},
    };
    for (const auto &[champ, texte] : entrees) {
        // Without this stop, a misspelt name would make value() return a null pointer, and the
        // assignment below would write through it.
        if (!champs.contains(champ))
            qFatal("unknown field %s", qPrintable(champ));
        *champs.value(champ) = texte;
    }
    return s;
}

// The options in force before the dialog is confirmed. An accepted set takes over DossierDesSons,
// which the dialog has no field for, from here.
const Parametres Actuels = ParametresParDefaut(QStringLiteral("/home/eleve/"));

} // namespace

class TestValidation : public QObject
{
    Q_OBJECT

private slots:
    // The first failing check decides the message and the focus.
    void checks_data()
    {
        QTest::addColumn<Entrees>("entrees");
        QTest::addColumn<QString>("message"); // empty when the entries pass
        // Compared for refusals only; in rows that pass, Aucun is just a filler.
        QTest::addColumn<ChampOptions>("focus");
        using C = ChampOptions;

        QTest::newRow("defaults pass") << Entrees{} << QString() << C::Aucun;
        // These eight fields may not be empty, and the refusal names none of them. txtTpsMetronome
        // is not in the list because an empty period is filled from the interval, txtNomFichierSon
        // because it may stay empty, and cbCle and cbZoom because they are looked at later.
        for (const char *champ : {"txtIntervalle",
                                  "cbNoteBasseNt",
                                  "cbNoteBasseHt",
                                  "cbNoteHauteNt",
                                  "cbNoteHauteHt",
                                  "txtNbNotes",
                                  "txtNbMesures",
                                  "cbTypeNotes"}) {
            QTest::addRow("empty %s", champ) << Entrees{{champ, ""}} << Manque << C::Aucun;
        }
        // Step 1 looks at all eight fields before any number is read.
        QTest::newRow("empty type before bad interval")
                << Entrees{{"txtIntervalle", "abc"}, {"cbTypeNotes", ""}} << Manque << C::Aucun;
        QTest::newRow("interval abc")
                << Entrees{{"txtIntervalle", "abc"}} << NonNumerique << C::Aucun;
        QTest::newRow("interval of spaces is filled in")
                << Entrees{{"txtIntervalle", "  "}} << NonNumerique << C::Aucun;
        QTest::newRow("interval beyond 32 bits")
                << Entrees{{"txtIntervalle", "99999999999"}} << NonNumerique << C::Aucun;
        QTest::newRow("interval 0")
                << Entrees{{"txtIntervalle", "0"}} << IntervalleNul << C::txtIntervalle;
        QTest::newRow("interval negative")
                << Entrees{{"txtIntervalle", "-1000"}} << NonNumerique << C::txtIntervalle;
        // 65536 is one above what quint16 holds and would wrap to 0 if cut down before the check,
        // giving the message for a null interval. The empty metronome period takes the interval
        // once that is accepted, so 65535 in the next row is not refused for being no multiple of
        // 1000.
        QTest::newRow("interval 65536")
                << Entrees{{"txtIntervalle", "65536"}, {"txtTpsMetronome", ""}} << NonNumerique
                << C::txtIntervalle;
        QTest::newRow("interval 65535")
                << Entrees{{"txtIntervalle", "65535"}, {"txtTpsMetronome", ""}} << QString()
                << C::Aucun;
        QTest::newRow("metronome abc")
                << Entrees{{"txtTpsMetronome", "abc"}} << NonNumerique << C::Aucun;
        QTest::newRow("metronome negative")
                << Entrees{{"txtTpsMetronome", "-500"}} << NonNumerique << C::txtTpsMetronome;
        QTest::newRow("metronome 70000")
                << Entrees{{"txtTpsMetronome", "70000"}} << NonNumerique << C::txtTpsMetronome;
        // The rule holds in both directions: 1000 % 250 and 3000 % 1000 are 0, while for 300
        // neither 1000 % 300 = 100 nor 300 % 1000 = 300 is.
        QTest::newRow("metronome 250 divides 1000")
                << Entrees{{"txtTpsMetronome", "250"}} << QString() << C::Aucun;
        QTest::newRow("metronome 3000 multiple of 1000")
                << Entrees{{"txtTpsMetronome", "3000"}} << QString() << C::Aucun;
        QTest::newRow("metronome 300 neither")
                << Entrees{{"txtTpsMetronome", "300"}} << Metronome << C::txtTpsMetronome;
        QTest::newRow("metronome 1000 multiple of 250")
                << Entrees{{"txtIntervalle", "250"}, {"txtTpsMetronome", "1000"}} << QString()
                << C::Aucun;
        // Counts run from 1 to 4. Unlike the interval, a count that does not convert and one out
        // of range get the same message and the same focus.
        QTest::newRow("notes x") << Entrees{{"txtNbNotes", "x"}} << Notes << C::txtNbNotes;
        QTest::newRow("notes 0") << Entrees{{"txtNbNotes", "0"}} << Notes << C::txtNbNotes;
        QTest::newRow("notes 5") << Entrees{{"txtNbNotes", "5"}} << Notes << C::txtNbNotes;
        QTest::newRow("notes 5 with random values")
                << Entrees{{"txtNbNotes", "5"}, {"cbTypeNotes", "toutes"}} << Notes
                << C::txtNbNotes;
        QTest::newRow("notes 4") << Entrees{{"txtNbNotes", "4"}} << QString() << C::Aucun;
        QTest::newRow("bars x") << Entrees{{"txtNbMesures", "x"}} << Mesures << C::txtNbMesures;
        QTest::newRow("bars 5") << Entrees{{"txtNbMesures", "5"}} << Mesures << C::txtNbMesures;
        QTest::newRow("bars 0") << Entrees{{"txtNbMesures", "0"}} << Mesures << C::txtNbMesures;
        QTest::newRow("empty clef") << Entrees{{"cbCle", ""}} << Manque << C::Aucun;
        QTest::newRow("empty zoom") << Entrees{{"cbZoom", ""}} << Manque << C::Aucun;
        // The clef is looked at after the counts convert, but before their range.
        QTest::newRow("empty clef after notes x")
                << Entrees{{"cbCle", ""}, {"txtNbNotes", "x"}} << Notes << C::txtNbNotes;
        QTest::newRow("empty clef before notes 9")
                << Entrees{{"cbCle", ""}, {"txtNbNotes", "9"}} << Manque << C::Aucun;
        QTest::newRow("bad interval before empty clef")
                << Entrees{{"cbCle", ""}, {"txtIntervalle", "x"}} << NonNumerique << C::Aucun;
        QTest::newRow("low octave x")
                << Entrees{{"cbNoteBasseHt", "x"}} << NonNumerique << C::Aucun;
        QTest::newRow("high octave x")
                << Entrees{{"cbNoteHauteHt", "x"}} << NonNumerique << C::Aucun;
        QTest::newRow("zoom x") << Entrees{{"cbZoom", "x"}} << NonNumerique << C::Aucun;
        // The bar count goes through its range check before the octaves are converted, so its
        // message wins.
        QTest::newRow("bars 5 before octave x")
                << Entrees{{"cbNoteBasseHt", "x"}, {"txtNbMesures", "5"}} << Mesures
                << C::txtNbMesures;
        QTest::newRow("low octave 10")
                << Entrees{{"cbNoteBasseHt", "10"}} << NonNumerique << C::cbNoteBasseHt;
        QTest::newRow("low octave -1")
                << Entrees{{"cbNoteBasseHt", "-1"}} << NonNumerique << C::cbNoteBasseHt;
        QTest::newRow("high octave 10")
                << Entrees{{"cbNoteHauteHt", "10"}} << NonNumerique << C::cbNoteHauteHt;
        QTest::newRow("octave 9") << Entrees{{"cbNoteHauteHt", "9"}} << QString() << C::Aucun;
        // An unknown name at octave 9 would be note 70, "Do10", which no octave digit names.
        QTest::newRow("unknown low name at octave 9")
                << Entrees{{"cbNoteBasseNt", "do"}, {"cbNoteBasseHt", "9"}} << NonNumerique
                << C::cbNoteBasseHt;
        QTest::newRow("unknown high name at octave 9")
                << Entrees{{"cbNoteHauteNt", "x"}, {"cbNoteHauteHt", "9"}} << NonNumerique
                << C::cbNoteHauteHt;
        // A note number is octave * 7 + place in the scale with Do at 0, so Si9 is 9 * 7 + 6 = 69.
        // An unknown name counts as place 7, which at octave 9 gives the 70 refused above but at
        // octave 4 gives 35, a note that exists.
        QTest::newRow("Si9, the highest note")
                << Entrees{{"cbNoteHauteNt", "Si"}, {"cbNoteHauteHt", "9"}} << QString()
                << C::Aucun;
        // Names are matched with their case: "noire" passes, "Noire" is unknown. The refusal then
        // names the field, where an empty one leaves the focus at Aucun.
        QTest::newRow("unknown note value")
                << Entrees{{"cbTypeNotes", "Noire"}} << Manque << C::cbTypeNotes;
        QTest::newRow("unknown clef") << Entrees{{"cbCle", "Sol"}} << Manque << C::cbCle;
        QTest::newRow("low note above high note") << Entrees{{"cbNoteBasseNt", "Si"},
                                                             {"cbNoteBasseHt", "5"},
                                                             {"cbNoteHauteNt", "Do"},
                                                             {"cbNoteHauteHt", "4"}}
                                                  << QString() << C::Aucun;
        QTest::newRow("unknown note name")
                << Entrees{{"cbNoteBasseNt", "do"}} << QString() << C::Aucun;
        // Only the three levels have pictures: any other zoom would be stored and never drawn.
        QTest::newRow("zoom 120") << Entrees{{"cbZoom", "120"}} << Zoom << C::cbZoom;
        QTest::newRow("zoom 0") << Entrees{{"cbZoom", "0"}} << Zoom << C::cbZoom;
        QTest::newRow("zoom 65535") << Entrees{{"cbZoom", "65535"}} << Zoom << C::cbZoom;
        // 65636 is 65536 + 100 and would pass as zoom 100 if it were cut to 16 bits before being
        // compared with the three levels.
        QTest::newRow("zoom beyond 16 bits") << Entrees{{"cbZoom", "65636"}} << Zoom << C::cbZoom;
        QTest::newRow("zoom negative") << Entrees{{"cbZoom", "-100"}} << Zoom << C::cbZoom;
        QTest::newRow("zoom 200") << Entrees{{"cbZoom", "200"}} << QString() << C::Aucun;
        QTest::newRow("empty sound file")
                << Entrees{{"txtNomFichierSon", ""}} << QString() << C::Aucun;
    }

    void checks()
    {
        QFETCH(Entrees, entrees);
        QFETCH(QString, message);
        QFETCH(ChampOptions, focus);

        const ResultatOptions r = ValiderOptions(Saisie(entrees), Actuels);
        if (message.isEmpty()) {
            // get_if gives null when the options were accepted; the ternary keeps that null from
            // being read, and a failure prints the refusal's own message.
            const auto *refus = std::get_if<RefusOptions>(&r.Issue);
            QVERIFY2(!refus, refus ? qPrintable(refus->Message) : "");
        } else {
            QVERIFY(std::holds_alternative<RefusOptions>(r.Issue));
            QCOMPARE(std::get<RefusOptions>(r.Issue).Message, message);
            QCOMPARE(std::get<RefusOptions>(r.Issue).Focus, focus);
        }
    }

    // An empty or null metronome period takes the interval, and keeps it even when a later
    // check fails.
    void metronomePeriodCopy_data()
    {
        QTest::addColumn<Entrees>("entrees");
        // What txtTpsMetronome must hold afterwards, as text: the result hands it back whether or
        // not the entries were accepted.
        QTest::addColumn<QString>("champ");
        QTest::addColumn<bool>("accepte");

        QTest::newRow("empty") << Entrees{{"txtTpsMetronome", ""}} << "1000" << true;
        QTest::newRow("0") << Entrees{{"txtTpsMetronome", "0"}} << "1000" << true;
        QTest::newRow("00") << Entrees{{"txtTpsMetronome", "00"}} << "1000" << true;
        QTest::newRow("250 stays") << Entrees{{"txtTpsMetronome", "250"}} << "250" << true;
        QTest::newRow("copied, then notes refused")
                << Entrees{{"txtTpsMetronome", ""}, {"txtNbNotes", "x"}} << "1000" << false;
        // The copy waits until the interval has passed its checks, so a refused 0 is not carried
        // into the metronome field.
        QTest::newRow("not copied when the interval is refused")
                << Entrees{{"txtTpsMetronome", ""}, {"txtIntervalle", "0"}} << "" << false;
    }

    void metronomePeriodCopy()
    {
        QFETCH(Entrees, entrees);
        QFETCH(QString, champ);
        QFETCH(bool, accepte);

        const ResultatOptions r = ValiderOptions(Saisie(entrees), Actuels);
        QCOMPARE(r.txtTpsMetronome, champ);
        QCOMPARE(std::holds_alternative<Parametres>(r.Issue), accepte);
        if (accepte)
            QCOMPARE(std::get<Parametres>(r.Issue).DureeMetronome, champ.toUShort());
    }

    void acceptedEntriesMakeTheWholeSet()
    {
        Parametres actuels = Actuels;
        // Differs from the 150 typed below, so a set that kept the current zoom would be noticed.
        actuels.Zoom = 200;
        const ResultatOptions r = ValiderOptions(Saisie({{"txtIntervalle", "500"},
                                                         {"txtTpsMetronome", "2000"},
                                                         {"cbNoteBasseNt", "Ré"},
                                                         {"cbNoteBasseHt", "3"},
                                                         {"cbNoteHauteNt", "do"},
                                                         {"cbNoteHauteHt", "4"},
                                                         {"txtNbNotes", "3"},
                                                         {"txtNbMesures", "4"},
                                                         {"cbTypeNotes", "toutes"},
                                                         {"cbCle", "fa"},
                                                         {"cbZoom", "150"},
                                                         {"txtNomFichierSon", ""}}),
                                                 actuels);
        QVERIFY(std::holds_alternative<Parametres>(r.Issue));
        const Parametres &p = std::get<Parametres>(r.Issue);
        QCOMPARE(p.Intervalle, quint16(500));
        QCOMPARE(p.DureeMetronome, quint16(2000));
        // Ré is place 1 in the scale, so Ré3 is 3 * 7 + 1 = 22.
        QCOMPARE(p.NoteBasse, NumeroNote(22));
        QCOMPARE(p.NoteHaute, NumeroNote(35)); // an unknown name reads as the next octave's "Do"
        QCOMPARE(p.NbNotesParmesure, quint16(3));
        QCOMPARE(p.NbMesuresParAff, quint16(4));
        QCOMPARE(p.MonTypeDeNotes, TypeDeNote::toutes);
        QCOMPARE(p.MonTypeDeCle, TypeDeCle::fa);
        QCOMPARE(p.Zoom, quint16(150));
        QCOMPARE(p.fPathToSoundFile, QString());
        QCOMPARE(p.DossierDesSons, actuels.DossierDesSons);
    }

    void ticksAreTaken_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<bool>("coche");
        QTest::addColumn<bool>("silences");

        // AffSilences needs both the tick and the note value "toutes"; with "noire" the tick is
        // dropped without a refusal.
        QTest::newRow("rests with random values") << "toutes" << true << true;
        QTest::newRow("rests dropped with a fixed value") << "noire" << true << false;
        QTest::newRow("no rests") << "toutes" << false << false;
    }

    void ticksAreTaken()
    {
        QFETCH(QString, type);
        QFETCH(bool, coche);
        QFETCH(bool, silences);

        // Both states of the other ticks are tried in each row, as they must come through
        // unchanged whatever the rests do. chkNomNotes runs opposite to the other two, so taking
        // one of those for it would fail.
        for (const bool autres : {false, true}) {
            SaisieOptions s = Saisie({{"cbTypeNotes", type}});
            s.chkSilences = coche;
            s.chkDecalle = autres;
            s.chkNomNotes = !autres;
            s.chkMetronome = autres;
            const ResultatOptions r = ValiderOptions(s, Actuels);
            QVERIFY(std::holds_alternative<Parametres>(r.Issue));
            const Parametres &p = std::get<Parametres>(r.Issue);
            QCOMPARE(p.AffSilences, silences);
            QCOMPARE(p.LectureDecallee, autres);
            QCOMPARE(p.AffNomNotes, !autres);
            QCOMPARE(p.UseMetronome, autres);
        }
    }
};

// A core application is enough, as no window is opened. The moc file is included after the class
// because Q_OBJECT is used in a source file.
QTEST_GUILESS_MAIN(TestValidation)
#include "tst_validation.moc"
