/*
 * Reads and writes whole files for tests; an unreadable file and an empty one both read as empty
 * bytes.
 */
#include "support/files.h"

#include <QFile>
#include <gtest/gtest.h>

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // A failed ASSERT returns from this function only; the caller runs on.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << qPrintable(path);
    ASSERT_EQ(file.write(bytes), bytes.size()) << qPrintable(path);
}
