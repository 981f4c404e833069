// Saves that the disk or the path refuse: each leaves the old file as it was
// and no partial file, and tells the user that the picture was not made,
// naming the path and the reason. And the paths that must simply work.
#include "app/picture_dialogs.h"
#include "app/save_command.h"
#include "cli/export_job.h"
#include "front/failure_reason.h"
#include "place/picture_document.h"
#include "support/files.h"
#include "support/scripted_dialogs.h"
#include "support/tmpfs.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTextStream>
#include <QWidget>
#include <cerrno>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString Failed = QStringLiteral("图片未能生成：");

// Scripted answers, and something done to the disk right after the save
// dialog has closed.
class DialogsWithAftermath : public ScriptedDialogs {
public:
    std::optional<QString> chooseFile(QWidget *owner, const FileDialogRequest &request) override
    {
        std::optional<QString> answer = ScriptedDialogs::chooseFile(owner, request);
        if (afterChoice)
            afterChoice();
        return answer;
    }

    std::function<void()> afterChoice;
};

// Every name in the folder, hidden ones too.
QStringList entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// Random pixels: the file is near its largest, about 50 KB.
QImage noise()
{
    QImage image(500, 450, QImage::Format_RGB32);
    QRandomGenerator random(6);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, random.generate() | 0xff000000u);
    return image;
}

// A face of about 40 KB (three levels of noise) or of 7.5 KB, the least a
// face takes (one colour: every row starts a fresh code table).
QImage facePicture(bool large)
{
    QImage image(300, 300, QImage::Format_RGB32);
    QRandomGenerator random(11);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y,
                           large ? qRgb(127 * random.bounded(3), 127 * random.bounded(3), 127 * random.bounded(3))
                                 : qRgb(200, 100, 50));
    return image;
}

int exportTo(const QString &input, const QString &output, QString &err)
{
    QString out;
    QTextStream outStream(&out), errStream(&err);
    return ExportJob::execute({input, output}, outStream, errStream);
}

class SaveFaults : public testing::Test {
protected:
    SaveFaults() { document.open(noise()); }

    // Saves the picture, which covers the circle, to the path.
    void saveTo(const QString &path)
    {
        dialogs.choose(path);
        command.run(&owner, document);
    }

    // The one notice of the save says it failed, naming the path and why.
    void expectFailureNotice(const QString &path, Failure::Kind kind) const
    {
        ASSERT_EQ(dialogs.notices().size(), 1u);
        const ScriptedDialogs::Call notice = dialogs.notices()[0];
        EXPECT_EQ(notice.title, QStringLiteral("保存失败"));
        EXPECT_TRUE(notice.failure);
        const QStringList lines = notice.text.split(QLatin1Char('\n'));
        ASSERT_EQ(lines.size(), 2) << qPrintable(notice.text);
        EXPECT_EQ(lines[0], Failed + path);
        EXPECT_EQ(lines[1], FailureReason::text({kind, path, 0}) + QStringLiteral("。"));
    }

    void expectWritten(const QString &path) const
    {
        ASSERT_EQ(dialogs.notices().size(), 1u);
        EXPECT_EQ(dialogs.notices()[0].title, QStringLiteral("已完成")) << qPrintable(dialogs.notices()[0].text);
        EXPECT_EQ(QImage(path).size(), QSize(216, 216)) << qPrintable(path);
    }

    PictureDocument document;
    const QByteArray oldFace = QByteArrayLiteral("GIF89a: the face saved yesterday");
    QTemporaryDir dir;
    QWidget owner;
    DialogsWithAftermath dialogs;
    PictureDialogs pictureDialogs{dialogs, &owner};
    SaveCommand command{pictureDialogs, dialogs};
};

TEST_F(SaveFaults, FullDiskKeepsTheOldFile)
{
    const QString folder = dir.filePath("small");
    const Tmpfs disk(folder, "size=64k");
    SKIP_UNLESS_MOUNTED(disk);
    const QString face = folder + "/face.gif";
    writeFile(face, oldFace);
    ASSERT_TRUE(disk.leaveFree(0));

    saveTo(face);
    expectFailureNotice(face, Failure::Kind::DiskFull);
    EXPECT_EQ(readFile(face), oldFace);
    EXPECT_EQ(entries(folder), QStringList({"face.gif", "filler"}));
}

// The face written wants more room than is left, by a page or by a byte:
// tessaly-export exits 4 and the window says the picture was not made, the
// old face stays byte for byte and nothing is left beside it.
TEST_F(SaveFaults, FacesLargeAndSmallOnADiskTooFullForThem)
{
    for (bool large : {false, true}) {
        const QString input = dir.filePath(large ? "large.png" : "small.png");
        const QImage picture = facePicture(large);
        ASSERT_TRUE(picture.save(input));
        QString err;
        ASSERT_EQ(exportTo(input, dir.filePath("roomy.gif"), err), 0) << qPrintable(err);
        const qint64 size = QFileInfo(dir.filePath("roomy.gif")).size();
        ASSERT_NEAR(size, large ? 40000 : 7500, 2000) << "the fixture's face is not the size meant";
        const QByteArray old = readFile(dir.filePath("roomy.gif")).left(size / 2) + "the face before";

        for (qint64 left : {qint64(0), size - 4096, size - 1}) {
            for (bool window : {false, true}) {
                SCOPED_TRACE(
                    QStringLiteral("face %1 bytes, %2 left, %3").arg(size).arg(left).arg(window).toStdString());
                const QString folder = dir.filePath("full");
                const Tmpfs disk(folder, "size=256k");
                SKIP_UNLESS_MOUNTED(disk);
                const QString face = folder + "/face.gif";
                writeFile(face, old);
                ASSERT_TRUE(disk.leaveFree(left));
                if (window) {
                    dialogs.calls.clear();
                    PictureDocument opened;
                    opened.open(picture);  // centred at factor 1, as tessaly-export places it
                    dialogs.choose(face);
                    command.run(&owner, opened);
                    expectFailureNotice(face, Failure::Kind::DiskFull);
                } else {
                    err.clear();
                    EXPECT_EQ(exportTo(input, face, err), ExportJob::NotWritten);
                    EXPECT_EQ(err, QStringLiteral("tessaly-export: 图片未能生成：%1 磁盘已满。\n").arg(face));
                }
                EXPECT_EQ(readFile(face), old);
                EXPECT_EQ(entries(folder), QStringList({"face.gif", "filler"}));
            }
        }
    }
}

