#include "support/files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// tessaly-export as a user runs it, with its HEIF module missing, damaged or
// planted beside a link to it: the module is the one beside the program's
// own file, and a program without a sound one refuses HEIF files in words.
TEST(HeifModulePlace, TheProgramReadsHeifOnlyThroughTheModuleBesideItsOwnFile)
{
    const QString program = QStringLiteral(TESSALY_EXPORT_PROGRAM);
    const QString module = QStringLiteral(TESSALY_HEIF_MODULE_BUILT);
    // Where a program's module lies, from the program's folder.
    const QString besideProgram = QFileInfo(program).dir().relativeFilePath(module);
    enum class Program { Copy, Link };
    enum class Module { None, Garbage, Built };
    struct Case {
        const char *what;
        Program program;
        Module module;
        bool reads;
    };
    const Case cases[] = {
        {"a copy with the module", Program::Copy, Module::Built, true},
        {"a copy without one", Program::Copy, Module::None, false},
        {"a copy with a damaged one", Program::Copy, Module::Garbage, false},
        {"a link with one planted beside it", Program::Link, Module::Garbage, true},
    };
    for (const Case &c : cases) {
        QTemporaryDir folder;
        const QString placed = folder.filePath("bin/tessaly-export");
        ASSERT_TRUE(QDir(folder.path()).mkpath("bin"));
        ASSERT_TRUE(c.program == Program::Copy ? QFile::copy(program, placed) : QFile::link(program, placed));
        const QString moduleThere = QDir(folder.filePath("bin")).filePath(besideProgram);
        ASSERT_TRUE(QDir().mkpath(QFileInfo(moduleThere).path()));
        if (c.module == Module::Built) {
            ASSERT_TRUE(QFile::copy(module, moduleThere));
        }
        if (c.module == Module::Garbage)
            writeFile(moduleThere, "not a shared object");
        // Nor is one in the current folder taken.
        writeFile(folder.filePath("tessaly-heif.so"), "not a shared object");

        QProcess run;
        run.setWorkingDirectory(folder.path());
        run.start(placed, {TESSALY_TEST_DATA "/corpus/quadrants.heic", folder.filePath("face.gif")});
        ASSERT_TRUE(run.waitForFinished(60000)) << c.what;
        const QString err = QString::fromUtf8(run.readAllStandardError());
        EXPECT_EQ(run.exitStatus(), QProcess::NormalExit) << c.what;
        EXPECT_EQ(run.exitCode(), c.reads ? 0 : 3) << c.what << ": " << qPrintable(err);
        if (!c.reads) {
            EXPECT_TRUE(err.contains(QStringLiteral("读取这种图片的模块缺失或已损坏，请重新安装本程序")))
                << c.what << ": " << qPrintable(err);
        }
    }
}

}  // namespace
