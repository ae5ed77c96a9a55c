#include "platform/ReportingDesktopShell.h"

#include <QDir>
#include <QFileInfo>

using namespace Qt::Literals::StringLiterals;

QString ReportingDesktopShell::fileNotOpenedText(const QString& path)
{
    const QString shown =
        path.isEmpty() ? path : QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return u"找不到文件：\n"_s + shown;
    return u"无法打开文件：\n"_s + shown + u"\n请确认已安装 xdg-utils 和浏览器，或手工打开此文件。"_s;
}

QString ReportingDesktopShell::addressNotOpenedText(const QString& address)
{
    return u"无法打开网址：\n"_s + address.trimmed() +
           u"\n请确认已安装 xdg-utils 和浏览器，或在浏览器中手工打开。"_s;
}

bool ReportingDesktopShell::openFile(const QString& path)
{
    if (m_shell.openFile(path))
        return true;
    m_prompt.warning(fileNotOpenedText(path));
    return false;
}

bool ReportingDesktopShell::openWebAddress(const QString& address)
{
    if (m_shell.openWebAddress(address))
        return true;
    m_prompt.warning(addressNotOpenedText(address));
    return false;
}
