#include "print/CjkFonts.h"

#include <QFont>
#include <QFontDatabase>

using namespace Qt::Literals::StringLiterals;

QStringList CjkFonts::missingFaces()
{
    const QStringList installed = QFontDatabase::families();
    QStringList missing;
    for (const QString& face : {songFace(), heiFace()}) {
        if (!installed.contains(face, Qt::CaseInsensitive))
            missing.append(face);
    }
    return missing;
}

bool CjkFonts::install()
{
    const QStringList missing = missingFaces();
    // The Windows names come in Chinese and in English; both must land on the
    // same face, or a report would mix two Song faces.
    if (!missing.contains(songFace())) {
        QFont::insertSubstitutions(songFamily(), {songFace()});
        QFont::insertSubstitutions(u"SimSun"_s, {songFace()});
    }
    if (!missing.contains(heiFace())) {
        QFont::insertSubstitutions(heiFamily(), {heiFace()});
        QFont::insertSubstitutions(u"SimHei"_s, {heiFace()});
    }
    return missing.isEmpty();
}
