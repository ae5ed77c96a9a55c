#include "AppIdentity.h"
#include "ChineseTranslation.h"
#include "ChosenStore.h"
#include "DataFolder.h"
#include "DealerWindow.h"
#include "StoreRestore.h"
#include "WidgetUserPrompt.h"

#include <QApplication>

using namespace Qt::Literals::StringLiterals;

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    AppIdentity::apply(u"selvane"_s);
    ChineseTranslation::install(app);
    WidgetUserPrompt prompt;
    // A restore of the files cut off part-way is settled before either is opened.
    if (const QString settled =
            ChosenStore::isServer() ? QString() : StoreRestore::finishInterrupted(DataFolder::path()).message;
        !settled.isEmpty())
        prompt.warning(settled);
    DealerWindow window(ChosenStore::dealers(), prompt);
    prompt.setParent(&window);
    window.show();
    return app.exec();
}
