#include "ui/zoneimage.h"

#include <QPaintEvent>
#include <QPainter>

ZoneImage::ZoneImage(QWidget *parent)
    : QWidget(parent)
{}

void ZoneImage::setImage(const QImage *image)
{
    m_image = image;
    update();
}

void ZoneImage::paintEvent(QPaintEvent *event)
{
    if (!m_image || m_image->isNull())
        return;
    QPainter p(this);
    const qreal ratio = m_image->devicePixelRatio();
    if (ratio == 1) {
        p.drawImage(event->rect().topLeft(), *m_image, event->rect());
        return;
    }
    // An engraved surface is made in the screen's device pixels: copied one to one.
    const QRectF zone(event->rect());
    p.drawImage(zone, *m_image, QRectF(zone.topLeft() * ratio, zone.size() * ratio));
}
