#pragma once

#include <QIcon>
#include <QString>

// How the desktop knows a program: the launcher entry its windows belong to
// (name.desktop) and the icon of every window, drawn from the same SVG that
// the package installs for the launcher, so taskbar and menu agree.
namespace AppIdentity {

// name: "vardeck" or "selvane". Call once the application exists.
void apply(const QString& name);
// The program's icon; null for an unknown name.
QIcon icon(const QString& name);

} // namespace AppIdentity