TEST_F(SaveFaults, ReadOnlyFolderKeepsTheOldFile)
{
    const QString folder = dir.filePath("readonly");
    const Tmpfs disk(folder, "size=1m");
    SKIP_UNLESS_MOUNTED(disk);
    const QString face = folder + "/face.gif";
    writeFile(face, oldFace);
    ASSERT_TRUE(disk.makeReadOnly()) << std::strerror(errno);

    saveTo(face);
    expectFailureNotice(face, Failure::Kind::ReadOnlyDisk);
    EXPECT_EQ(readFile(face), oldFace);
    EXPECT_EQ(entries(folder), QStringList({"face.gif"}));
}

TEST_F(SaveFaults, FolderDeletedAfterTheDialogClosed)
{
    const QString folder = dir.filePath("gone");
    ASSERT_TRUE(QDir().mkpath(folder));
    dialogs.afterChoice = [folder] { QDir(folder).removeRecursively(); };

    saveTo(folder + "/face.gif");
    expectFailureNotice(folder + "/face.gif", Failure::Kind::FolderMissing);
    EXPECT_FALSE(QFileInfo::exists(folder));
    EXPECT_TRUE(entries(dir.path()).isEmpty());
}

// Another user's link in the shared temporary folder, to a file of root's:
// root's save neither writes through it nor makes a file where it points.
TEST_F(SaveFaults, ALinkPlantedInASharedFolderIsNotFollowed)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can make a link another user owns";
    const QString shared = dir.filePath("shared");
    ASSERT_TRUE(QDir().mkdir(shared));
    ASSERT_EQ(::chmod(QFile::encodeName(shared).constData(), 01777), 0);
    const QString victim = dir.filePath("victim");
    writeFile(victim, oldFace);
    const QString input = dir.filePath("noise.png");
    ASSERT_TRUE(noise().save(input));
    for (const QString &pointsAt : {victim, dir.filePath("new-file")}) {
        const QString face = shared + "/face.gif";
        QFile::remove(face);
        ASSERT_TRUE(QFile::link(pointsAt, face));
        ASSERT_EQ(::lchown(QFile::encodeName(face).constData(), 65534, 65534), 0);
        QString err;
        EXPECT_EQ(exportTo(input, face, err), ExportJob::NotWritten);
        EXPECT_EQ(err, QStringLiteral("tessaly-export: 图片未能生成：%1 %2。\n")
                           .arg(face, FailureReason::text({Failure::Kind::ForeignLink, face, 0})));
        EXPECT_EQ(readFile(victim), oldFace);
        EXPECT_EQ(entries(dir.path()), QStringList({"noise.png", "shared", "victim"}));
        EXPECT_EQ(entries(shared), QStringList({"face.gif"}));
    }
}

TEST_F(SaveFaults, PathThatIsAFolder)
{
    const QString folder = dir.filePath("face.gif");
    ASSERT_TRUE(QDir().mkpath(folder));
    writeFile(folder + "/inside", oldFace);

    saveTo(folder);
    expectFailureNotice(folder, Failure::Kind::IsFolder);
    EXPECT_TRUE(QFileInfo(folder).isDir());
    EXPECT_EQ(entries(folder), QStringList({"inside"}));
    EXPECT_EQ(entries(dir.path()), QStringList({"face.gif"}));
}

TEST_F(SaveFaults, NamesThatCannotBeWrittenAsGiven)
{
    const std::pair<QString, Failure::Kind> cases[] = {
        // 256 and 262 bytes: one over the limit, and in three-byte characters.
        {QString(252, QLatin1Char('a')) + ".gif", Failure::Kind::NameTooLong},
        {QString(86, QChar(0x949F)) + ".gif", Failure::Kind::NameTooLong},
        // Bytes that are not UTF-8, as Qt reads them from the system.
        {QString::fromLocal8Bit("caf\xe9-\xff.gif"), Failure::Kind::NameNotUtf8},
    };
    for (const auto &[name, kind] : cases) {
        dialogs.calls.clear();
        const QString path = dir.filePath(name);
        saveTo(path);
        expectFailureNotice(path, kind);
        EXPECT_TRUE(entries(dir.path()).isEmpty()) << name.toUtf8().size() << " bytes";
    }
}

TEST_F(SaveFaults, LongChineseAndSpacedPathsSimplyWork)
{
    // Over 1000 characters in components of 50.
    QString deep = dir.path();
    while (deep.size() < 1000)
        deep += QLatin1Char('/') + QString(49, QLatin1Char('d')) + QString::number(deep.size() % 10);
    ASSERT_TRUE(QDir().mkpath(deep));

    const QStringList paths = {deep + "/face.gif", dir.filePath("钟面 背景.gif"), dir.filePath("my clock face.gif")};
    for (const QString &path : paths) {
        dialogs.calls.clear();
        saveTo(path);
        expectWritten(path);
    }
}

}  // namespace
