#include "ui/rangeedenotes.h"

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
        auto *bouton = new QPushButton(NomDeNote(NumeroNote(nom)), this);
        bouton->setObjectName(QStringLiteral("btNote%1").arg(nom));
        bouton->setFocusPolicy(Qt::NoFocus);
        connect(bouton, &QPushButton::clicked, this, [this, nom] { emit nomChoisi(nom); });
        rangee->addWidget(bouton);
    }
}
