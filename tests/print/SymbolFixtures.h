#pragma once

#include "TestConfig.h"

#include <QByteArray>
#include <QFile>
#include <QString>

// A committed barcode text under tests/data/print/ (GBK bytes).
inline QByteArray fixture(const QString& name)
{
    QFile file(QStringLiteral(VARDECK_TEST_DATA_DIR "/print/") + name);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture");
    return file.readAll();
}

// Bytes of the given length that go through all byte values.
inline QByteArray allByteValues(int length)
{
    QByteArray bytes;
    for (int i = 0; i < length; ++i)
        bytes.append(char((i * 37 + 11) & 0xFF));
    return bytes;
}
