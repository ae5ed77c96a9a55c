#pragma once

#include <QString>

class Registry;

// The user and password of the invoice software's data source. They are
// settings beside "dataSource"; an absent or empty value means the invoice
// software's own default. Neither is ever logged or shown.
struct InvoiceLogin
{
    QString user = defaultUser();
    QString password = defaultPassword();

    static InvoiceLogin fromRegistry(const Registry& registry);

    static QString userValue() { return QStringLiteral("dataSourceUser"); }
    static QString passwordValue() { return QStringLiteral("dataSourcePassword"); }
    static QString defaultUser() { return QStringLiteral("dba"); }
    static QString defaultPassword() { return QStringLiteral("kwz"); }
};
