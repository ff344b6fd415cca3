/*
 * Composes bars of random or recalled entries, draws them on an image and paces them by counting
 * ticks. Initialiser turns the settings into a period, two countdown reloads and a layout;
 * Demarrer arms the countdowns, and each DessinerLaPortee call is then one tick.
 * ComposerLesEntrees fills a bar for both ways of drawing, the zoom level's pictures and the
 * engraved staff, between which m_adaptee chooses. What was drawn stays in contenu, whose indices
 * Marquer and EcrireReponse take, while memoire carries bars over to the next display in offset
 * reading.
 */
#include "engine/exercice.h"

#include "engine/glyphes.h"
#include "engine/placement.h"
#include "sound/lecteurson.h"

#include <QGuiApplication>
#include <QPalette>

#include <algorithm>

namespace {

// A bar of random values lasts four quarter notes.
constexpr int DureeDUneMesure = 16;

} // namespace

Exercice::Exercice(Parametres &parametres, GenerateurAleatoire &generateur)
    : fondDesNoms(QGuiApplication::palette().color(QPalette::Base))
    , m_parametres(parametres)
    , m_generateur(generateur)
{}

void Exercice::Redimensionner(int niveau)
{
    // Pictures come first: the layout depends on the width of the clef picture just loaded.
    images.ChargerNiveau(niveau, m_parametres.MonTypeDeCle);
    const qint16 largeurCle = images.ImageCle ? qint16(images.ImageCle->width()) : 0;
    geo = GeometrieDuNiveau(niveau, m_parametres.MonTypeDeCle, largeurCle, geo);
    // The layout before any placing is kept apart, so that PlacerLEtendue can start from it again.
    m_geoDuNiveau = geo;
    // Measured heads are looked up by picture address, and a new level replaces the pictures: an
    // old entry could otherwise match a new picture.
    m_tetes.fill({});
}

void Exercice::PlacerLEtendue()
{
    // Before any level, every layout value is zero and there is nothing to place.
    if (m_geoDuNiveau.Espacement == 0)
        return;
    const Parametres &p = m_parametres;
    // The ink of the whole range, from the lowest to the highest note, is measured on the level's
    // own layout rather than on geo. Placing the range twice therefore gives the same result
    // instead of adding one shift to another.
    const EtendueEncree encre
            = EncreDeLEtendue(m_geoDuNiveau, images, p.NoteBasse, p.NoteHaute, p.MonTypeDeNotes);
    const PlacementDeLEtendue placement
            = PlacerEtendue(m_geoDuNiveau, encre, m_hauteurImage, DessinGlyphes::HauteurDesNoms());
    geo = GeometriePlacee(m_geoDuNiveau, placement);
    m_nomsSurFond = placement.nomsSurFond;
}

void Exercice::Redimensionner100()
{
    Redimensionner(100);
}

void Exercice::Redimensionner150()
{
    Redimensionner(150);
}

void Exercice::Redimensionner200()
{
    Redimensionner(200);
}

