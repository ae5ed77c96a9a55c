#include "ChineseTranslation.h"
#include "ChosenStore.h"
#include "DealerWindow.h"
#include "WidgetUserPrompt.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    ChineseTranslation::install(app);
    WidgetUserPrompt prompt;
    DealerWindow window(ChosenStore::dealers(), prompt);
    prompt.setParent(&window);
    window.show();
    return app.exec();
}
