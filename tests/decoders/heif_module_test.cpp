/*
 * Constructs a HeifModule from several paths and checks that a decoder and an error message
 * exclude each other: the installed module gives a decoder that can decode a real file, and each
 * other path gives none and says why.
 */
#include "decoders/heif_module.h"
#include "support/files.h"

#include <QTemporaryDir>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <libheif/heif.h>

namespace {

// The file of the shared object that holds symbol.
QString sharedObjectOf(const void *symbol)
{
    Dl_info info{};
    // An address dladdr cannot place gives an empty path, which would make that case the same as
    // "no path".
    return dladdr(symbol, &info) && info.dli_fname ? QString::fromLocal8Bit(info.dli_fname) : QString();
}

TEST(HeifModule, OpensOnlyAModuleOfThisBuild)
{
    QTemporaryDir folder;
    writeFile(folder.filePath("garbage.so"), "not a shared object");
    struct Case {
        const char *what;
        QString path;
        bool opens;
    };
    const Case cases[] = {
        {"the build's own", HeifModule::installedPath(), true},
        {"no file there", folder.filePath("missing.so"), false},
        {"not a shared object", folder.filePath("garbage.so"), false},
        {"a shared object without the entry", sharedObjectOf(reinterpret_cast<const void *>(&heif_get_version)), false},
        {"no path", QString(), false},
    };
    const QByteArray heic = readFile(TESSALY_TEST_DATA "/corpus/quadrants.heic");
    for (const Case &c : cases) {
        const HeifModule module(c.path);
        // Fatal, so a module that fails to open ends the test here with its own error, before
        // decoder() is dereferenced below.
        ASSERT_EQ(module.decoder() != nullptr, c.opens) << c.what << ": " << qPrintable(module.error());
        EXPECT_EQ(module.error().isEmpty(), c.opens) << c.what;
        if (c.opens) {
            EXPECT_EQ(module.decoder()->decode(heic, {qint64(64) << 20}).outcome, DecodedPicture::Outcome::Decoded);
        }
    }
}

}  // namespace
