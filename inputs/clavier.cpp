#include "inputs/clavier.h"

#include "settings/nomsnotes.h"

#include <QHBoxLayout>
#include <QPushButton>

#include <array>

namespace {

// The letter of each name, in name order.
constexpr std::array<int, 7> Lettres
        = {Qt::Key_D, Qt::Key_R, Qt::Key_M, Qt::Key_F, Qt::Key_S, Qt::Key_L, Qt::Key_I};

// What the number row types without Shift on a French AZERTY keyboard, from 1 to 7.
constexpr std::array<int, 7> ChiffresAzerty = {Qt::Key_Ampersand,
                                               Qt::Key_Eacute,
                                               Qt::Key_QuoteDbl,
                                               Qt::Key_Apostrophe,
                                               Qt::Key_ParenLeft,
                                               Qt::Key_Minus,
                                               Qt::Key_Egrave};

} // namespace

std::optional<int> NomDeLaTouche(int touche, Qt::KeyboardModifiers modificateurs)
{
    if (modificateurs & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return std::nullopt;
    for (int nom = 0; nom < 7; ++nom) {
        if (touche == Lettres[nom] || touche == Qt::Key_1 + nom || touche == ChiffresAzerty[nom])
            return nom;
    }
    return std::nullopt;
}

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
