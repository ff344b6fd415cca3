/*
 * Prepares the application, then runs its main window.
 */
#include "app/portelecteurfrm.h"
#include "app/programme.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    PreparerApplication(app);

    // Declared after app, so it is destroyed first.
    TPortelecteurForm PortelecteurForm;
    CreerOptions(PortelecteurForm);
    PortelecteurForm.show();
    return app.exec();
}
