#pragma once

#include "inputs/capture.h"
#include "inputs/enrolementmodele.h"

#include <QDialog>

#include <memory>

namespace Ui {
class FenetreEnrolement;
}
class QSoundEffect;

// "Ma voix…": asks for each name three times, shows the input level while a take is recorded,
// lets the learner hear, redo or remove each take, and keeps them as the recogniser's files.
// The microphone is the owner's: the window asks for it with captureDemandee() and is fed
// its samples through Alimenter().
class FenetreEnrolement : public QDialog
{
    Q_OBJECT

public:
    explicit FenetreEnrolement(QWidget *parent = nullptr,
                               const QString &dossier = DossierDesPrises());
    ~FenetreEnrolement() override;

    const ModeleEnrolement &Modele() const { return m_modele; }
    // The take that the buttons act on.
    void Selectionner(int nom, int prise);
    int NomChoisi() const;
    int PriseChoisie() const;
    QString Message() const;

    // The microphone's samples, mono, at `frequence`, on the window's thread.
    void Alimenter(const float *echantillons, int nb, int frequence);
    // The microphone could not be opened, or stopped: the take in progress is given up.
    void CaptureImpossible(const QString &message);

public slots:
    void Enregistrer();
    void Ecouter();
    void Supprimer();

signals:
    // The window records only between captureDemandee(true) and captureDemandee(false).
    void captureDemandee(bool active);

private:
    void Afficher();
    void Terminer();
    void Dire(const QString &message, bool erreur);

    std::unique_ptr<Ui::FenetreEnrolement> m_ui;
    ModeleEnrolement m_modele;
    EnregistreurPrise m_enregistreur;
    bool m_enregistre = false;
    int m_nom = 0; // the take being recorded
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
