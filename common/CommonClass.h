#pragma once

#include "common/FieldNameList.h"

#include <QString>

#include <memory>
#include <optional>

class TopLevelWindows;

// The declaration's two text forms, the taxML document and the barcode
// payload (29 values joined by line feeds), and the search for a running window.
//
// No operation throws or crashes on any input: bad input gives the empty text,
// no value (std::nullopt) or false. No value and the empty text are different
// results. Integer arguments are 16-bit, the width every caller passes.
class CommonClass
{
public:
    CommonClass();
    // For tests of callers: the window search asks these windows instead of the desktop's.
    explicit CommonClass(std::shared_ptr<TopLevelWindows> windows);

    // The 29 names, addressed 1..29. A copy: changing it changes nothing here.
    FieldNameList FieldNames() const;

    QString AppTitle() const;
    void setAppTitle(const QString& title);

    // The value of the first element named FieldName, or no value when the
    // document is blank, the element is missing, or its value is empty.
    // StartIndex outside 1..length of the document gives the empty text.
    std::optional<QString> GetXMLFieldValue(const QString& FieldName, const QString& XmlDoc,
                                            qint16 StartIndex = 1) const;

    // As GetXMLFieldValue, but zclxdm, hydm, cmbCarType, scqymc, zypz and fkfs
    // give the empty text for any non-blank document.
    std::optional<QString> ExportInXMLFieldValue(const QString& FieldName, const QString& XmlDoc,
                                                 qint16 StartIndex = 1) const;

    // Document to payload; a missing or empty element gives an empty value.
    QString XMLEncodeTo2DBarCode(const QString& XmlDoc) const;

    // ghdw (position 4) of a payload; the empty text when there are fewer than 4 values.
    QString FindVehicleOwner(const QString& EncodeStr) const;

    // Payload to document; the empty text unless EncodeStr holds exactly 29 values.
    // IfParameter 0 gives the export form, any other value the full form.
    QString Decode2DBarCodeToXMLDoc(const QString& EncodeStr, qint16 IfParameter) const;

    // The value at 1-based Index; the empty text outside 1..number of values.
    QString GetValueByEncode(qint16 Index, const QString& Encode) const;

    // True when every field but the six export blanks has a non-empty element.
    bool CheckXMLDocValidity(const QString& XmlDoc) const;

    // Framing test of a scanned text: 23 line feeds, a backspace first and a
    // carriage return second to last.
    bool Check2DEncodeValidity(const QString& Encode) const;

    // Brings the first top-level window whose caption contains FormCaption to
    // the front; false when there is none.
    bool FindRunForm(const QString& FormCaption) const;

    // The fixed frame of every document.
    static QString xmlHeader();
    static QString xmlFooter();

private:
    FieldNameList m_fieldNames;
    QString m_appTitle;
    std::shared_ptr<TopLevelWindows> m_windows;
};
