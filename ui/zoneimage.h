#pragma once

#include <QImage>
#include <QWidget>

// The control that shows the drawing surface, unscaled from its top-left corner, so that a
// display stays on screen until the next one replaces it.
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
