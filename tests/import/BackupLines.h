#pragma once

#include "platform/GbkCodec.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>

// Lines of the invoice software's backup file, built value by value.
namespace BackupLines {

// A line of 31 values as the invoice software writes one invoice: value n is
// "v<n>" unless set.
inline QStringList invoiceValues(const QString& vin, const QString& sellerNumber)
{
    QStringList v;
    for (int n = 1; n <= 31; ++n)
        v.append(QStringLiteral("v%1").arg(n));
    v[0] = QStringLiteral("2007-04-30");
    v[4] = QStringLiteral("0.17");
    v[6] = QStringLiteral("150000.00");
    v[14] = QStringLiteral("汽车");
    v[20] = vin;
    v[22] = QStringLiteral("1.5");
    v[27] = QStringLiteral("440101199001011234");
    v[28] = sellerNumber;
    v[29] = QStringLiteral("张三");
    return v;
}

inline QString line(const QStringList& values)
{
    return values.join(QLatin1Char('\t'));
}

// The file's bytes: GBK, each line ended by CR LF.
inline QByteArray fileBytes(const QStringList& lines)
{
    QByteArray out;
    for (const QString& l : lines)
        out += GbkCodec::encode(l) + "\r\n";
    return out;
}

inline bool write(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

} // namespace BackupLines
