#include "ChineseTranslation.h"
#include "DataFolder.h"
#include "DealerWindow.h"
#include "WidgetUserPrompt.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    ChineseTranslation::install(app);
    WidgetUserPrompt prompt;
    DealerWindow window(DataFolder::dealerFile(), prompt);
    prompt.setParent(&window);
    window.show();
    return app.exec();
}
