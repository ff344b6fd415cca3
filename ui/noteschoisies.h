#pragma once

#include "engine/ponderation.h"
#include "settings/extras.h"
#include "settings/parametres.h"

#include <QDialog>
#include <QWidget>

#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace Ui {
class TNotesChoisies;
}

// The rules of « Notes à travailler… » without its window: the notes offered (the exercise's
// range, on the staff of its clef), which are chosen, and the presets. Chosen notes outside the
// range are kept as they are, unless a preset or « Tout effacer » replaces the choice.
class ReglesNotesChoisies
{
public:
    enum class Preset { lignes, interlignes, lignesSupplementaires, notesFaibles };

    ReglesNotesChoisies(TypeDeCle cle,
                        NumeroNote bas,
                        NumeroNote haut,
                        const std::vector<NumeroNote> &choisies,
                        std::vector<StatistiqueNote> statistiques = {});

    TypeDeCle Cle() const { return m_cle; }
    // The grand staff of these two ranges: the notes offered are numbered as they sound, in the
    // treble clef's numbering, each shown on its staff, and the presets look at that staff.
    void setPiano(const EtenduePortee &sol, const EtenduePortee &fa) { m_piano = {{sol, fa}}; }
    const std::optional<std::pair<EtenduePortee, EtenduePortee>> &Piano() const { return m_piano; }
    // The key its staff shows, and names its notes in.
    void setArmure(int armure) { m_armure = armure; }
    int Armure() const { return m_armure; }
    // From the low note upwards, as many as a staff of the dialog holds.
    const std::vector<NumeroNote> &Offertes() const { return m_offertes; }
    bool EstChoisie(NumeroNote note) const { return m_choisies.contains(note); }
    void Basculer(NumeroNote note);
    // Replaces the choice with the preset's notes of the range. Returns the French text to show
    // when the preset finds none (the choice is then left as it was), else an empty text.
    QString Appliquer(Preset preset);
    void ToutEffacer() { m_choisies.clear(); }
    std::vector<NumeroNote> Choisies() const { return {m_choisies.begin(), m_choisies.end()}; }
    // « 5 notes choisies », or what an empty choice means.
    QString Resume() const;

private:
    TypeDeCle m_cle;
    std::vector<NumeroNote> m_offertes;
    std::set<NumeroNote> m_choisies;
    std::vector<StatistiqueNote> m_statistiques;
    std::optional<std::pair<EtenduePortee, EtenduePortee>> m_piano;
    int m_armure = 0;
};

// "Mi4 · Sol4 · Si4", or « toutes les notes de l'étendue » for none: what Préférences shows.
QString ResumeDesNotesChoisies(const std::vector<NumeroNote> &choisies);

// The staff on which the notes are clicked: every offered note, black when chosen, grey
// otherwise, its name under it.
class PorteeDeChoix : public QWidget
{
    Q_OBJECT

public:
    explicit PorteeDeChoix(QWidget *parent = nullptr);

    // The rules whose notes are shown and toggled; they outlive the widget.
    void setRegles(ReglesNotesChoisies *regles);
    void Redessiner();
    // The centre of a note's head in the widget; (-1, -1) for a note not offered.
    QPoint CentreDeNote(NumeroNote note) const;

signals:
    void choixChange();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    ReglesNotesChoisies *m_regles = nullptr;
    QImage m_image;
    std::vector<QPoint> m_centres;
};

// « Notes à travailler… ». "Ok" gives the choice to `choisies`; "Annuler" changes nothing.
class TNotesChoisies : public QDialog
{
    Q_OBJECT

public:
    explicit TNotesChoisies(ReglesNotesChoisies regles, QWidget *parent = nullptr);
    ~TNotesChoisies() override;

    std::vector<NumeroNote> Choisies() const { return m_regles.Choisies(); }
    PorteeDeChoix *Portee() const;

private:
    void Appliquer(ReglesNotesChoisies::Preset preset);
    void Actualiser();

    std::unique_ptr<Ui::TNotesChoisies> m_ui;
    ReglesNotesChoisies m_regles;
};
