// The program as main() builds it, run for a short exercise and then quit one of its three
// ways, in a process of its own: "bouton" clicks "Quitter", "menu" triggers the menu entry
// "Quitter", "fermeture" closes the window as its close box does. The exit status is the
// event loop's, so under LeakSanitizer a leak at the end turns the run into a failure.

#include "app/portelecteurfrm.h"
#include "app/programme.h"
#include "settings/registre.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cstdio>

namespace {

void Quitter(TPortelecteurForm &f, const QString &facon)
{
    if (facon == QLatin1String("bouton"))
        QTest::mouseClick(f.findChild<QPushButton *>(QStringLiteral("BtQuitter")), Qt::LeftButton);
    else if (facon == QLatin1String("menu"))
        f.findChild<QAction *>(QStringLiteral("MenuQuitter"))->trigger();
    else
        f.close();
}

} // namespace

int main(int argc, char *argv[])
{
    const QString facon = argc == 2 ? QString::fromLocal8Bit(argv[1]) : QString();
    if (facon != QLatin1String("bouton") && facon != QLatin1String("menu")
        && facon != QLatin1String("fermeture")) {
        std::fprintf(stderr, "usage: %s bouton|menu|fermeture\n", argv[0]);
        return 2;
    }

    // A home and a configuration folder of the run's own: the user's settings stay untouched.
    const QTemporaryDir maison;
    qputenv("HOME", QFile::encodeName(maison.path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(maison.path() + QStringLiteral("/config")));

    QApplication app(argc, argv);
    PreparerApplication(app);

    TPortelecteurForm PortelecteurForm;
    CreerOptions(PortelecteurForm);
    PortelecteurForm.show();

    QTimer::singleShot(0, &PortelecteurForm, [&PortelecteurForm, facon] {
        // A few displays first, so that everything a run allocates exists when it ends.
        PortelecteurForm.btLancerClick();
        for (int tick = 0; tick < 3; ++tick)
            PortelecteurForm.Timer1Timer();
        PortelecteurForm.btLancerClick();
        Quitter(PortelecteurForm, facon);
    });
    const int statut = QApplication::exec();

    if (PortelecteurForm.isVisible()) {
        std::fprintf(stderr, "the main window is still open\n");
        return 3;
    }
    // Quitting saves nothing.
    if (QFile::exists(CheminDesReglages())) {
        std::fprintf(stderr, "quitting wrote the settings file\n");
        return 4;
    }
    return statut;
}