// Finds one period that serves both the clicks and the displays. The shorter of the two intervals
// becomes the tick and the longer one is counted in ticks; when it is not a whole multiple, the
// click falls back to the display interval.
void Exercice::Initialiser()
{
    Parametres &p = m_parametres;
    // A zero interval is refused on input; never divide by it all the same.
    const int I = std::max<int>(p.Intervalle, 1);
    int D = p.DureeMetronome;
    if (p.UseMetronome && D != 0) {
        // Clicks at least as frequent as displays: with D = 1000 and I = 4000, a tick lasts 1000
        // and each fourth one displays. With D = 1500, 4000 leaves a remainder, so D becomes 4000
        // and each tick both clicks and displays.
        if (D <= I) {
            int q = I / D;
            if (I % D != 0) {
                D = I;
                q = 1;
            }
            DefaultNbTopsMetronome = 1;
            DefaultNbTopsAffichage = q;
            m_periode = D;
        } else {
            // Clicks rarer than displays: D = 4000 and I = 1000 give a tick of 1000 with a click
            // on each fourth one. D = 2500 does not divide evenly, so the click comes down to
            // 1000, on each tick.
            int q = D / I;
            if (D % I != 0) {
                D = I;
                q = 1;
            }
            DefaultNbTopsMetronome = q;
            DefaultNbTopsAffichage = 1;
            m_periode = I;
        }
        // The settings receive the interval really used, which the rounding above may have
        // changed.
        p.DureeMetronome = quint16(D);
        NbTopsMetronome = DefaultNbTopsMetronome;
        NbTopsAffichage = DefaultNbTopsAffichage;
    } else {
        // The click countdown needs no value here: DessinerLaPortee does not touch it while
        // UseMetronome is false. A zero click interval lands here too, which keeps it out of the
        // divisions above.
        m_periode = I;
        p.UseMetronome = false;
        DefaultNbTopsAffichage = 1;
        NbTopsAffichage = 1;
    }
    // Both limits count: notes 20 to 30 give 11. Limits given upside down give zero or less, which
    // TirerHauteur recognises.
    Eventail = qint16(int(p.NoteHaute) - int(p.NoteBasse) + 1);
    m_tetes.fill({});
    // A zoom other than these three leaves the pictures and layout as they were.
    switch (p.Zoom) {
    case 100:
        Redimensionner100();
        break;
    case 150:
        Redimensionner150();
        break;
    case 200:
        Redimensionner200();
        break;
    default:
        break;
    }
    // Must follow the zoom change, since it works from the level layout that Redimensionner
    // stores.
    PlacerLEtendue();
    if (m_adaptee)
        m_gravure = CalculerGravure(ParametresEnVigueur(),
                                    QSize(m_largeurImage, m_hauteurImage),
                                    m_dpr,
                                    NotationDeLaGravure());
}

// Stores the notation for the bars to come. When the adapted staff is already in use, the
// engraving layout is not computed again here: Initialiser and setTailleImage do that, so they
// must follow for a new key or range to count in it.
void Exercice::setNotation(const Extras &extras)
{
    m_armureChoisie = std::clamp(extras.Armure, -Extras::ArmureMax, Extras::ArmureMax);
    m_armureAuHasard = extras.ArmureAuHasard;
    // A random key stays at zero until Demarrer draws it.
    m_armure = m_armureAuHasard ? 0 : m_armureChoisie;
    m_alterations = extras.Alterations;
    m_cleChoisie = extras.Cle;
    m_etendueSol = extras.EtendueSol;
    m_etendueFa = extras.EtendueFa;
    // The zoom levels' pictures draw one staff: the grand staff is always engraved.
    if (GrandePortee())
        setPorteeAdaptee(true);
}

// A weighting must have exactly these limits to be used on the grand staff.
EtenduePortee Exercice::EtendueDuTirage() const
{
    return EtendueSonnante(m_etendueSol, m_etendueFa);
}

// A copy in which the clef in force replaces the stored one; the settings themselves keep theirs.
Parametres Exercice::ParametresEnVigueur() const
{
    Parametres p = m_parametres;
    p.MonTypeDeCle = Cle();
    return p;
}

NotationGravee Exercice::NotationDeLaGravure() const
{
    NotationGravee n;
    n.armure = m_armure;
    // Room for the largest key is reserved when the key is random, so Demarrer can replace
    // m_gravure.armure without computing the layout again.
    n.signesPrevus = m_armureAuHasard ? Extras::ArmureMax : 0;
    n.alterations = m_alterations != NiveauAlterations::aucune;
    if (GrandePortee())
        n.piano = NotationGravee::Piano{m_etendueSol, m_etendueFa};
    return n;
}

void Exercice::Demarrer()
{
    // A key drawn for the whole exercise; the room kept for it is that of seven signs.
    if (m_armureAuHasard) {
        // With a maximum of seven signs the pick runs from 0 to 14 and the key from −7 to +7, zero
        // included.
        m_armure = m_generateur.Tirer(2 * Extras::ArmureMax + 1) - Extras::ArmureMax;
        if (m_adaptee)
            m_gravure.armure = m_armure;
    }
    // Makes the first display compose all its bars, since there are none to recall yet.
    JustLaunched = true;
    memoire.globalNbn = 0;
    std::fill_n(memoire.globalMemoQte.begin(), MemoireAffichage::NbMesuresMax - 1, 0);
    // Both countdowns are decremented before being tested, so a value of 1, rather than their
    // usual reload, makes the very first tick click and display.
    NbTopsMetronome = 1;
    NbTopsAffichage = 1;
    Blanchir();
}

