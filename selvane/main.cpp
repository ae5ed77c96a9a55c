/*
 * Starts Selvane: resolves the store once from settings and environment, settles any interrupted
 * restore, then builds the dealer window, which opens the dealers store and shows its first
 * messages through the same prompt.
 */
#include "platform/PlatformServices.h"
#include "platform/widgets/AppIdentity.h"
#include "platform/widgets/ChineseTranslation.h"
#include "platform/widgets/WidgetUserPrompt.h"
#include "selvane/DealerWindow.h"
#include "settings/ChosenStore.h"
#include "store/StoreCopy.h"

#include <QApplication>

using namespace Qt::Literals::StringLiterals;

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    AppIdentity::apply(u"selvane"_s);
    ChineseTranslation::install(app);
    const ChosenStore chosen = ChosenStore::resolve(*PlatformServices::createSettingsStore());
    // Made without a parent, so a warning raised before the window exists can still be shown.
    WidgetUserPrompt prompt;
    // A restore cut off part-way is settled before the store is opened.
    if (const QString settled = StoreCopy::of(chosen.business(), chosen.dealers())->settleInterrupted();
        !settled.isEmpty())
        prompt.warning(settled);
    DealerWindow window(chosen.dealers(), prompt);
    // Only from here are message boxes owned by the window; any shown while it was being built
    // came up on their own.
    prompt.setParent(&window);
    window.show();
    return app.exec();
}
