#pragma once

#include "journal/journal.h"
#include "settings/nomsnotes.h"

#include <QDate>
#include <QDateTime>

#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <vector>

// A learner practising, simulated and fed to a journal: notes far from the staff are misread
// more and read slower, each note has a difficulty of its own, a few answers come too late and
// a few come unasked, and everything gets better with practice. The same seed gives the same
// journal.
class Apprenti
{
public:
    explicit Apprenti(quint64 graine)
        : m_alea(graine)
    {
        std::uniform_real_distribution<double> tirage(0, 0.12);
        for (double &d : m_difficulte)
            d = tirage(m_alea);
    }

    // One exercise of `affichages` displays of `notesParAffichage` notes each, at `debut`.
    // `progres`, from 0 to 1, is how far the learner has come.
    ComptesExercice Exercer(Journal &journal,
                            const Parametres &p,
                            const QDateTime &debut,
                            int affichages,
                            int notesParAffichage,
                            double progres)
    {
        journal.CommencerExercice(p, EntreeReponse::clavier, debut);
        ComptesExercice comptes;
        const int ligneDuBas = p.MonTypeDeCle == TypeDeCle::sol ? 30 : 32;
        std::uniform_int_distribution<int> hauteur(p.NoteBasse, p.NoteHaute);
        std::uniform_real_distribution<double> uniforme(0, 1);
        std::normal_distribution<double> bruit(0, 0.25);
        std::vector<LigneJournal> lignes;
        for (int a = 1; a <= affichages; ++a) {
            lignes.clear();
            for (int n = 0; n < notesParAffichage; ++n) {
                const int note = hauteur(m_alea);
                // Steps beyond the staff's outer lines: ledger lines are what is misread.
                const int dehors = std::max({0, ligneDuBas - note, note - (ligneDuBas + 8)});
                const double difficulte = 0.04 + 0.06 * dehors + m_difficulte[note % 70];
                const double erreur = std::min(0.7, difficulte * (1 - 0.4 * progres));
                LigneJournal l;
                l.affichage = a;
                l.attendue = note;
                const double tirage = uniforme(m_alea);
                if (tirage < erreur * 0.25) {
                    l.issue = IssueReponse::manquee;
                    ++comptes.manquees;
                } else {
                    const bool juste = tirage >= erreur;
                    // The usual slip: the neighbouring line or space.
                    const int donnee = juste ? note : note + (uniforme(m_alea) < 0.5 ? -2 : 2);
                    Reponse r;
                    r.genre = Reponse::Genre::nom;
                    r.valeur = qint16(((donnee % 7) + 7) % 7);
                    l.issue = juste ? IssueReponse::juste : IssueReponse::fausse;
                    l.reponse = r;
                    const double ms = (850 + 140 * dehors + 2500 * m_difficulte[note % 70])
                                      * (1 - 0.3 * progres) * std::exp(bruit(m_alea));
                    l.tempsMs = int(std::clamp(ms, 250.0, 4000.0));
                    ++(juste ? comptes.justes : comptes.fausses);
                }
                lignes.push_back(l);
            }
            if (uniforme(m_alea) < 0.02) {
                Reponse r;
                r.valeur = qint16(std::uniform_int_distribution<int>(0, 6)(m_alea));
                lignes.push_back(LigneJournal{a, -1, IssueReponse::extra, r, 300});
                ++comptes.extras;
            }
            journal.EnregistrerAffichage(lignes);
        }
        journal.TerminerExercice(comptes, debut.addMSecs(qint64(affichages) * p.Intervalle));
        return comptes;
    }

    // A week ending on `dernierJour`, with one day off: treble clef most evenings, some bass
    // clef, about 2 500 answers in all.
    void Semaine(Journal &journal, const QDate &dernierJour)
    {
        Parametres sol;
        sol.MonTypeDeCle = TypeDeCle::sol;
        sol.NoteBasse = 28; // Do4
        sol.NoteHaute = 46; // Sol6
        sol.NbNotesParmesure = 4;
        sol.Intervalle = 4000;
        Parametres fa = sol;
        fa.MonTypeDeCle = TypeDeCle::fa;
        fa.NoteBasse = 28; // Do4, two ledger lines below the bass staff
        fa.NoteHaute = 44; // Mi6
        for (int j = 0; j < 7; ++j) {
            if (j == 3)
                continue;
            const QDate jour = dernierJour.addDays(j - 6);
            const double progres = j / 6.0;
            QDateTime debut(jour, QTime(18, 30));
            Exercer(journal, sol, debut, 60 + 10 * (j % 3), 4, progres);
            Exercer(journal, sol, debut.addSecs(20 * 60), 50, 4, progres);
            if (j % 2 == 0)
                Exercer(journal, fa, debut.addSecs(40 * 60), 30, 4, progres / 2);
        }
    }

    // A year of daily practice ending on `dernierJour`, about `reponsesParJour` answers a day
    // in two exercises, in the treble clef.
    void Annee(Journal &journal, const QDate &dernierJour, int reponsesParJour)
    {
        Parametres sol;
        sol.NoteBasse = 28;
        sol.NoteHaute = 46;
        sol.NbNotesParmesure = 8;
        sol.Intervalle = 6000;
        const int affichages = std::max(1, reponsesParJour / 16);
        for (int j = 0; j < 365; ++j) {
            const QDateTime debut(dernierJour.addDays(j - 364), QTime(19, 0));
            Exercer(journal, sol, debut, affichages, 8, j / 364.0);
            Exercer(journal, sol, debut.addSecs(3600), affichages, 8, j / 364.0);
        }
    }

private:
    std::mt19937_64 m_alea;
    std::array<double, 70> m_difficulte{};
};