// One tick of the run control. The click comes before the drawing, and the result tells whether a
// display was drawn and, if the sound failed, why.
Top Exercice::DessinerLaPortee(LecteurDeSon &son, bool affichagePermis)
{
    Top top;
    if (m_parametres.UseMetronome && --NbTopsMetronome <= 0) {
        // Reloaded before the sound is played, so that a failing sound does not upset the rhythm.
        NbTopsMetronome = DefaultNbTopsMetronome;
        try {
            son.MyPlaySound(m_parametres.fPathToSoundFile);
        } catch (const ErreurSon &erreur) {
            // A metronome that cannot sound must not leave the staff blank.
            top.erreurSon = erreur.message;
        }
    }
    if (--NbTopsAffichage > 0)
        return top;
    // Reloaded before the permission is looked at: a refused display is skipped, not put off to
    // the next tick.
    NbTopsAffichage = DefaultNbTopsAffichage;
    if (!affichagePermis)
        return top;
    DessinerAffichage();
    top.affichage = true;
    return top;
}

// Draws at once and restarts the display countdown, so the next regular display comes a full
// interval of ticks later. The click countdown is left alone and the beat goes on unbroken.
void Exercice::AffichageAnticipe()
{
    DessinerAffichage();
    NbTopsAffichage = DefaultNbTopsAffichage;
}

int Exercice::NbMesures() const
{
    // Stored settings edited by hand may ask for more bars than the memory holds.
    return std::min<int>(m_parametres.NbMesuresParAff, MemoireAffichage::NbMesuresMax);
}

void Exercice::DessinerAffichage()
{
    if (m_adaptee) {
        DessinerAffichageGrave();
        return;
    }
    Blanchir();
    contenu.Vider();
    {
        QPainter p(&m_surface);
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setPen(DessinGlyphes::Plume());

        // The staff is as long as the clef plus the bars, whose widths are known only once they
        // are drawn. The lines are therefore traced after the loop.
        LongueurLigne = geo.LargeurCle;
        qint16 PointDepart = qint16(geo.OrigineGauche + geo.LargeurCle);
        for (int cptMesures = 1; cptMesures <= NbMesures(); ++cptMesures) {
            // Each bar returns its own width, which gives the starting point of the next.
            const qint16 LongueurAjoutee = ComposerMesure(p, PointDepart, qint16(cptMesures));
            LongueurLigne = qint16(LongueurLigne + LongueurAjoutee);
            PointDepart = qint16(PointDepart + LongueurAjoutee);
        }

        DessinerImage(p, geo.OrigineGauche, geo.PosiCleFromLigneDuBas, images.ImageCle);

        // The staff lines go over the notes, rests and clef, and end at the last bar line.
        for (int k = 0; k <= 4; ++k) {
            // Ordinates grow downwards: with the bottom line at 100 and a spacing of 10, the lines
            // fall at 100, 90, 80, 70 and 60.
            const int y = geo.PosiLigneDuBas - k * geo.Espacement;
            TracerLigne(p, geo.OrigineGauche, y, geo.OrigineGauche + LongueurLigne, y);
        }
    }

    // Widens the recorded size when the staff overruns it, with the same margin on both sides. The
    // surface itself was made wide enough by PreparerSurface.
    if (m_largeurImage < geo.OrigineGauche + LongueurLigne)
        m_largeurImage = 2 * geo.OrigineGauche + LongueurLigne;
    contenu.nbMesures = NbMesures();

    if (m_parametres.LectureDecallee)
        ReporterMesures();
    // Cleared after the last bar, because ComposerLesEntrees reads it for each bar of the display.
    JustLaunched = false;
}

