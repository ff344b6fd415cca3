// The progress window after a believable week of practice, for the README's screenshot.
//   capture_progres <folder>            fills <folder>/journal.sqlite and shows the window
//   capture_progres <folder> <picture>  the same, saved as a picture by the window itself
//                                       (for the offscreen platform), then quits
#include "app/programme.h"
#include "journal/apprenti.h"
#include "journal/journal.h"
#include "ui/progresfrm.h"

#include <QApplication>
#include <QTimer>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    PreparerApplication(app);
    const QStringList args = app.arguments();
    if (args.size() < 2)
        return 2;

    Journal journal(args[1] + QStringLiteral("/journal.sqlite"));
    Apprenti(20240519).Semaine(journal, QDate(2024, 5, 19));
    journal.Attendre();

    Parametres parametres;
    parametres.NoteBasse = 28; // Do4
    parametres.NoteHaute = 46; // Sol6
    TProgres fenetre(journal, parametres);
    fenetre.resize(1060, 640);
    fenetre.show();
    if (args.size() >= 3) {
        QTimer::singleShot(200, &fenetre, [&] {
            fenetre.grab().save(args[2]);
            app.quit();
        });
    }
    return app.exec();
}
