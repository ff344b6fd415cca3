// The journal in a process of its own, for what a test cannot do to itself: be killed while
// writing, or run as another user.
//   journal_enfant ecrire <journal> <displays> <rows per display>
//       writes the displays one by one, printing "ecrit N" once display N is written
//   journal_enfant bloque <journal>
//       runs a short exercise, printing each message of the journal, then whether it was
//       switched off, then "fin"
#include "journal/journal.h"

#include <QCoreApplication>

#include <cstdio>

namespace {

void Dire(const QString &texte)
{
    std::fputs(texte.toUtf8().constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

std::vector<LigneJournal> Affichage(int numero, int lignes)
{
    std::vector<LigneJournal> affichage;
    for (int i = 0; i < lignes; ++i) {
        LigneJournal l;
        l.affichage = numero;
        l.attendue = 28 + (numero + i) % 19;
        l.issue = i % 3 == 0 ? IssueReponse::fausse : IssueReponse::juste;
        Reponse r;
        r.valeur = qint16((l.attendue + (i % 3 == 0 ? 1 : 0)) % 7);
        l.reponse = r;
        l.tempsMs = 400 + 37 * i;
        affichage.push_back(l);
    }
    return affichage;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3)
        return 2;
    const QString &chemin = args[2];

    if (args[1] == QLatin1String("ecrire") && args.size() == 5) {
        Journal journal(chemin);
        journal.CommencerExercice(
                Parametres{}, EntreeReponse::clavier, QDateTime::currentDateTime());
        const int affichages = args[3].toInt();
        const int lignes = args[4].toInt();
        for (int n = 1; n <= affichages; ++n) {
            journal.EnregistrerAffichage(Affichage(n, lignes));
            journal.Attendre();
            Dire(QStringLiteral("ecrit %1").arg(n));
        }
        return 0;
    }

    if (args[1] == QLatin1String("bloque")) {
        Journal journal(chemin);
        QObject::connect(&journal, &Journal::Avertissement, [](const QString &message) {
            Dire(QStringLiteral("message ") + message);
        });
        journal.CommencerExercice(
                Parametres{}, EntreeReponse::clavier, QDateTime::currentDateTime());
        for (int n = 1; n <= 3; ++n)
            journal.EnregistrerAffichage(Affichage(n, 4));
        journal.TerminerExercice(ComptesExercice{8, 4, 0, 0}, QDateTime::currentDateTime());
        journal.Attendre();
        QCoreApplication::processEvents();
        Dire(journal.Desactive() ? QStringLiteral("désactivé") : QStringLiteral("actif"));
        Dire(QStringLiteral("fin"));
        return 0;
    }
    return 2;
}