void Exercice::ReporterMesures()
{
    // The next display recalls bars 2 onwards of this one as its bars 1 onwards.
    MemoireAffichage &m = memoire;
    // With counts of 4, 2 and 5, p is 4 and n is 7: entries 4 to 10 move to 0 to 6, and the counts
    // become 2 and 5. Copying upwards from the start is right for these overlapping ranges, as
    // each entry is read before it is overwritten.
    const int p = numeroNoteDepart(1);
    const int n = m.globalNbn > p ? m.globalNbn - p : 0;
    for (int i = 0; i < n; ++i) {
        m.globalMemoNotes[i] = m.globalMemoNotes[p + i];
        m.globalMemoTypes[i] = m.globalMemoTypes[p + i];
        m.globalmemoValue[i] = m.globalmemoValue[p + i];
        m.globalMemoAlterations[i] = m.globalMemoAlterations[p + i];
        m.globalMemoSignes[i] = m.globalMemoSignes[p + i];
        m.globalMemoCles[i] = m.globalMemoCles[p + i];
    }
    m.globalNbn = qint16(n);
    // The last bar's count stays in place until the next display composes that bar and writes it
    // again.
    for (int k = 1; k < NbMesures(); ++k)
        m.globalMemoQte[k - 1] = m.globalMemoQte[k];
}

// Sums the counts of the first `indice` bars, which is where the following bar starts in the
// memory: counts of 4, 2 and 5 give 6 for `indice` 2, and 0 gives 0.
qint16 Exercice::numeroNoteDepart(qint16 indice) const
{
    const int fin = std::min<int>(indice, MemoireAffichage::NbMesuresMax);
    int somme = 0;
    for (int k = 0; k < fin; ++k)
        somme += memoire.globalMemoQte[k];
    return qint16(somme);
}

NumeroNote Exercice::TirerHauteur()
{
    const Parametres &p = m_parametres;
    // A weighting prepared for other limits would draw notes outside the current range, so it
    // serves only when both limits match.
    if (m_ponderation && m_ponderation->Bas() == std::min(p.NoteBasse, p.NoteHaute)
        && m_ponderation->Haut() == std::max(p.NoteBasse, p.NoteHaute))
        return m_ponderation->Tirer(m_generateur);
    // Eventail is prepared with the range; a range given upside down, or changed since, is
    // drawn from between its two limits all the same.
    if (Eventail > 0 && p.NoteBasse + Eventail - 1 == p.NoteHaute)
        return NumeroNote(p.NoteBasse + m_generateur.Tirer(Eventail));
    const int bas = std::min(p.NoteBasse, p.NoteHaute);
    const int haut = std::max(p.NoteBasse, p.NoteHaute);
    return NumeroNote(bas + m_generateur.Tirer(haut - bas + 1));
}

NoteDePortee Exercice::TirerSurLaGrandePortee()
{
    const EtenduePortee tirage = EtendueDuTirage();
    // A matching weighting chooses the note first, and its staff is settled afterwards; without
    // one, note and staff are drawn together.
    if (m_ponderation && m_ponderation->Bas() == tirage.basse
        && m_ponderation->Haut() == tirage.haute)
        return PlacerSurLaPortee(
                m_ponderation->Tirer(m_generateur), m_etendueSol, m_etendueFa, m_generateur);
    return TirerSurLaPortee(m_etendueSol, m_etendueFa, m_generateur);
}

// Composes one bar, draws it from PosiDepart and records it in contenu; returns the width it took.
qint16 Exercice::ComposerMesure(QPainter &p, qint16 PosiDepart, qint16 cptMesures)
{
    Mesure mesure;
    const int nbn = ComposerLesEntrees(cptMesures, mesure);
    const Parametres &par = m_parametres;
    DessinGlyphes glyphes(
            p, geo, images, par.AffNomNotes, m_nomsSurFond ? fondDesNoms : QColor(Qt::transparent));
    const MesureDessinee dessin
            = glyphes.AfficherMesure(PosiDepart,
                                     std::span(mesure.notes).first(size_t(nbn)),
                                     std::span(mesure.types).first(size_t(nbn)));
    // Drawn entry i is composed entry i: the drawing supplies the place, the bar the content.
    for (int i = 0; i < dessin.nb; ++i)
        Noter(cptMesures, mesure, i, dessin.entrees[size_t(i)]);
    return qint16(dessin.largeur);
}

