/*
 * Counts, note by note, the wrong and missed answers of closed displays, and words the end of a
 * run as rich text in French. NotesRatees takes in one record at a time and ranks its counts on
 * request, in the form that TexteDuResume takes as `ratees`. The text is built from top to bottom:
 * accuracy, median time, notes to work on, comparison with earlier runs. A part without data is
 * left out.
 */
#include "practice/resume.h"

#include <QLocale>

#include <algorithm>

void NotesRatees::Noter(const ReleveAffichage &releve)
{
    for (const Verdict &v : releve.lignes) {
        const bool ratee = v.issue == IssueReponse::fausse || v.issue == IssueReponse::manquee;
        // An extra answer has no expected note, and m_comptes has slots for notes 0 to 69 only.
        if (ratee && v.attendue && *v.attendue < m_comptes.size())
            ++m_comptes[*v.attendue];
    }
}

std::vector<std::pair<NumeroNote, int>> NotesRatees::LesPlusRatees(int nombre) const
{
    std::vector<std::pair<NumeroNote, int>> notes;
    for (std::size_t note = 0; note < m_comptes.size(); ++note) {
        if (m_comptes[note] > 0)
            notes.emplace_back(NumeroNote(note), m_comptes[note]);
    }
    // The notes were gathered in increasing order, so a stable sort keeps the lower one first in a
    // tie: counts 12:2, 15:3, 20:2 come out as 15, 12, 20.
    std::stable_sort(notes.begin(), notes.end(), [](const auto &a, const auto &b) {
        return a.second > b.second;
    });
    // A negative `nombre` is raised to 0 before the conversion, which would otherwise turn it into
    // a huge size and keep every note.
    if (notes.size() > std::size_t(std::max(nombre, 0)))
        notes.resize(std::size_t(std::max(nombre, 0)));
    return notes;
}

QString TexteDuResume(const ResumeExercice &resume)
{
    const QLocale francais(QLocale::French);
    const Score &s = resume.score;
    const int precision = PrecisionDe(s);
    QString texte = QStringLiteral("<b>Exercice terminé</b><br>");
    if (precision < 0)
        return texte + QStringLiteral("Aucune note à nommer.");
    // The total is PrecisionDe's own divisor, so both figures agree: 17 right, 2 wrong and 1
    // missed give 85 % (17 sur 20).
    texte += QStringLiteral("Justes %1\u00a0% (%2 sur %3)")
                     .arg(precision)
                     .arg(s.justes)
                     .arg(qint64(s.justes) + s.fausses + s.manquees + s.extras);
    if (s.medianeMs >= 0) {
        texte += QStringLiteral(" · temps médian %1\u00a0s")
                         .arg(francais.toString(s.medianeMs / 1000.0, 'f', 2));
    }

    if (!resume.ratees.empty()) {
        QStringList notes;
        for (const auto &[note, fois] : resume.ratees)
            notes << QStringLiteral("%1 (%2)").arg(TexteSonnant(resume.cle, note)).arg(fois);
        texte += QStringLiteral("<br>À revoir\u00a0: ") + notes.join(QStringLiteral(", "));
    }

    std::vector<int> precedentes;
    // A run that asked for nothing has accuracy -1 and would pull the mean down.
    for (const Score &p : resume.precedents) {
        if (const int pr = PrecisionDe(p); pr >= 0)
            precedentes.push_back(pr);
    }
    if (!precedentes.empty()) {
        int somme = 0;
        for (int p : precedentes)
            somme += p;
        // The mean is rounded down: 80 and 85 give 82, so a run at 82 reads "Autant que".
        const int moyenne = somme / int(precedentes.size());
        const QString ecart = precision > moyenne   ? QStringLiteral("Mieux que")
                              : precision < moyenne ? QStringLiteral("Moins bien que")
                                                    : QStringLiteral("Autant que");
        QStringList liste;
        // The runs come latest first; going backwards lists them from oldest to latest.
        for (auto p = precedentes.rbegin(); p != precedentes.rend(); ++p)
            liste << QStringLiteral("%1\u00a0%").arg(*p);
        const QString lesquels = precedentes.size() == 1
                                         ? QStringLiteral("votre exercice précédent")
                                         : QStringLiteral("la moyenne de vos %1 derniers exercices")
                                                   .arg(precedentes.size());
        texte += QStringLiteral("<br>%1 %2 (%3)")
                         .arg(ecart, lesquels, liste.join(QStringLiteral(", ")));
    }
    texte += QStringLiteral("<br><i>Une touche ferme ce bilan.</i>");
    return texte;
}
