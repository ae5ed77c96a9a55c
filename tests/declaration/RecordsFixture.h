#pragma once

#include "declaration/InputCheck.h"
#include "declaration/MainForm.h"
#include "store/DBClass.h"
#include "store/EDBClass.h"
#include "tests/declaration/DeclarationFixture.h"
#include "tests/declaration/MockOwnerChooser.h"
#include "tests/mock/MockClock.h"
#include "tests/mock/MockUserPrompt.h"

#include <QTemporaryDir>
#include <QTest>

// A VIN with a valid check digit: nine characters, the check digit put in
// place of the ninth, then eight digits from the number.
inline QString sampleVin(int number)
{
    QString vin = u"LSVAU0330"_s + QStringLiteral("%1").arg(number, 8, 10, QLatin1Char('0'));
    vin[8] = InputCheck::vinCheckCharacter(vin);
    return vin;
}

// The main form of dealer 1 on a fresh pair of databases, opened, with a
// valid declaration typed in and the owner selection answered by a mock.
struct RecordsFixture
{
    RecordsFixture()
    {
        const QHash<QString, QString> d = sampleDealerRow();
        qint64 dealerId = 0;
        dealers.SetIniData(u"甲汽车销售公司"_s, d[u"Address"_s], d[u"Telephone"_s], d[u"TaxerNo"_s],
                           d[u"DirectorNo"_s], u"银行"_s, u"1"_s, d[u"TradeNo"_s], d[u"RegistNo"_s],
                           &dealerId);
        form.setOwnerChooser(&owners);
        form.Open();
        fillValidDeclaration(form.model());
        prompt.clear();
    }

    DeclarationModel& model() { return form.model(); }

    // Types a declaration for this buyer and VIN and saves it; its row ID.
    qint64 addDeclaration(const QString& buyer, const QString& vin)
    {
        form.ClearForm();
        fillValidDeclaration(form.model());
        model().setText(u"ghdw"_s, buyer);
        model().setText(u"cjhm"_s, vin);
        form.records().AddDeclaration();
        return model().curRecId();
    }

    // A row put straight into the file, as an import, another program or an
    // earlier version may have left it: the store's own inserts refuse a
    // payload that is not 29 values.
    qint64 storeRow(const QString& payload, qint64 eid = 1)
    {
        const QString error = business.ExecNoQuery(
            u"Insert Into TaxValues (TaxValues, FillDate, EID) Values (?, '2007-01-01', ?)"_s,
            {payload, eid});
        if (!error.isEmpty())
            qWarning("storeRow: %s", qPrintable(error));
        const std::optional<RecordSet> rs = business.SelectRec(u"Select max(ID) From TaxValues"_s);
        return rs ? rs->value(0).toLongLong() : 0;
    }

    int rowCount()
    {
        std::optional<RecordSet> rs = business.SelectRec(u"Select count(*) From TaxValues"_s);
        return rs ? rs->value(0).toInt() : -1;
    }

    QString storedPayload(qint64 id)
    {
        std::optional<RecordSet> rs =
            business.SelectRec(u"Select TaxValues From TaxValues Where ID = ?"_s, {id});
        return rs && !rs->atEnd() ? rs->text(u"TaxValues"_s) : QString();
    }

    QTemporaryDir dir;
    DBClass business{dir.filePath(u"BizData.dbf"_s)};
    EDBClass dealers{dir.filePath(u"Enterprise.dbf"_s)};
    MockUserPrompt prompt;
    MockClock clock{QDate(2007, 5, 1)};
    MockOwnerChooser owners;
    MainForm form{1, business, dealers, prompt, clock};
};