// Fills `mesure` and returns how many of its slots are used. The bar is either recalled from the
// memory or composed from random picks, then given its accidentals and, in offset reading,
// recorded.
int Exercice::ComposerLesEntrees(qint16 cptMesures, Mesure &mesure)
{
    constexpr int Max = MemoireAffichage::NbEntreesParMesure;
    auto &memoNotes = mesure.notes;
    auto &memoTypes = mesure.types;
    std::array<qint16, Max> memoValue{};
    int nbn = 0;
    int total = 0;
    const Parametres &par = m_parametres;
    MemoireAffichage &m = memoire;
    const int indiceMesure = std::clamp<int>(cptMesures - 1, 0, MemoireAffichage::NbMesuresMax - 1);

    // In offset reading, after the first display, all bars but the last are recalled and the last
    // is new. With a single bar, none is recalled.
    if (par.LectureDecallee && !JustLaunched && cptMesures < NbMesures()) {
        const int debut = numeroNoteDepart(qint16(cptMesures - 1));
        const int qte = std::clamp<int>(m.globalMemoQte[indiceMesure], 0, Max);
        // Keeps the reading inside the arrays: a bar of 8 entries starting at 60 would yield 4.
        nbn = std::clamp(MemoireAffichage::Capacite - debut, 0, qte);
        for (int i = 0; i < nbn; ++i) {
            memoNotes[i] = m.globalMemoNotes[debut + i];
            memoTypes[i] = m.globalMemoTypes[debut + i];
            mesure.alterations[i] = m.globalMemoAlterations[debut + i];
            mesure.signes[i] = m.globalMemoSignes[debut + i];
            mesure.cles[i] = m.globalMemoCles[debut + i];
        }
    } else {
        // Draws the pitch of slot i, and on the grand staff its clef as well. Calling it again for
        // the same slot overwrites both.
        const auto tirer = [&](int i) {
            if (!GrandePortee()) {
                memoNotes[size_t(i)] = qint16(TirerHauteur());
                return;
            }
            const NoteDePortee note = TirerSurLaGrandePortee();
            memoNotes[size_t(i)] = qint16(note.note);
            mesure.cles[size_t(i)] = note.cle;
        };
        if (par.MonTypeDeNotes == TypeDeNote::toutes) {
            // Goes on until the bar is exactly full. Each kept entry lasts at least one sixteenth,
            // so there are at most 16 of them and the index stays within the arrays. A sixteenth
            // fits whatever room is left, so the loop can end.
            while (total < DureeDUneMesure) {
                const int n = m_generateur.Tirer(100);
                // The pitch is drawn after the kind's pick and before knowing whether the entry
                // fits, so a rejected entry uses up its pitch too. A generator that forces the
                // picks depends on this order.
                tirer(nbn);
                const Tirage t = TirageDeValeur(n, par.AffSilences);
                memoValue[nbn] = t.duree;
                memoTypes[nbn] = t.type;
                ++nbn;
                total += t.duree;
                // Too long for the bar: at 12, a half note would make 20, so the total returns to
                // 12 and the next pick reuses the slot.
                if (total > DureeDUneMesure) {
                    --nbn;
                    total -= t.duree;
                }
            }
        } else {
            // With a single kind the bar holds the number of entries asked for, 16 at most,
            // whatever their total duration.
            nbn = std::min<int>(par.NbNotesParmesure, Max);
            for (int i = 0; i < nbn; ++i) {
                memoValue[i] = qint16(DureeDeType(par.MonTypeDeNotes));
                memoTypes[i] = par.MonTypeDeNotes;
                tirer(i);
            }
        }
        // Without accidentals nothing more is drawn: the bars are those of the plain staff.
        std::array<bool, Max> estNote{};
        for (int i = 0; i < nbn; ++i)
            estNote[size_t(i)] = EstUneNote(memoTypes[size_t(i)])
                                 && memoTypes[size_t(i)] != TypeDeNote::toutes;
        // Each staff holds its own accidentals: the bass staff's lines are told apart by a
        // number no treble note reaches, of the same name.
        std::array<qint16, Max> lignes = memoNotes;
        for (int i = 0; i < nbn; ++i) {
            // The shift is applied to a copy: the notes drawn and remembered keep their own
            // numbers.
            if (mesure.cles[size_t(i)] == TypeDeCle::fa)
                lignes[size_t(i)] = qint16(lignes[size_t(i)] + 70);
        }
        // Works on the whole bar at once, since an accidental holds for the notes after it.
        // Recalled bars do not come here: they keep the alterations and signs they were first
        // shown with.
        AltererMesure(m_armure,
                      m_alterations,
                      std::span<const qint16>(lignes).first(size_t(nbn)),
                      std::span<const bool>(estNote).first(size_t(nbn)),
                      m_generateur,
                      std::span(mesure.alterations).first(size_t(nbn)),
                      std::span(mesure.signes).first(size_t(nbn)));
        // Only offset reading reads the memory back, so only it records: the memory then never
        // holds more than the bars of one display.
        if (par.LectureDecallee) {
            m.globalMemoQte[indiceMesure] = qint16(nbn);
            // Appends after the recalled bars, whose entries ReporterMesures has moved to the
            // front.
            for (int i = 0; i < nbn && m.globalNbn < MemoireAffichage::Capacite; ++i) {
                m.globalMemoNotes[m.globalNbn] = memoNotes[i];
                m.globalMemoTypes[m.globalNbn] = memoTypes[i];
                m.globalmemoValue[m.globalNbn] = memoValue[i];
                m.globalMemoAlterations[m.globalNbn] = mesure.alterations[i];
                m.globalMemoSignes[m.globalNbn] = mesure.signes[i];
                m.globalMemoCles[m.globalNbn] = mesure.cles[i];
                ++m.globalNbn;
            }
        }
    }

    return nbn;
}

