#pragma once

#include "print/Pdf417Symbol.h"

#include <QImage>
#include <QString>

// The PDF417 barcode control of the main window. It keeps its settings as
// properties that last until changed, turns Data into GBK bytes and encodes
// them again for every picture. Only the members the program uses exist.
class BarcodeControl
{
public:
    // The control's area on the main window, in twips.
    static constexpr int kAreaWidthTwips = 5355;
    static constexpr int kAreaHeightTwips = 2880;

    // Data columns per row; values outside 1 to 30 become 3.
    int Columns() const { return m_columns; }
    void setColumns(int columns);
    // Module width in centimetres.
    float NarrowBarWidth() const { return m_narrowBarWidth; }
    void setNarrowBarWidth(float centimetres) { m_narrowBarWidth = centimetres; }
    // Least number of rows.
    int Rows() const { return m_rows; }
    void setRows(int rows) { m_rows = rows; }
    // The least level: a symbol gets the level recommended for its amount
    // of data when that is higher (see Pdf417Encoder).
    int ErrorCorrectionLevel() const { return m_errorCorrectionLevel; }
    void setErrorCorrectionLevel(int level) { m_errorCorrectionLevel = level; }
    // Row height as a multiple of the module width.
    float XtoYRatio() const { return m_xToYRatio; }
    void setXtoYRatio(float ratio) { m_xToYRatio = ratio; }
    QString Data() const { return m_data; }
    void setData(const QString& text) { m_data = text; }

    // The symbol of Data, encoded now. When the rows would exceed 90 the
    // columns are raised, and the raised count stays for later symbols.
    // Null when Data does not fit; errorString() says why.
    Pdf417Symbol symbol();
    // The symbol the last symbol() or GetImage() made, without encoding again.
    const Pdf417Symbol& lastSymbol() const { return m_lastSymbol; }
    // The picture of symbol() at screenDpi(): the control's area
    // (357 x 192 pixels at 96 dpi) in white, the symbol centred in it with
    // whole-pixel modules. A symbol too large for the area gets a picture
    // just large enough to show it whole, with a quiet zone. Null when
    // symbol() is.
    QImage GetImage();

    int screenDpi() const { return m_screenDpi; }
    void setScreenDpi(int dpi) { m_screenDpi = dpi; }
    QString errorString() const { return m_errorString; }
    // Characters of the last encoded Data that GBK cannot hold (each
    // became '?').
    QString unencodableCharacters() const { return m_unencodable; }

    // What the program sets as Data for a declaration: the payload framed
    // by a backspace and a carriage return.
    static QString barcodeText(const QString& payload);

private:
    int m_columns = 10;
    float m_narrowBarWidth = 0.04f;
    int m_rows = 10;
    int m_errorCorrectionLevel = 2;
    float m_xToYRatio = 3.0f;
    QString m_data;
    int m_screenDpi = 96;
    QString m_errorString;
    QString m_unencodable;
    Pdf417Symbol m_lastSymbol;
};
