#pragma once

#include "engine/aleatoire.h"
#include "engine/composition.h"
#include "engine/contenu.h"
#include "engine/geometrie.h"
#include "engine/grandeportee.h"
#include "engine/gravure.h"
#include "engine/images.h"
#include "engine/marques.h"
#include "engine/ponderation.h"
#include "engine/tonalite.h"
#include "settings/parametres.h"

#include <QColor>
#include <QImage>

#include <QPainter>
#include <array>
#include <span>

class LecteurDeSon;
struct EntreeDessinee;

// What one tick of the timer did.
struct Top
{
    bool affichage = false; // a display was drawn
    QString erreurSon;      // the metronome's sound could not be started: what to tell the user
};

// An exercise without its window: the zoom levels, the timer arithmetic, the countdowns of one
// tick, the composition and drawing of bars and the display memory. The main window owns one
// and shows its surface.
class Exercice
{
public:
    Exercice(Parametres &parametres, GenerateurAleatoire &generateur);

    // Zoom levels: layout values and pictures of the level, for the clef in force.
    void Redimensionner100();
    void Redimensionner150();
    void Redimensionner200();

    // Timer period, tick counts, range of pitches and zoom level for the next exercise.
    // May adjust DureeMetronome and UseMetronome.
    void Initialiser();
    int PeriodeMinuterie() const { return m_periode; }

    // How pitches are drawn: uniformly over the range (none), or with the weights of the notes
    // the learner misreads. Weights made for another range are not used.
    void setPonderation(std::optional<Ponderation> ponderation)
    {
        m_ponderation = std::move(ponderation);
    }

    // Keys, accidentals and the clef chosen in "Préférences…". A key drawn at random is drawn
    // at every start. The grand staff switches to the engraved staff.
    void setNotation(const Extras &extras);
    int Armure() const { return m_armure; }
    // The clef the staff is written in; the upper staff's on the grand staff.
    TypeDeCle Cle() const { return CleEnVigueur(m_parametres.MonTypeDeCle, m_cleChoisie); }
    bool GrandePortee() const { return m_cleChoisie == CleChoisie::piano; }
    // On the grand staff, the notes the weights of setPonderation() are numbered as: as they
    // sound, in the treble clef's numbering.
    EtenduePortee EtendueDuTirage() const;

    // Start of an exercise: every bar of the first display is composed anew.
    void Demarrer();

    // One tick of the timer. Sounds the metronome through `son` when it is due, then draws a
    // display when one is due. A sound that cannot be started is reported in the result and
    // costs the exercise nothing else: the display countdown and the drawing go on. Without
    // `affichagePermis` a display that falls due is not drawn: a reader going at their own pace
    // is still answering the one shown.
    Top DessinerLaPortee(LecteurDeSon &son, bool affichagePermis = true);

    // The whole redraw of one display.
    void DessinerAffichage();
    // A display drawn before its tick, the reader having named every note of the last one: the
    // countdown to the next display starts again from now.
    void AffichageAnticipe();

    // Composes (or recalls, in offset reading) bar `cptMesures` (from 1) of the display, draws
    // it from x = PosiDepart with its bar line, and returns its width.
    qint16 ComposerMesure(QPainter &p, qint16 PosiDepart, qint16 cptMesures);
    // Sum of the first `indice` bar counts of the display memory.
    qint16 numeroNoteDepart(qint16 indice) const;

    // Marks on the last display drawn, for the entry `indice` of `contenu`: its note tinted, and
    // the answer given written above it. Each returns the rectangle of the surface that changed.
    QRect Marquer(int indice, Marque marque);
    QRect
    EcrireReponse(int indice, const QString &texte, Marque couleur = Marque::fausse, int rang = 0);
    // Where the answers given were written on the display shown.
    std::span<const QRect> ReponsesEcrites() const
    {
        return {m_reponsesEcrites.data(), size_t(m_nbReponsesEcrites)};
    }

    // The drawing surface and the size of the control that shows it, with its device pixels
    // per pixel (the engraved staff alone uses them). With the engraved staff a new size redraws
    // the display shown, never composes another.
    void setTailleImage(int largeur, int hauteur, qreal dpr = 1);
    int LargeurImage() const { return m_largeurImage; }
    const QImage &Surface() const { return m_surface; }
    void Blanchir();

    // The staff engraved to fill the control, instead of the zoom level's pictures.
    void setPorteeAdaptee(bool adaptee);
    bool PorteeAdaptee() const { return m_adaptee; }
    const GeometrieGravee &Gravure() const { return m_gravure; }

    Geometrie geo;
    ImagesGlyphes images;
    MemoireAffichage memoire;
    ContenuAffichage contenu; // what the last display drew, entry by entry

    bool JustLaunched = false;
    int DefaultNbTopsMetronome = 1;
    int DefaultNbTopsAffichage = 1;
    int NbTopsMetronome = 0;
    int NbTopsAffichage = 0;
    qint16 Eventail = 0;
    qint16 LongueurLigne = 0;

    QColor fondDesNoms; // behind the note names: the background of text areas, white

private:
    // One bar's entries as composed or recalled.
    struct Mesure
    {
        static constexpr int Max = MemoireAffichage::NbEntreesParMesure;
        std::array<qint16, Max> notes{};
        std::array<TypeDeNote, Max> types{};
        std::array<qint8, Max> alterations{};
        std::array<Signe, Max> signes{};
        std::array<std::optional<TypeDeCle>, Max> cles{};
    };
    // The composition of bar `cptMesures` (from 1), or its recall in offset reading: its count.
    int ComposerLesEntrees(qint16 cptMesures, Mesure &mesure);
    Parametres ParametresEnVigueur() const;
    NotationGravee NotationDeLaGravure() const;
    void DessinerAffichageGrave();
    void Regraver();
    void Redimensionner(int niveau);
    void PlacerLEtendue();
    void PreparerSurface();
    NumeroNote TirerHauteur();
    NoteDePortee TirerSurLaGrandePortee();
    int NbMesures() const;
    void ReporterMesures();
    void Noter(int mesure, const Mesure &entrees, int i, const EntreeDessinee &dessinee);
    QRect TeteDuGlyphe(const QImage &image, int rangeeDuCentre);
    const QImage *ImageDe(const EntreeAffichee &entree) const;

    Parametres &m_parametres;
    GenerateurAleatoire &m_generateur;
    int m_periode = 1000;
    int m_largeurImage = 0;
    int m_hauteurImage = 0;
    QImage m_surface;
    std::array<QRect, ContenuAffichage::Capacite> m_reponsesEcrites{};
    int m_nbReponsesEcrites = 0;
    Geometrie m_geoDuNiveau; // as the zoom level lays it out, before the range is placed
    bool m_nomsSurFond = true;
    std::optional<Ponderation> m_ponderation;
    // The head of each note picture of the level, found once.
    std::array<std::pair<const QImage *, QRect>, 10> m_tetes{};

    int m_armure = 0;
    bool m_armureAuHasard = false;
    int m_armureChoisie = 0;
    NiveauAlterations m_alterations = NiveauAlterations::aucune;
    CleChoisie m_cleChoisie = CleChoisie::specifiee;
    EtenduePortee m_etendueSol;
    EtenduePortee m_etendueFa;

    bool m_adaptee = false;
    qreal m_dpr = 1;
    bool m_graveMontre = false; // a display stands engraved on the surface
    GeometrieGravee m_gravure;
    std::unique_ptr<Graveur> m_graveur; // made the first time the staff is engraved
    MarquesGravees m_marques;
    std::vector<QRect> m_ecrites;
    EncresGravees m_encres; // where the surface shows ink
};
