#pragma once

#include <QImage>
#include <QWidget>

// The control that shows the drawing surface, unscaled from its top-left corner, so that a
// display stays on screen until the next one replaces it. A surface made with more device pixels
// per pixel is shown at the control's size, pixel for device pixel.
class ZoneImage : public QWidget
{
    Q_OBJECT

public:
    explicit ZoneImage(QWidget *parent = nullptr);

    void setImage(const QImage *image);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    const QImage *m_image = nullptr;
};
