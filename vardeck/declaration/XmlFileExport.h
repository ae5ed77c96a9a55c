#pragma once

#include <QString>

class CommonClass;
class FileChooser;
class FormBinding;
class InputCheck;
class UserPrompt;

// Writes the declaration on the window to an exchange file ("接口文件") for the
// tax administration's software: the export form of the declaration document,
// in GBK, lines ended by CR LF. Stores nothing.
class XmlFileExport
{
public:
    XmlFileExport(InputCheck& check, const FormBinding& binding, UserPrompt& prompt);

    // None: every export ends as if the dialog was cancelled.
    void setFileChooser(FileChooser* chooser) { m_fileChooser = chooser; }

    // True when the file was written.
    bool ExportXMLFile();

    // The name the save dialog proposes: the last one chosen in this run.
    QString proposedFileName() const { return m_fileName; }

    // The document as the file holds it: &, < and > in the values written as
    // entities, so that an XML reader takes the file; the document in memory
    // (and the payload) keep them as typed.
    static QString exchangeDocument(const CommonClass& common, const QString& payload);
    // The payload an exchange file holds, read back: its GBK bytes decoded,
    // each value taken from its element and its entities (&amp;, &lt;,
    // &gt;, &quot;, &apos;) made the characters again, so a value survives
    // an export and this reading unchanged. The fields the exchange file
    // leaves empty come back empty.
    static QString exchangePayload(const CommonClass& common, const QByteArray& fileBytes);
    // A value of an exchange file with its entities made characters again,
    // in one pass: "&amp;lt;" gives "&lt;".
    static QString unescaped(const QString& value);

    // The bytes to path through a temporary file, so a failed write leaves
    // any earlier file as it was. The error text when it fails.
    static QString writeFile(const QString& path, const QByteArray& bytes);

private:
    InputCheck& m_check;
    const FormBinding& m_binding;
    UserPrompt& m_prompt;
    FileChooser* m_fileChooser = nullptr;
    QString m_fileName;
};
