#pragma once

#include "TestConfig.h"
#include "common/DeclarationFields.h"
#include "declaration/DeclarationTextFile.h"
#include "declaration/MainForm.h"
#include "platform/GbkCodec.h"
#include "print/BarcodeControl.h"
#include "print/DeclarationPrinter.h"
#include "store/DBClass.h"
#include "store/EDBClass.h"
#include "tests/declaration/DeclarationFixture.h"
#include "tests/mock/MockClock.h"
#include "tests/mock/MockUserPrompt.h"
#include "tests/print/RecordingPresenter.h"
#include "tests/seats/TestBackend.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

// The main window's print side without the window: a main form over fresh
// stores in a temporary folder (or, in a test's server run, on the server),
// the printer over it, and a presenter that writes every report shown to a
// PDF in that folder.
struct PrintDesk
{
    QTemporaryDir dir;
    DBClass business{TestBackend::location(dir.filePath(QStringLiteral("BizData.dbf")))};
    EDBClass dealers{TestBackend::location(dir.filePath(QStringLiteral("Enterprise.dbf")))};
    MockUserPrompt prompt;
    MockClock clock{QDate(2007, 5, 1)};
    MainForm form{1, business, dealers, prompt, clock};
    RecordingPresenter presenter{&prompt, dir.path()};
    DeclarationPrinter printer{form.model(), form.common(), prompt, clock, presenter};

    PrintDesk()
    {
        printer.setReportCreatedHandler([this](ReportLabelSink* report) { form.setReport(report); });
    }

    DeclarationModel& model() { return form.model(); }

    // A payload with six fields filled: every value empty but the invoice
    // date, the buyer 王五, 150000.00, 17%, 汽车 and 现金.
    void fillSixFields()
    {
        DeclarationModel& m = model();
        m.fillLists();
        for (const QString& name : DeclarationFields::names()) {
            if (const DeclarationFields::Field* f = DeclarationFields::field(name); f && f->isText())
                m.setText(name, QString());
        }
        m.setListIndex(QStringLiteral("nsrzjzlmc"), -1);
        m.setInvoiceDate(QDate(2007, 5, 1));
        m.setText(QStringLiteral("ghdw"), QStringLiteral("王五"));
        m.setText(QStringLiteral("jshj"), QStringLiteral("150000"));
    }

    // Every value empty, no list item chosen, no date: the smallest symbol.
    void fillEmpty()
    {
        DeclarationModel& m = model();
        m.fillLists();
        for (const DeclarationFields::Field& f : DeclarationFields::fields()) {
            if (f.isText())
                m.setText(f.name, QString());
            else if (f.isList())
                m.setListIndex(f.name, -1);
        }
        m.setInvoiceDate(QDate());
    }

    // One of "empty", "typical" (a declaration that passes the check),
    // "600 bytes" and "750 bytes" (the typical one with long Chinese texts,
    // that many bytes of barcode text) or "largest" (every field at its limit).
    bool fill(const QString& which, QString* error)
    {
        if (which == QStringLiteral("largest"))
            return fillLongest(error);
        if (which.endsWith(QStringLiteral(" bytes")))
            return fillToSize(which.section(u' ', 0, 0).toInt(), error);
        if (which == QStringLiteral("typical"))
            fillValidDeclaration(model());
        else
            fillEmpty();
        return true;
    }

    // The typical declaration, its free texts lengthened until its barcode
    // text is exactly bytes long.
    bool fillToSize(int bytes, QString* error)
    {
        fillValidDeclaration(model());
        const QString words = QStringLiteral("东风汽车集团股份有限公司乘用车湖北武汉经济技术开发区"
                                             "前置前驱电动天窗真皮座椅倒车雷达自动空调");
        auto size = [this] {
            return int(GbkCodec::encode(BarcodeControl::barcodeText(form.BuildEncodeFromForm())).size());
        };
        for (const char* name : {"scqymc", "zypz", "nsrdz", "ghdw", "cpxh", "khyh", "fdjhm"}) {
            const QString field = QLatin1String(name);
            const int limit = DeclarationFields::field(field)->limit;
            QString text;
            model().setText(field, text);
            for (int i = 0; size() < bytes; ++i) {
                // A Chinese character where two bytes fit, else a letter.
                const QChar c = size() + 2 <= bytes ? words.at(i % words.size()) : QChar(u'A');
                if (GbkCodec::byteCount(text + c) > limit)
                    break;
                text += c;
                model().setText(field, text);
            }
        }
        if (size() != bytes)
            *error = QStringLiteral("%1 bytes instead of %2").arg(size()).arg(bytes);
        return size() == bytes;
    }

    // Every field at its limit, Chinese wherever the field takes it.
    bool fillLongest(QString* error)
    {
        DeclarationModel& m = model();
        m.fillLists();
        m.setInitialTexts();
        m.setDealer(
            {{QStringLiteral("Address"), QStringLiteral("广州市天河区珠江新城华夏路十号")},
             {QStringLiteral("Telephone"), QStringLiteral("020-87654321000")},
             {QStringLiteral("TaxerNo"), QStringLiteral("91440101MA5CYYYY2B00")},
             {QStringLiteral("DirectorNo"), QStringLiteral("14401060000")},
             {QStringLiteral("RegistNo"), QStringLiteral("有限责任公司自然人独资159")},
             {QStringLiteral("TradeNo"), QStringLiteral("机动车零售业批发和零售业汽车摩托车及零配")}});
        QFile file(QStringLiteral(VARDECK_TEST_DATA_DIR "/print/declaration-longest.txt"));
        if (!file.open(QIODevice::ReadOnly)) {
            *error = file.errorString();
            return false;
        }
        return DeclarationTextFile::apply(QString::fromUtf8(file.readAll()), m, error);
    }
};
