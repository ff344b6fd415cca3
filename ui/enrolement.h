#pragma once

#include "inputs/capture.h"
#include "inputs/enrolementmodele.h"

#include <QDialog>

#include <memory>

namespace Ui {
class FenetreEnrolement;
}
class QPushButton;
class QSoundEffect;

// "Ma voix…": shows each name in turn, the seven three times (then "dièse" and "bémol" three
// times, when a key or accidentals ask for them or the learner does), and listens without a pause:
// each word said is cut as a take and kept, and the next name comes. The learner may hear, redo
// or remove any take; Return and Space do what the highlighted button says, and a message never
// moves the buttons. The microphone is the owner's: the window asks for it with
// captureDemandee() and is fed its samples through Alimenter().
class FenetreEnrolement : public QDialog
{
    Q_OBJECT

public:
    // `alterations`: a key or accidentals are in force, and "dièse" and "bémol" are asked for.
    explicit FenetreEnrolement(QWidget *parent = nullptr,
                               const QString &dossier = DossierDesPrises(),
                               bool alterations = false);
    ~FenetreEnrolement() override;

    const ModeleEnrolement &Modele() const { return m_modele; }
    // The take that the buttons act on.
    void Selectionner(int nom, int prise);
    int NomChoisi() const;
    int PriseChoisie() const;
    QString Message() const;
    // The button that Return and Space press.
    QPushButton *BoutonEnEvidence() const;
    bool Ecoute() const { return m_ecoute; }

    // « Améliorer ma voix pendant les exercices »: the setting AdapterVoix, which the owner
    // keeps.
    bool AdapterVoix() const;
    void setAdapterVoix(bool adapter);
    // Whether "dièse" and "bémol" are asked for too.
    void setAlterations(bool alterations);

    // The microphone's samples, mono, at `frequence`, on the window's thread.
    void Alimenter(const float *echantillons, int nb, int frequence);
    // The microphone could not be opened, or stopped: listening is given up.
    void CaptureImpossible(const QString &message);

public slots:
    // Starts listening from the chosen take (or stops when listening).
    void Enregistrer();
    void Ecouter();
    void Supprimer();

signals:
    // The window records only between captureDemandee(true) and captureDemandee(false).
    void captureDemandee(bool active);

protected:
    bool eventFilter(QObject *objet, QEvent *evenement) override;

private:
    void Afficher();
    void Arreter();
    void Garder(const std::vector<float> &prise);
    void Dire(const QString &message, bool erreur);

    std::unique_ptr<Ui::FenetreEnrolement> m_ui;
    ModeleEnrolement m_modele;
    DecoupeurPrises m_decoupeur;
    bool m_ecoute = false;
    int m_frequence = 0; // of the samples heard since listening began; 0: none yet
    int m_nom = 0;       // the take asked for while listening
    int m_prise = 1;
    QSoundEffect *m_lecteur = nullptr; // made on first use: it opens the sound server
};

// Lends a microphone of the sound server to an enrollment window: captures while the window
// asks for it, and hands the samples over on the window's thread. It must go before the
// window does.
class MicroEnrolement : public QObject
{
    Q_OBJECT

public:
    // `source`: the sound server's name of the input; empty: the default input.
    MicroEnrolement(FenetreEnrolement &fenetre, const QString &source);
    ~MicroEnrolement() override;

private:
    void Capturer(bool active);

    FenetreEnrolement &m_fenetre;
    QString m_source;
    CaptureAudio m_capture;
};
