#include "import/InvoiceLogin.h"

#include "settings/Registry.h"

InvoiceLogin InvoiceLogin::fromRegistry(const Registry& registry)
{
    InvoiceLogin login;
    const QString user =
        registry.GetRegString(Registry::Hive::LocalMachine, Registry::settingsKey(), userValue());
    const QString password =
        registry.GetRegString(Registry::Hive::LocalMachine, Registry::settingsKey(), passwordValue());
    if (!user.isEmpty())
        login.user = user;
    if (!password.isEmpty())
        login.password = password;
    return login;
}
