#pragma once

#include <QWidget>

// The row of seven buttons "Do Ré Mi Fa Sol La Si". They never take the keyboard focus, so that
// Return and Ctrl+T keep going where they went.
class RangeeDeNotes : public QWidget
{
    Q_OBJECT

public:
    explicit RangeeDeNotes(QWidget *parent = nullptr);

signals:
    void nomChoisi(int nom);
};
