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
    p.drawImage(event->rect().topLeft(), *m_image, event->rect());
}
