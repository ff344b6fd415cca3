#include "app/programme.h"

#include "app/portelecteurfrm.h"
#include "ui/portelecteuropt.h"
#include "ui/traductions.h"

#include <QApplication>
#include <QIcon>

void PreparerApplication(QApplication &app)
{
    QApplication::setApplicationName(QStringLiteral("Portelecteur"));
    QApplication::setOrganizationName(QStringLiteral("Portelecteur"));
    // Ties the windows to the menu entry and its icon on desktops that match them by name.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.example.Portelecteur"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/images/icone")));
    ChargerTraductionsFrancaises(app);
}

TPortelecteurOptions *CreerOptions(TPortelecteurForm &PortelecteurForm)
{
    auto *PortelecteurOptions
            = new TPortelecteurOptions(PortelecteurForm.parametres(), &PortelecteurForm);
    PortelecteurForm.setOptions(PortelecteurOptions);
    return PortelecteurOptions;
}
