#pragma once

class QApplication;
class TPortelecteurForm;
class TPortelecteurOptions;

// Names the application, gives every window the program's icon and Qt's own dialogs their
// French texts.
void PreparerApplication(QApplication &app);

// Creates the options dialog after the main window, as the program starts: hidden, parented to
// the main window, and shown by its "&Paramètres" entry.
TPortelecteurOptions *CreerOptions(TPortelecteurForm &PortelecteurForm);
