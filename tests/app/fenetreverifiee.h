#pragma once

#include "app/portelecteurfrm.h"

#include <QLabel>
#include <QtTest>

// The main window, to be given a home and settings of its own by the test, with Mi4 as the only
// note: three quarter notes a display, so that every right answer is known.
struct Fenetre
{
    explicit Fenetre(Verification verification, bool aMonRythme = false)
    {
        f.show();
        Parametres &p = f.parametres();
        p.NoteBasse = 30;
        p.NoteHaute = 30;
        p.NbNotesParmesure = 3;
        p.UseMetronome = false;
        p.Intervalle = 60000; // no display comes by itself while a test looks
        f.extras().Verif = verification;
        f.extras().AMonRythme = aMonRythme;
        f.exercice().Initialiser();
        QApplication::setActiveWindow(&f);
    }

    // Keys reach the window only once it is active: each test checks it first.
    [[nodiscard]] bool Active() { return QTest::qWaitForWindowActive(&f); }

    void Lancer()
    {
        f.btLancerClick();
        f.Timer1Timer(); // the first display
    }

    QColor Tete(int indice) const
    {
        const QRect tete
                = const_cast<TPortelecteurForm &>(f).exercice().contenu.entrees[indice].tete;
        return QColor(const_cast<TPortelecteurForm &>(f).exercice().Surface().pixel(
                tete.center().x(), tete.top() + 2));
    }

    QString Score() { return f.findChild<QLabel *>(QStringLiteral("lblScore"))->text(); }

    TPortelecteurForm f;
};
