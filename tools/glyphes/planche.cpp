/*
 * Composes a proof sheet from picture files already on disk: six staves stacked in bands, five
 * with one note value each climbing the same fifteen degrees, the last with the five rests. The
 * layout row matching the zoom supplies the offsets, and each band is shifted so that those window
 * coordinates can be used unchanged. Degrees count half spaces up from the bottom line, so 0 to 8
 * spans the staff, and both notes and ledger lines get their height from them.
 */
#include "planche.h"

#include <QPainter>

#include <vector>

namespace {

// The main window's layout values of each level, as the engine sets them.
struct Mise
{
    int zoom;
    int espacement;
    int ligneDuBas;
    int silence;
    int separation;
    int origine;
    int offsetGauche;
    int offsetHaut;
    int cleSol;
    int cleFa;
};

const Mise mises[] = {{100, 8, 120, 94, 30, 90, -6, -28, 78, 89},
                      {150, 12, 130, 91, 35, 45, -9, -42, 66, 84},
                      {200, 16, 150, 98, 40, 45, -11, -56, 64, 89}};

struct Portee
{
    QString note; // picture name without the level and direction; empty for rests
    bool crochets = false;
    bool sansHampe = false;
};

const QString silences[] = {QStringLiteral("PAUSE"),
                            QStringLiteral("DEMIPAUSE"),
                            QStringLiteral("SOUPIR"),
                            QStringLiteral("DEMISOUPIR"),
                            QStringLiteral("QUARTSOUPIR")};

QImage charger(const QString &dossier, const QString &nom)
{
    // A file that cannot be read gives a null image: it draws nothing and has width 0, so a
    // missing picture shows as a gap.
    return QImage(dossier + QLatin1Char('/') + nom + QStringLiteral(".png"));
}

} // namespace

QImage graverPlanche(const QString &dossierGlyphes, int zoom, bool cleDeFa)
{
    // A zoom with no row of its own is laid out like the first row, but the picture names still
    // carry the zoom asked for.
    const Mise *mise = &mises[0];
    for (const Mise &m : mises)
        if (m.zoom == zoom)
            mise = &m;
    const Mise &m = *mise;
    const std::vector<Portee> portees{{QStringLiteral("NOIRE")},
                                      {QStringLiteral("BLANCHE")},
                                      {QStringLiteral("CROCHE"), true},
                                      {QStringLiteral("DBLCROCHE"), true},
                                      {QStringLiteral("RONDE"), false, true},
                                      {}};
    const int bande = 11 * m.espacement; // one staff per band, ledger lines included
    const int pas = m.separation - 5;
    const int premierDegre = -3;
    const int dernierDegre = 11;
    const QImage cle = charger(dossierGlyphes,
                               QStringLiteral("40PX-%1CLEF_%2")
                                       .arg(cleDeFa ? QLatin1Char('F') : QLatin1Char('G'))
                                       .arg(zoom));
    const int debut = m.origine + cle.width() + m.separation;
    // Fifteen note columns and one spare: 16 × 25 = 400 pixels after debut at zoom 100.
    const int largeur = debut + (dernierDegre - premierDegre + 2) * pas;

    QImage planche(largeur, bande * int(portees.size()), QImage::Format_ARGB32_Premultiplied);
    planche.fill(Qt::white);
    QPainter p(&planche);
    for (size_t i = 0; i < portees.size(); ++i) {
        const Portee &portee = portees[i];
        // Puts the top line three spaces below the band's top. At zoom 100, haut is -64 for the
        // first band, the bottom line falls at 56 and the top line at 24.
        const int haut = int(i) * bande - (m.ligneDuBas - 4 * m.espacement - 3 * m.espacement);
        auto ligneY = [&](int degre) {
            return haut + m.ligneDuBas - m.espacement * degre / 2;
        };
        for (int k = 0; k <= 8; k += 2)
            p.drawLine(m.origine, ligneY(k), largeur - 1, ligneY(k));
        p.drawImage(m.origine, haut + (cleDeFa ? m.cleFa : m.cleSol), cle);

        if (portee.note.isEmpty()) {
            int x = debut;
            for (const QString &silence : silences) {
                p.drawImage(x - 5,
                            haut + m.silence,
                            charger(dossierGlyphes, silence + QStringLiteral("_%1").arg(zoom)));
                x += 2 * pas;
            }
            continue;
        }
        for (int degre = premierDegre; degre <= dernierDegre; ++degre) {
            const int x = debut + (degre - premierDegre) * pas;
            const int y = ligneY(degre);
            QString nom = portee.note + QStringLiteral("_%1").arg(zoom);
            // The middle line itself still takes H: at zoom 100, degree 4 loads NOIRE_100H and
            // degree 5 NOIRE_100B, while RONDE_100 has no letter.
            if (!portee.sansHampe)
                nom += y < ligneY(4) ? QLatin1Char('B') : QLatin1Char('H');
            p.drawImage(x + m.offsetGauche,
                        y + m.offsetHaut + (portee.crochets ? 2 : 0),
                        charger(dossierGlyphes, nom));
            const int trait = m.espacement + 6;
            const int gauche = x - trait / 2;
            // Degree -3 gets a line at -2 only; degree -1 hangs just under the staff and gets
            // none.
            for (int d = -2; d >= degre; d -= 2)
                p.drawLine(gauche, ligneY(d), gauche + trait, ligneY(d));
            for (int d = 10; d <= degre; d += 2)
                p.drawLine(gauche, ligneY(d), gauche + trait, ligneY(d));
        }
    }
    p.end();
    return planche;
}
