#pragma once

#include "DBClass.h"
#include "EDBClass.h"
#include "IniSettingsStore.h"
#include "MainForm.h"
#include "MainWindow.h"
#include "Registry.h"
#include "SampleDealer.h"
#include "mock/MockClock.h"
#include "mock/MockUserPrompt.h"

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
