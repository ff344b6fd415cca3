#pragma once

#include <QWidget>

class QPushButton;

// The row of seven buttons "Do Ré Mi Fa Sol La Si", then "♯" and "♭": an accidental pressed
// first goes with the next name, and is let go then (pressing it again lets it go too). They
// never take the keyboard focus, so that Return and Ctrl+T keep going where they went.
class RangeeDeNotes : public QWidget
{
    Q_OBJECT

public:
    explicit RangeeDeNotes(QWidget *parent = nullptr);

    // "♯" and "♭" are shown only where a note may carry an accidental; hidden, they let go.
    void setAlterationsOffertes(bool offertes);

signals:
    // `alteration`: +1 for ♯, −1 for ♭, 0 without.
    void nomChoisi(int nom, int alteration);

private:
    QPushButton *m_diese = nullptr;
    QPushButton *m_bemol = nullptr;
};
