#pragma once

#include "settings/extras.h"
#include "ui/ecoute.h"

#include <QList>
#include <QString>
#include <QWidget>

class AccordageMicro;
class QComboBox;
class QLabel;
class QPushButton;
class TesteurMicro;

// A transposition that "Préférences…" offers: what the user reads, and the semitones that
// the written note stands above the sounding one.
struct ChoixTransposition
{
    QString libelle;
    int demiTons = 0;
};

// The transpositions offered, none first.
QList<ChoixTransposition> ChoixDeTransposition();

// The microphone's settings for "Préférences…": the input, "Micro : instrument à son fixe /
// voix", the transposition, the reference pitch (« Diapason : La = 440 Hz », or « Accorder sur
// mon instrument… » that finds it), « Justesse exigée », and the tester (level meter and
// "Tester"). It shows a copy of the settings and writes them back only when asked.
class ReglagesMicro : public ReglagesEcoute
{
    Q_OBJECT

public:
    explicit ReglagesMicro(QWidget *parent = nullptr);

    // Shows `extras`, and lists the inputs of the sound server as they are now.
    void Charger(const Extras &extras) override;
    // Writes what is shown into `extras`: Micro, MicroMode, Transposition, DiapasonLa and
    // Justesse.
    void Appliquer(Extras &extras) const override;

    TesteurMicro *Testeur() const { return m_testeur; }

protected:
    void hideEvent(QHideEvent *event) override;

private:
    void Transmettre();
    void Accorder();
    void FinirAccordage(const QString &texte);

    QComboBox *m_entree = nullptr; // children
    QComboBox *m_mode = nullptr;
    QComboBox *m_transposition = nullptr;
    QComboBox *m_diapason = nullptr;
    QPushButton *m_accorder = nullptr;
    QLabel *m_etatAccordage = nullptr;
    QComboBox *m_justesse = nullptr;
    TesteurMicro *m_testeur = nullptr;
    AccordageMicro *m_accordage = nullptr;
};