// Adds one drawn entry to contenu. An entry without a picture is still added, with empty
// rectangles, so that indices keep following the composed order.
void Exercice::Noter(int mesure, const Mesure &entrees, int i, const EntreeDessinee &dessinee)
{
    const GlypheDessine &dessine = dessinee.dessine;
    EntreeAffichee entree;
    entree.mesure = qint16(mesure);
    entree.note = entrees.notes[size_t(i)];
    entree.type = entrees.types[size_t(i)];
    entree.alteration = entrees.alterations[size_t(i)];
    entree.signe = entrees.signes[size_t(i)];
    entree.cle = entrees.cles[size_t(i)];
    const TypeDeNote type = entree.type;
    entree.x = dessinee.x;
    if (dessine.image) {
        entree.glyphe = QRect(dessine.coin, dessine.image->size());
        // The head is sought in the picture's own coordinates, then moved to the surface: a staff
        // position of 50 in a picture whose corner is at 20 is row 30. Rests keep an empty head.
        if (EstUneNote(type) && type != TypeDeNote::toutes)
            entree.tete = TeteDuGlyphe(*dessine.image, dessinee.y - dessine.coin.y())
                                  .translated(dessine.coin);
    }
    contenu.Ajouter(entree);
}

QRect Exercice::TeteDuGlyphe(const QImage &image, int rangeeDuCentre)
{
    // The head fills one staff space around its staff position; what the picture inks there,
    // measured once per picture and level.
    for (const auto &[connue, tete] : m_tetes) {
        // Compared by address, not content, so Redimensionner must empty the table when it changes
        // the pictures.
        if (connue == &image)
            return tete;
    }
    const int demi = geo.Espacement / 2;
    QRect tete;
    // With a spacing of 10, rows from 5 above the centre to 5 below are scanned, cut off at the
    // picture's edges.
    for (int y = std::max(rangeeDuCentre - demi, 0);
         y <= std::min(rangeeDuCentre + demi, image.height() - 1);
         ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // The rectangle grows to take in each pixel that is not fully transparent.
            if (qAlpha(image.pixel(x, y)) != 0)
                tete |= QRect(x, y, 1, 1);
        }
    }
    const auto libre = std::find_if(
            m_tetes.begin(), m_tetes.end(), [](const auto &t) { return t.first == nullptr; });
    // With the table full the result is still right, but is measured again on each call.
    if (libre != m_tetes.end())
        *libre = {&image, tete};
    return tete;
}

