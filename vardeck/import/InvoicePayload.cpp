#include "import/InvoicePayload.h"

#include "common/DeclarationFields.h"
#include "import/ImportText.h"
#include "store/JetDialect.h"

#include <QDate>
#include <QDateTime>

#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace {

bool isNull(const QVariant& v)
{
    return !v.isValid() || v.isNull();
}

// Every text taken from the invoice software loses its control characters.
QString text(const QVariant& v)
{
    return isNull(v) ? QString() : ImportText::clean(v.toString());
}

// Trim(column), or the stand-in the declaration takes for a NULL.
QString trimmedOr(const QVariantHash& row, const QString& column, const QString& forNull)
{
    const QVariant v = row.value(column);
    return isNull(v) ? forNull : text(v).trimmed();
}

} // namespace

QString InvoicePayload::rateText(const QVariant& zzssl)
{
    if (isNull(zzssl))
        return noRateText();
    bool ok = false;
    const double fraction = zzssl.metaType().id() == QMetaType::QString
                                ? zzssl.toString().trimmed().toDouble(&ok)
                                : zzssl.toDouble(&ok);
    if (!ok || !std::isfinite(fraction))
        return noRateText();
    // nearbyint rounds a half to the even neighbour (the default rounding mode).
    const double percent = std::nearbyint(fraction * 100.0);
    if (percent == 17.0 || percent == 13.0 || percent == 6.0 || percent == 4.0)
        return QString::number(int(percent)) + u'%';
    return noRateText();
}

QString InvoicePayload::vehicleTypeText(const QVariant& cllx)
{
    if (isNull(cllx))
        return u"汽车"_s;
    const QString type = text(cllx).trimmed();
    if (type == u"农用车"_s)
        return u"农用运输车"_s;
    if (type == u"货车"_s || type == u"客车"_s || type == u"轿车"_s || type == u"越野车"_s)
        return u"汽车"_s;
    return type;
}

QString InvoicePayload::dateText(const QVariant& kprq)
{
    if (isNull(kprq))
        return {};
    switch (kprq.metaType().id()) {
    case QMetaType::QDate:
        return kprq.toDate().toString(u"yyyyMMdd"_s);
    case QMetaType::QDateTime:
        return kprq.toDateTime().date().toString(u"yyyyMMdd"_s);
    default:
        break;
    }
    // Drivers that hand dates over as text give the ISO form.
    const QString iso = JetDialect::normalizeDate(text(kprq));
    if (iso.isEmpty())
        return {};
    return QDate::fromString(iso.left(10), u"yyyy-MM-dd"_s).toString(u"yyyyMMdd"_s);
}

QStringList InvoicePayload::values(const QVariantHash& row, const QString& dealerNumber)
{
    QStringList v(DeclarationFields::FieldCount);
    auto put = [&v](const QString& field, const QString& value) {
        v[DeclarationFields::position(field) - 1] = value;
    };

    // A NULL date, invoice code or number stays empty: the clerk must supply
    // it, and the input check asks for it. The invoice row matched the dealer
    // number, so that is what a NULL nsrsbh stands for.
    put(u"kprq"_s, dateText(row.value(u"kprq"_s)));
    put(u"fpdm"_s, trimmedOr(row, u"jddm"_s, QString()));
    put(u"fphm"_s, trimmedOr(row, u"jdhm"_s, QString()));
    put(u"ghdw"_s, trimmedOr(row, u"ghdw"_s, u"-"_s));
    put(u"sfzhm"_s, trimmedOr(row, u"sfzhm"_s, u"-"_s));
    put(u"fdjhm"_s, trimmedOr(row, u"fdjhm"_s, u"-"_s));
    put(u"cjhm"_s, trimmedOr(row, u"cjhm"_s, u"-"_s));
    put(u"jshj"_s, trimmedOr(row, u"jshj"_s, u"0.00"_s));
    put(u"nsrsbh"_s, trimmedOr(row, u"nsrsbh"_s, ImportText::clean(dealerNumber).trimmed()));
    put(u"dz"_s, trimmedOr(row, u"dz"_s, u"-"_s));
    put(u"dh"_s, trimmedOr(row, u"dh"_s, u"0"_s));
    put(u"zgswjgDm"_s, trimmedOr(row, u"zgswjg_dm"_s, u"0"_s));
    put(u"zzssl"_s, rateText(row.value(u"zzssl"_s)));
    put(u"cpxh"_s, trimmedOr(row, u"cpxh"_s, u"-"_s));
    const QVariant dw = row.value(u"dw"_s);
    put(u"dw"_s, isNull(dw) ? u"0"_s : text(dw));
    put(u"xcrs"_s, trimmedOr(row, u"xcrs"_s, u"0"_s));
    put(u"cmbCarType"_s, vehicleTypeText(row.value(u"cllx"_s)));
    put(u"fkfs"_s, DeclarationFields::payTypeCash());
    return v;
}

ImportedInvoice InvoicePayload::invoice(const QVariantHash& row, const QString& dealerNumber)
{
    const QStringList v = values(row, dealerNumber);
    const QVariant vin = row.value(u"cjhm"_s);
    ImportedInvoice invoice{v.join(u'\n'), isNull(vin) ? QString() : text(vin).trimmed(),
                            text(row.value(u"jdhm"_s)).trimmed(), QString()};
    for (qsizetype i = 0; i < v.size(); ++i) {
        // Bounded first: a value of megabytes is refused before it is searched for.
        if (ImportText::isTooLong(v.at(i))) {
            invoice.badField = DeclarationFields::fieldAt(int(i) + 1)->name;
            invoice.tooLong = true;
            break;
        }
        if (!ImportText::isValid(v.at(i))) {
            invoice.badField = DeclarationFields::fieldAt(int(i) + 1)->name;
            break;
        }
    }
    return invoice;
}
