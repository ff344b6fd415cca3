#include "commun/factices.h"
#include "engine/exercice.h"
#include "practice/seance.h"

#include <QtTest>

namespace {

// Three quarter notes per display, all Mi4 (a one-note range), treble clef at 100 %.
struct Banc
{
    Banc()
    {
        p.NoteBasse = 30;
        p.NoteHaute = 30;
        p.NbNotesParmesure = 3;
        p.UseMetronome = false;
        e.images.Creer();
        e.setTailleImage(1920, 301);
        e.Initialiser();
        e.Demarrer();
        seance.setReleves([this](const ReleveAffichage &r) { releves.push_back(r); });
        seance.Commencer(false, false);
    }

    void Afficher()
    {
        e.DessinerAffichage();
        seance.NouvelAffichage(t0);
    }

    Reponse Nom(int nom, int apresMs) const
    {
        Reponse r;
        r.valeur = qint16(nom);
        r.instant = t0 + std::chrono::milliseconds(apresMs);
        return r;
    }

    QRgb PixelDeTete(int indice) const
    {
        const QRect tete = e.contenu.entrees[indice].tete;
        return e.Surface().pixel(tete.center().x(), tete.top() + 2);
    }

    Parametres p;
    GenerateurScripte generateur;
    Exercice e{p, generateur};
    SeanceVerifiee seance{e};
    std::vector<ReleveAffichage> releves;
    Instant t0 = Horloge::now();
};

} // namespace

class TestSeance : public QObject
{
    Q_OBJECT

private slots:
    void lesReponsesMarquentLesNotes();
    void unAffichageSuivantSoldeLeReleve();
    void horsSeanceRienNeChange();
};

void TestSeance::lesReponsesMarquentLesNotes()
{
    Banc b;
    b.Afficher();
    const QImage vierge = b.e.Surface().copy();
    QCOMPARE(b.seance.TexteDuScore(), QStringLiteral("Justes 0 · Fausses 0 · Manquées 0"));

    // Mi, then Ré for the second note.
    QRect change = b.seance.Repondre(b.Nom(2, 700));
    QCOMPARE(change, b.e.contenu.entrees[0].glyphe);
    QCOMPARE(QColor(b.PixelDeTete(0)), CouleurDeMarque(Marque::juste));
    change = b.seance.Repondre(b.Nom(1, 1500));
    QVERIFY(change.contains(b.e.contenu.entrees[1].glyphe));
    QVERIFY(change.top() < b.e.contenu.entrees[1].tete.top() - 5); // the name given, above
    QCOMPARE(QColor(b.PixelDeTete(1)), CouleurDeMarque(Marque::fausse));
    QCOMPARE(QColor(b.PixelDeTete(2)), QColor(Qt::black));
    QVERIFY(!b.seance.AttenteTerminee());
    QCOMPARE(b.seance.TexteDuScore(),
             QStringLiteral("Justes 1 · Fausses 1 · Manquées 0 · 0,75\u00a0s"));

    // Stopped: the third note, never named, is greyed on the staff that stays.
    change = b.seance.Terminer();
    QCOMPARE(change, b.e.contenu.entrees[2].glyphe);
    QCOMPARE(QColor(b.PixelDeTete(2)), CouleurDeMarque(Marque::manquee));
    QVERIFY(b.seance.TexteDuScore().endsWith(QStringLiteral(" · 33\u00a0%")));
    QCOMPARE(b.releves.size(), size_t(1));
    QCOMPARE(b.releves[0].lignes.size(), size_t(3));
    // Only the three notes' pictures and the name above the second changed.
    for (int y = 0; y < vierge.height(); ++y) {
        for (int x = 0; x < vierge.width(); ++x) {
            if (vierge.pixel(x, y) == b.e.Surface().pixel(x, y))
                continue;
            const bool dansUneNote = b.e.contenu.entrees[0].glyphe.contains(x, y)
                                     || b.e.contenu.entrees[1].glyphe.contains(x, y)
                                     || b.e.contenu.entrees[2].glyphe.contains(x, y);
            QVERIFY2(dansUneNote || y < b.e.contenu.entrees[1].tete.top(),
                     qPrintable(QStringLiteral("%1, %2").arg(x).arg(y)));
        }
    }
}

void TestSeance::unAffichageSuivantSoldeLeReleve()
{
    Banc b;
    b.Afficher();
    b.seance.Repondre(b.Nom(2, 300));
    b.seance.Repondre(b.Nom(2, 600));
    b.seance.Repondre(b.Nom(2, 900));
    QVERIFY(b.seance.AttenteTerminee());
    b.Afficher();
    // The first display closed with its three answers; the next starts clean.
    QCOMPARE(b.releves.size(), size_t(1));
    QCOMPARE(b.releves[0].affichage, 1);
    for (const Verdict &v : b.releves[0].lignes)
        QCOMPARE(v.issue, IssueReponse::juste);
    QCOMPARE(QColor(b.PixelDeTete(0)), QColor(Qt::black));
    QVERIFY(!b.seance.AttenteTerminee());
}

void TestSeance::horsSeanceRienNeChange()
{
    Banc b;
    b.seance.Terminer();
    b.e.DessinerAffichage();
    const QImage avant = b.e.Surface().copy();
    b.seance.NouvelAffichage(b.t0);
    QVERIFY(b.seance.Repondre(b.Nom(2, 100)).isEmpty());
    QVERIFY(b.seance.Terminer().isEmpty());
    QCOMPARE(b.e.Surface(), avant);
}

QTEST_MAIN(TestSeance)
#include "tst_seance.moc"
