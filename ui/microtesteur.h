#pragma once

#include "inputs/micro.h"

#include <QWidget>

class QLabel;
class QProgressBar;
class QPushButton;

// For "Préférences…": a level meter and a "Tester" button that listens to the microphone with
// the settings shown and writes each note it hears ("La4", or "entre deux notes"), so that the
// user sees the microphone work before an exercise. The test stops when pressed again or when
// the widget is hidden.
class TesteurMicro : public QWidget
{
    Q_OBJECT

public:
    explicit TesteurMicro(QWidget *parent = nullptr);
    ~TesteurMicro() override;

    // The settings to test with; a change restarts a running test.
    void setSource(const QString &source);
    void setMode(ModeMicro mode);
    void setTransposition(int demiTons);
    void setDiapason(int hertz);
    void setJustesse(JustesseExigee justesse);

    bool EnTest() const { return m_entree.Ouverte(); }
    // What the note line shows, for the dialog's tests.
    QString TexteAffiche() const;

    // The line that a heard note gives, with its deviation from the reference: "La4 (+3 cents)",
    // "Do♯4 (−12 cents)", "entre deux notes (près de La4, +38 cents)"; with a transposition,
    // what sounds follows ("Do5 (son réel : Si♭4, +3 cents)").
    static QString TexteDeNote(const NoteEntendue &note, int transposition);

public slots:
    void Tester(); // starts, or stops a running test

protected:
    void hideEvent(QHideEvent *event) override;

private:
    void Demarrer();
    void Arreter(const QString &texte);
    void Relancer();

    EntreeMicro m_entree;
    QString m_source;
    ModeMicro m_mode = ModeMicro::instrument;
    int m_transposition = 0;
    int m_diapason = 440;
    JustesseExigee m_justesse = JustesseExigee::lecture;

    QProgressBar *m_niveau = nullptr; // children
    QPushButton *m_bouton = nullptr;
    QLabel *m_note = nullptr;
};
