#include "declaration/DeclarationTextFile.h"

#include "common/DeclarationFields.h"
#include "declaration/DeclarationModel.h"

using namespace Qt::Literals::StringLiterals;

bool DeclarationTextFile::apply(const QString& content, DeclarationModel& model, QString* error)
{
    auto fail = [error](int line, const QString& text) {
        if (error)
            *error = u"第 "_s + QString::number(line) + u" 行："_s + text;
        return false;
    };
    const QStringList lines = content.split(u'\n');
    for (int i = 0; i < lines.size(); ++i) {
        QString line = lines.at(i);
        if (line.endsWith(u'\r'))
            line.chop(1);
        if (line.trimmed().isEmpty() || line.startsWith(u'#'))
            continue;
        const qsizetype eq = line.indexOf(u'=');
        if (eq < 0)
            return fail(i + 1, u"缺少“=”"_s);
        const QString name = line.left(eq);
        const QString value = line.mid(eq + 1);
        const DeclarationFields::Field* f = DeclarationFields::field(name);
        if (!f)
            return fail(i + 1, u"未知的字段名“"_s + name + u"”"_s);
        if (f->isDealer())
            continue;
        if (f->kind == DeclarationFields::Kind::Date) {
            const QDate date = QDate::fromString(value, u"yyyyMMdd"_s);
            if (!date.isValid())
                return fail(i + 1, u"开票日期必须写成 yyyyMMdd"_s);
            model.setInvoiceDate(date);
        } else if (name == u"nsrzjzlmc"_s) {
            bool ok = false;
            const int code = value.toInt(&ok);
            if (!ok || !model.selectCardCode(code))
                return fail(i + 1, u"证件种类代码“"_s + value + u"”不在列表中"_s);
        } else if (f->isList()) {
            if (!model.selectListText(name, value))
                return fail(i + 1, u"“"_s + value + u"”不是“"_s + f->caption + u"”的选项"_s);
        } else {
            model.setText(name, value);
        }
    }
    return true;
}
