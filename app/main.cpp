#include "app/portelecteurfrm.h"
#include "app/traductions.h"
#include "settings/portelecteuropt.h"

#include <QApplication>
#include <QIcon>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Portelecteur"));
    QApplication::setOrganizationName(QStringLiteral("Portelecteur"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/images/icone")));
    ChargerTraductionsFrancaises(app);

    TPortelecteurForm PortelecteurForm;
    // Parented to the main window, it lives hidden until the program ends.
    auto *PortelecteurOptions
            = new TPortelecteurOptions(PortelecteurForm.parametres(), &PortelecteurForm);
    PortelecteurForm.setOptions(PortelecteurOptions);
    PortelecteurForm.show();
    return app.exec();
}
