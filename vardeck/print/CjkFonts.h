#pragma once

#include <QString>
#include <QStringList>

// The printed forms name the Windows faces 宋体 (SimSun) and 黑体 (SimHei).
// Here they are served by the Song and Hei faces of Noto CJK, mapped by font
// substitution so that every QFont asking for the Windows names gets them,
// whatever the locale's own fallback would have picked.
class CjkFonts
{
public:
    static QString songFamily() { return QStringLiteral("宋体"); }
    static QString heiFamily() { return QStringLiteral("黑体"); }
    static QString songFace() { return QStringLiteral("Noto Serif CJK SC"); }
    static QString heiFace() { return QStringLiteral("Noto Sans CJK SC"); }

    // Maps 宋体/SimSun and 黑体/SimHei to the installed faces. Needs a
    // QGuiApplication. False when a face is not installed (see missingFaces);
    // the forms then print in whatever face the system substitutes.
    static bool install();
    // The faces install() needs that the font database does not know.
    static QStringList missingFaces();
};
