#include "ui/rangeedenotes.h"

#include "inputs/clavier.h"
#include "settings/nomsnotes.h"

#include <QHBoxLayout>
#include <QPushButton>

RangeeDeNotes::RangeeDeNotes(QWidget *parent)
    : QWidget(parent)
{
    auto *rangee = new QHBoxLayout(this);
    rangee->setContentsMargins(0, 0, 0, 0);
    rangee->setSpacing(4);
    for (int nom = 0; nom < 7; ++nom) {
        // Each button says which keys name its note too, below the name: seven of them share
        // the room between "Lancer" and "Quitter".
        auto *bouton = new QPushButton(
                QStringLiteral("%1\n%2").arg(NomDeNote(NumeroNote(nom)), TouchesDuNom(nom)), this);
        bouton->setToolTip(QStringLiteral("%1 : touche %2")
                                   .arg(NomDeNote(NumeroNote(nom)), TouchesDuNom(nom)));
        QFont police = bouton->font();
        police.setPixelSize(10);
        bouton->setFont(police);
        bouton->setObjectName(QStringLiteral("btNote%1").arg(nom));
        bouton->setFocusPolicy(Qt::NoFocus);
        connect(bouton, &QPushButton::clicked, this, [this, nom] { emit nomChoisi(nom); });
        rangee->addWidget(bouton);
    }
}
