#pragma once

#include "RecordStore.h"

// The declarations' store, over BizData.dbf. InsertRec and InsertRecRID take
// fields with one empty spare column after the pairs.
class DBClass : public RecordStore
{
public:
    explicit DBClass(const QString& bizDataFile);

    // whereValue is an SQL literal, as the callers write it: a record number, 'text'.
    QString DeleteRec(const QString& table, const QString& whereColumn, const QString& whereValue);

    // Whether any stored payload, of any dealer, contains text (ASCII letters
    // without regard to case, as LIKE '%text%' would find it). ok is false
    // when the question could not be asked; GetErrInfo tells why.
    bool PayloadContains(const QString& text, bool* ok = nullptr);
    // Whether a declaration holds exactly this payload (compared as stored,
    // letter case and all). ok as in PayloadContains.
    bool PayloadStored(const QString& payload, bool* ok = nullptr);
    // The text upper-cased when it is 17 ASCII letters and digits, the shape
    // the window table answers; a null text for any other shape.
    static QString vinWindowKey(const QString& text);
    // The distinct windows of the payload's runs of 17 or more ASCII letters
    // and digits, upper-cased, as the window table holds them.
    static QStringList vinWindows(const QString& payload);
    // Its statement for texts of three characters or more: the index query
    // (payloadSearchQuery) and the pattern (likePattern) bound to it.
    static QString payloadSearchStatement();
    static QString payloadSearchQuery(const QString& text);
    // '%text%' with \, % and _ escaped by a backslash.
    static QString likePattern(const QString& text);
};
