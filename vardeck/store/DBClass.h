#pragma once

#include "RecordStore.h"

// The declarations' store, over BizData.dbf. InsertRec and InsertRecRID take
// D with one empty spare column after the pairs.
class DBClass : public RecordStore
{
public:
    explicit DBClass(const QString& bizDataFile);

    // sValue is an SQL literal, as the callers write it: a record number, 'text'.
    QString DeleteRec(const QString& sTable, const QString& sField, const QString& sValue);

    // Whether any stored payload, of any dealer, contains text (ASCII letters
    // without regard to case, as LIKE '%text%' would find it). ok is false
    // when the question could not be asked; GetErrInfo tells why.
    bool PayloadContains(const QString& text, bool* ok = nullptr);
    // Its statement for texts of three characters or more: the phrase
    // (payloadSearchPhrase) and the text bound to the two placeholders.
    static QString payloadSearchStatement();
    static QString payloadSearchPhrase(const QString& text);
};
