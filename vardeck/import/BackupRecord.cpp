#include "import/BackupRecord.h"

#include "common/DeclarationFields.h"

using namespace Qt::Literals::StringLiterals;

QString BackupRecord::value(const QString& field) const
{
    return places.value(DeclarationFields::position(field) - 1);
}

void BackupRecord::setValue(const QString& field, const QString& value)
{
    places[DeclarationFields::position(field) - 1] = value;
}

QString BackupRecord::vin() const
{
    return value(u"cjhm"_s).trimmed();
}

QString BackupRecord::sellerNumber() const
{
    return value(u"nsrsbh"_s).trimmed();
}

QString BackupRecord::payload() const
{
    QString out;
    for (qsizetype i = 0; i + 1 < places.size(); ++i) {
        out += places.at(i);
        out += u'\n';
    }
    return out;
}
