#include "platform/widgets/AppIdentity.h"

#include <QApplication>
#include <QFile>

using namespace Qt::Literals::StringLiterals;

// The resources of a static library are linked only when named.
static void initIcons()
{
    static const bool registered = [] {
        Q_INIT_RESOURCE(AppIcons);
        return true;
    }();
    Q_UNUSED(registered);
}

QIcon AppIdentity::icon(const QString& name)
{
    initIcons();
    const QString path = u":/app-icons/"_s + name + u".svg"_s;
    if (!QFile::exists(path))
        return QIcon();
    return QIcon(path);
}

void AppIdentity::apply(const QString& name)
{
    QGuiApplication::setDesktopFileName(name);
    QApplication::setWindowIcon(icon(name));
}