// Finds again the picture an entry was drawn with, or null for a rest.
const QImage *Exercice::ImageDe(const EntreeAffichee &entree) const
{
    // A smaller ordinate is higher up: notes above the middle line take the pictures ending in b,
    // those on it or below the ones ending in h.
    const bool enBas = OrdonneeDeNote(entree.note, geo) < geo.PosiLigneDuMilieu;
    const std::unique_ptr<QImage> *image = nullptr;
    switch (entree.type) {
    case TypeDeNote::doublecroche:
        image = enBas ? &images.ImageDblCrocheb : &images.ImageDblCrocheh;
        break;
    case TypeDeNote::croche:
        image = enBas ? &images.ImageCrocheb : &images.ImageCrocheh;
        break;
    case TypeDeNote::noire:
        image = enBas ? &images.ImageNoireb : &images.ImageNoireh;
        break;
    case TypeDeNote::blanche:
        image = enBas ? &images.ImageBlancheb : &images.ImageBlancheh;
        break;
    case TypeDeNote::ronde:
        image = &images.ImageRonde;
        break;
    default:
        return nullptr;
    }
    // The size check refuses a picture from another level than the one the entry was drawn at.
    return *image && (*image)->size() == entree.glyphe.size() ? image->get() : nullptr;
}

// Colours one entry and returns the area to repaint, empty when there was nothing to mark.
QRect Exercice::Marquer(int indice, Marque marque)
{
    if (indice < 0 || indice >= contenu.nb)
        return {};
    if (m_adaptee) {
        if (!m_graveMontre)
            return {};
        // An engraved staff is not retouched: the mark is stored and the whole staff engraved
        // again, so the area returned is the whole surface.
        m_marques.teintes[size_t(indice)] = marque;
        Regraver();
        // Given in logical units: 800 device pixels at a ratio of 2 make 400.
        return QRect(QPoint(0, 0), m_surface.deviceIndependentSize().toSize());
    }
    const EntreeAffichee &entree = contenu.entrees[indice];
    const QImage *image = ImageDe(entree);
    return image ? MarquerNote(m_surface, entree, *image, geo, marque) : QRect();
}

// Writes an answer beside a note and returns the area to repaint. An index out of range, or an
// entry that cannot carry an answer, gives an empty rectangle.
QRect Exercice::EcrireReponse(int indice, const QString &texte, Marque couleur, int rang)
{
    if (indice < 0 || indice >= contenu.nb)
        return {};
    if (m_adaptee) {
        if (!m_graveMontre || texte.isEmpty() || !EstUneNote(contenu.entrees[indice].type))
            return {};
        // Answers add up, whereas a mark replaces the entry's previous one.
        m_marques.reponses.push_back({indice, texte, couleur, rang});
        Regraver();
        return QRect(QPoint(0, 0), m_surface.deviceIndependentSize().toSize());
    }
    const EntreeAffichee &entree = contenu.entrees[indice];
    const QImage *image = ImageDe(entree);
    const QRect zone
            = image ? EcrireReponseDonnee(m_surface, entree, *image, geo, texte, couleur, rang)
                    : QRect();
    // Once the array is full, further answers are still written but their areas are not kept.
    if (!zone.isEmpty() && m_nbReponsesEcrites < int(m_reponsesEcrites.size()))
        m_reponsesEcrites[size_t(m_nbReponsesEcrites++)] = zone;
    return zone;
}

void Exercice::setTailleImage(int largeur, int hauteur, qreal dpr)
{
    m_largeurImage = largeur;
    m_hauteurImage = hauteur;
    // With the level's pictures, the new size counts from the next blanking or placing on.
    if (!m_adaptee)
        return;
    m_dpr = dpr > 0 ? dpr : 1;
    m_gravure = CalculerGravure(
            ParametresEnVigueur(), QSize(largeur, hauteur), m_dpr, NotationDeLaGravure());
    // A staff on show is engraved again from contenu, so the same notes remain at the new size;
    // nothing is drawn at random.
    if (m_graveMontre)
        Regraver();
    else
        Blanchir();
}

void Exercice::setPorteeAdaptee(bool adaptee)
{
    // Asking for the mode already in use must not wipe the current display.
    if (adaptee == m_adaptee)
        return;
    m_adaptee = adaptee;
    // What contenu holds was laid out for the other mode and must not be engraved again.
    m_graveMontre = false;
    if (m_adaptee)
        m_gravure = CalculerGravure(ParametresEnVigueur(),
                                    QSize(m_largeurImage, m_hauteurImage),
                                    m_dpr,
                                    NotationDeLaGravure());
    // Dropped because PreparerSurface would keep an image that is large enough, along with the
    // pixel ratio set for the engraved staff.
    m_surface = QImage();
    Blanchir();
}

