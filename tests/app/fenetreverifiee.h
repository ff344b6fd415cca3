#pragma once

#include "app/portelecteurfrm.h"
#include "engine/marques.h"

#include <QAbstractButton>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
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

    // "Lancer" and the first display. Should the answers be impossible to check, the question
    // is answered « Annuler » and kept in `question`: nothing starts, and the test says so
    // instead of waiting for a click.
    void Lancer() { question = LancerEnRepondant(QStringLiteral("Annuler")); }

    QColor Tete(int indice) const
    {
        const QRect tete
                = const_cast<TPortelecteurForm &>(f).exercice().contenu.entrees[indice].tete;
        return QColor(const_cast<TPortelecteurForm &>(f).exercice().Surface().pixel(
                tete.center().x(), tete.top() + 2));
    }

    // Whether note `indice` got its answer: neither black nor tinted as the next one.
    bool Repondue(int indice) const
    {
        const QColor tete = Tete(indice);
        return tete != QColor(Qt::black) && tete != CouleurDeMarque(Marque::prochaine);
    }

    QString Score() { return f.findChild<QLabel *>(QStringLiteral("lblScore"))->text(); }

    // "Lancer" when the answers cannot be checked: the question it asks is answered with the
    // button named `bouton`. Returns the question's text, empty when none was asked.
    QString LancerEnRepondant(const QString &bouton)
    {
        QString texte;
        QTimer guet;
        QObject::connect(&guet, &QTimer::timeout, [&] {
            auto *question = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!question || !question->isVisible())
                return;
            guet.stop();
            texte = question->text();
            for (QAbstractButton *b : question->buttons()) {
                if (b->text() == bouton)
                    b->click();
            }
        });
        // Watched for as long as "Lancer" takes: an input may wait for its device first.
        guet.start(10);
        f.btLancerClick();
        guet.stop();
        if (f.EnCours())
            f.Timer1Timer(); // the first display
        return texte;
    }

    TPortelecteurForm f;
    QString question;
};
