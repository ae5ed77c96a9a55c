#pragma once

#include "declaration/DeclarationModel.h"

#include <QHash>
#include <QString>

using namespace Qt::Literals::StringLiterals;

// A declaration that passes every check, as a freshly opened window of a
// dealer with complete particulars holds it once the clerk has typed it.
inline QHash<QString, QString> sampleDealerRow()
{
    return {{u"Address"_s, u"北京市海淀区中关村大街1号"_s},
            {u"Telephone"_s, u"01062345678"_s},
            {u"TaxerNo"_s, u"110108123456789"_s},
            {u"DirectorNo"_s, u"111010800"_s},
            {u"RegistNo"_s, u"110"_s},
            {u"TradeNo"_s, u"5261"_s}};
}

inline void fillValidDeclaration(DeclarationModel& model)
{
    model.fillLists();
    model.setInitialTexts();
    model.setDealer(sampleDealerRow());
    model.setInvoiceDate(QDate(2007, 4, 30));
    model.setText(u"fpdm"_s, u"111001071001"_s);
    model.setText(u"fphm"_s, u"00012345"_s);
    model.setText(u"ghdw"_s, u"王五"_s);
    model.setText(u"sfzhm"_s, u"110108197001011232"_s);
    model.setText(u"fdjhm"_s, u"E123456"_s);
    model.setText(u"cjhm"_s, u"LSVAU033612345678"_s);
    model.setText(u"jshj"_s, u"150000"_s);
    model.setText(u"cpxh"_s, u"桑塔纳SVW7182"_s);
}