void Exercice::DessinerAffichageGrave()
{
    // The next display blanks only what this one inked.
    m_marques.Vider();
    contenu.Vider();
    for (int cptMesures = 1; cptMesures <= NbMesures(); ++cptMesures) {
        Mesure mesure;
        // All bars are composed before any engraving, because the spacing is worked out from the
        // whole display.
        const int nbn = ComposerLesEntrees(qint16(cptMesures), mesure);
        for (int i = 0; i < nbn; ++i) {
            EntreeAffichee entree;
            entree.mesure = qint16(cptMesures);
            entree.note = mesure.notes[size_t(i)];
            entree.type = mesure.types[size_t(i)];
            entree.alteration = mesure.alterations[size_t(i)];
            entree.signe = mesure.signes[size_t(i)];
            entree.cle = mesure.cles[size_t(i)];
            contenu.Ajouter(entree);
        }
    }
    contenu.nbMesures = NbMesures();
    // From here on, marks, answers and a change of size may engrave the staff again.
    m_graveMontre = true;
    Regraver();
    if (m_parametres.LectureDecallee)
        ReporterMesures();
    JustLaunched = false;
}

// Engraves contenu and its marks on the surface without composing anything, so it may be repeated
// for each mark, answer or change of size.
void Exercice::Regraver()
{
    if (!m_graveur)
        m_graveur = std::make_unique<Graveur>();
    if (m_surface.size() != m_gravure.surface) {
        m_surface = QImage(m_gravure.surface, QImage::Format_RGB32);
        // A new image starts with undefined pixels, so the record of earlier ink no longer tells
        // what to blank.
        m_encres.connues = false;
    }
    m_ecrites.clear();
    // Computed before engraving, which reads it, and each time, since it depends on both the
    // layout and the entries.
    m_gravure.Distance = DistanceDeLAffichage(m_gravure, contenu);
    m_graveur->Graver(m_surface, m_gravure, contenu, m_marques, &m_ecrites, &m_encres);
    // All the answers have just been written again, so their areas are listed afresh rather than
    // added to the old ones.
    m_nbReponsesEcrites = 0;
    for (const QRect &r : m_ecrites) {
        if (m_nbReponsesEcrites < int(m_reponsesEcrites.size()))
            m_reponsesEcrites[size_t(m_nbReponsesEcrites++)] = r;
    }
}

void Exercice::PreparerSurface()
{
    // Created at the control's size, and wide enough for the widest display the current
    // settings can draw, so that widening the control never loses anything drawn.
    const int dist = std::max(geo.Separation - 5, 0);
    // Each bar counts 17 steps, one more than its entries. With a left margin of 10, a clef of 30,
    // steps of 20 and two bars, the width is 20 + 30 + 680 + 1 = 731.
    const int plusLarge = 2 * geo.OrigineGauche + geo.LargeurCle
                          + NbMesures() * (MemoireAffichage::NbEntreesParMesure + 1) * dist + 1;
    const int largeur = std::max({m_largeurImage, plusLarge, 1});
    // At least one pixel each way: an image with a zero side is null and cannot be painted on.
    const int hauteur = std::max(m_hauteurImage, 1);
    // A wider surface is kept, but the height must match exactly.
    if (m_surface.isNull() || m_surface.width() < largeur || m_surface.height() != hauteur)
        m_surface = QImage(largeur, hauteur, QImage::Format_RGB32);
}

// Wipes the surface and forgets the written answers. The entries in contenu stay; on the engraved
// staff, clearing m_graveMontre stops them from being marked or engraved again.
void Exercice::Blanchir()
{
    if (m_adaptee) {
        // Exactly the control, in its device pixels: nothing to widen.
        if (m_surface.size() != m_gravure.surface)
            m_surface = QImage(m_gravure.surface, QImage::Format_RGB32);
        // Set on each call, since a new image starts with a ratio of 1.
        m_surface.setDevicePixelRatio(m_gravure.dpr);
        m_surface.fill(Qt::white);
        m_encres.connues = true; // blank: nothing to blank next time
        m_encres.Oublier();
        m_nbReponsesEcrites = 0;
        m_marques.Vider();
        m_graveMontre = false;
        return;
    }
    PreparerSurface();
    m_surface.fill(Qt::white);
    m_nbReponsesEcrites = 0;
}
