#pragma once

#include "declaration/MainForm.h"
#include "platform/IniSettingsStore.h"
#include "settings/Registry.h"
#include "shell/MainWindow.h"
#include "store/DBClass.h"
#include "store/EDBClass.h"
#include "tests/mock/MockClock.h"
#include "tests/mock/MockUserPrompt.h"
#include "tests/shell/SampleDealer.h"

#include <QTemporaryDir>

// The main window of the sample dealer, shown on the screen, on files of a
// temporary folder, with the imports set up but no invoice data source.
struct ShownMainWindow
{
    ShownMainWindow()
    {
        addSampleDealer(dealers);
        window.setupImports(registry, u"甲汽车销售公司"_s, u"jdcxs_invoice_none"_s,
                            dir.filePath(u"Enterprise.dbf"_s));
        window.openWindow();
        window.show();
    }
    QTemporaryDir dir;
    DBClass business{dir.filePath(u"BizData.dbf"_s)};
    EDBClass dealers{dir.filePath(u"Enterprise.dbf"_s)};
    MockUserPrompt prompt;
    MockClock clock{QDate(2007, 5, 1)};
    IniSettingsStore settings{dir.filePath(u"settings"_s), nullptr};
    Registry registry{settings};
    MainForm form{1, business, dealers, prompt, clock};
    MainWindow window{form, business, prompt, clock};
};
