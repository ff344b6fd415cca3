/*
 * Lays out seven note-name buttons, then two checkable accidental buttons, and turns clicks into
 * nomChoisi. A click on a name takes the accidental that is down, lets both go and emits the pair.
 * The two toggled handlers release each other, so at most one accidental is down when a name is
 * clicked.
 */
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
        // m_diese and m_bemol are still null here; they are read only at a click, once the
        // constructor has set them.
        connect(bouton, &QPushButton::clicked, this, [this, nom] {
            const int alteration = m_diese->isChecked() ? 1 : m_bemol->isChecked() ? -1 : 0;
            // Let go after the read above, which would otherwise give 0, and before the signal, so
            // that a directly connected slot finds both up. With ♯ down, the third button emits
            // (2, 1).
            m_diese->setChecked(false);
            m_bemol->setChecked(false);
            emit nomChoisi(nom, alteration);
        });
        rangee->addWidget(bouton);
    }
    const auto alteration = [this, rangee](const QString &signe, const QString &aide) {
        auto *bouton = new QPushButton(signe, this);
        bouton->setToolTip(aide);
        bouton->setCheckable(true);
        bouton->setFocusPolicy(Qt::NoFocus);
        bouton->setMaximumWidth(32);
        rangee->addWidget(bouton);
        return bouton;
    };
    m_diese = alteration(QStringLiteral("♯"),
                         QStringLiteral("Dièse : le nom choisi ensuite est haussé (touche +)"));
    m_diese->setObjectName(QStringLiteral("btDiese"));
    m_bemol = alteration(QStringLiteral("♭"),
                         QStringLiteral("Bémol : le nom choisi ensuite est baissé (touche -)"));
    m_bemol->setObjectName(QStringLiteral("btBemol"));
    // One accidental at a time.
    connect(m_diese, &QPushButton::toggled, this, [this](bool enfonce) {
        // Only a press acts: the release it causes arrives as false and stops there.
        if (enfonce)
            m_bemol->setChecked(false);
    });
    connect(m_bemol, &QPushButton::toggled, this, [this](bool enfonce) {
        if (enfonce)
            m_diese->setChecked(false);
    });
}

void RangeeDeNotes::setAlterationsOffertes(bool offertes)
{
    for (QPushButton *bouton : {m_diese, m_bemol}) {
        // A hidden button left checked would still alter the next name.
        if (!offertes)
            bouton->setChecked(false);
        bouton->setVisible(offertes);
    }
}
