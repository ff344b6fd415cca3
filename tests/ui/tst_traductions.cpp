/*
 * Checks that ChargerTraductionsFrancaises turns Qt's own dialog buttons and the default locale
 * French, even when the default was US English.
 */
#include "ui/traductions.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTranslator>

class TestTraductions : public QObject
{
    Q_OBJECT

private slots:
    void qtDialogsSpeakFrenchWhateverTheLocale();
};

void TestTraductions::qtDialogsSpeakFrenchWhateverTheLocale()
{
    // Fixes the starting point, so a machine already set to French cannot make the later checks
    // pass by itself.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    {
        QMessageBox boite;
        boite.setStandardButtons(QMessageBox::Cancel);
        // The English baseline shows that the later "Annuler" comes from the call.
        QCOMPARE(boite.button(QMessageBox::Cancel)->text(), QStringLiteral("Cancel"));
    }

    ChargerTraductionsFrancaises(*qApp);

    QMessageBox boite;
    boite.setStandardButtons(QMessageBox::Cancel | QMessageBox::Open);
    QCOMPARE(boite.button(QMessageBox::Cancel)->text(), QStringLiteral("Annuler"));
    // Message boxes drop the mnemonic of "&Ouvrir".
    QCOMPARE(boite.button(QMessageBox::Open)->text(), QStringLiteral("Ouvrir"));
    // A default-constructed QLocale reads the application-wide default, so this sees the US
    // English set above replaced.
    QCOMPARE(QLocale().language(), QLocale::French);
    QCOMPARE(QLocale().toString(1.5), QStringLiteral("1,5"));
    // Owned by the application, so nothing leaks.
    QCOMPARE(qApp->findChildren<QTranslator *>().size(), 1);
}

QTEST_MAIN(TestTraductions)
#include "tst_traductions.moc"
