/*
 * Sends wheel turns made over unfocused combo boxes, spin boxes and sliders to the vertical scroll
 * bar of the area around them. One filter serves all the controls found when MoletteDefileLaZone
 * is called, so the area must have its widget, already filled, by then.
 */
#include "ui/molette.h"
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QScrollArea>
#include <QScrollBar>

namespace {

class FiltreMolette : public QObject
{
public:
    // The area is the filter's parent and deletes it, so m_zone stays valid as long as the filter
    // is used.
    FiltreMolette(QScrollArea *zone)
        : QObject(zone)
        , m_zone(zone)
    {}

    bool eventFilter(QObject *objet, QEvent *evenement) override
    {
        if (evenement->type() != QEvent::Wheel)
            return false;
        const auto *controle = qobject_cast<QWidget *>(objet);
        if (!controle || controle->hasFocus())
            return false;
        // Delivered at once to the scroll bar; returning true then keeps the event from the
        // control, whose value stays put.
        QCoreApplication::sendEvent(m_zone->verticalScrollBar(), evenement);
        return true;
    }

private:
    QScrollArea *m_zone;
};

} // namespace

void MoletteDefileLaZone(QScrollArea *zone)
{
    QWidget *contenu = zone->widget();
    if (!contenu)
        return;
    auto *filtre = new FiltreMolette(zone);
    const auto proteger = [filtre](QWidget *controle) {
        // Their default focus policy would let the wheel itself give them the focus.
        controle->setFocusPolicy(Qt::StrongFocus);
        controle->installEventFilter(filtre);
    };
    for (QWidget *controle : contenu->findChildren<QComboBox *>())
        proteger(controle);
    for (QWidget *controle : contenu->findChildren<QAbstractSpinBox *>())
        proteger(controle);
    for (QWidget *controle : contenu->findChildren<QAbstractSlider *>())
        proteger(controle);
}
