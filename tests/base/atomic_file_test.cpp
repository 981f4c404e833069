#include "base/atomic_file.h"
#include "gif/gif_encoder.h"
#include "support/bound_socket.h"
#include "support/files.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Kind = Failure::Kind;

struct stat statOf(const QString &path)
{
    struct stat info {};
    EXPECT_EQ(::lstat(QFile::encodeName(path).constData(), &info), 0) << qPrintable(path);
    return info;
}

class AtomicFileTest : public testing::Test {
protected:
    QString path(const QString &name) const { return m_dir.filePath(name); }
    QStringList entries() const
    {
        return QDir(m_dir.path())
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    }
    // Writes bytes to path through an AtomicFile, as a save does.
    Failure replace(const QString &target, const QByteArray &bytes)
    {
        AtomicFile file(target);
        if (Failure refused = file.open())
            return refused;
        file.device().write(bytes);
        return file.commit();
    }

    QTemporaryDir m_dir;
};

TEST_F(AtomicFileTest, WhatIsNotARegularFileIsRefusedAndLeftAsItWas)
{
    const QString pipe = path("pipe.gif");
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const QString device = path("null.gif");  // a /dev/null of our own
    const bool madeDevice = ::mknod(QFile::encodeName(device).constData(), S_IFCHR | 0666, makedev(1, 3)) == 0;
    const QString socketPath = path("socket.gif");
    const BoundSocket socketFile(socketPath);
    ASSERT_TRUE(socketFile.bound());
    const QString folder = path("folder.gif");
    ASSERT_TRUE(QDir().mkdir(folder));
    const QString loop = path("loop.gif");
    ASSERT_TRUE(QFile::link(loop, loop));
    const QString linkToPipe = path("to-pipe.gif");
    ASSERT_TRUE(QFile::link(pipe, linkToPipe));
    // As /dev/stdout is when the output goes to a pipe: a link whose text names no file.
    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    const QString openPipe = QStringLiteral("/proc/self/fd/%1").arg(pipeEnds[1]);

    struct Case {
        QString target;
        Kind kind;
    };
    std::vector<Case> cases = {{pipe, Kind::IsPipe},           {socketPath, Kind::IsSocket}, {folder, Kind::IsFolder},
                               {folder + "/", Kind::IsFolder}, {loop, Kind::LinkLoop},       {linkToPipe, Kind::IsPipe},
                               {openPipe, Kind::IsPipe}};
    if (madeDevice)
        cases.push_back({device, Kind::IsDevice});
    const QStringList before = entries();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.target.toStdString());
        const struct stat was = statOf(c.target);
        const Failure refused = replace(c.target, "GIF89a");
        EXPECT_EQ(refused.kind, c.kind);
        EXPECT_EQ(refused.path, c.target);
        const struct stat is = statOf(c.target);
        EXPECT_EQ(is.st_ino, was.st_ino);
        EXPECT_EQ(is.st_mode, was.st_mode);
    }
    EXPECT_EQ(entries(), before) << "nothing left beside them";
    ::close(pipeEnds[0]);
    ::close(pipeEnds[1]);
}

TEST_F(AtomicFileTest, ALinkIsFollowedToTheFileItNames)
{
    ASSERT_TRUE(QDir().mkdir(path("faces")));
    writeFile(path("faces/real.gif"), "old");
    ASSERT_TRUE(QFile::link("faces/real.gif", path("link.gif")));  // relative to the link's folder
    ASSERT_FALSE(replace(path("link.gif"), "new"));
    EXPECT_TRUE(S_ISLNK(statOf(path("link.gif")).st_mode));
    EXPECT_EQ(readFile(path("faces/real.gif")), "new");
    EXPECT_EQ(QDir(path("faces")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{"real.gif"});
}

TEST_F(AtomicFileTest, TheLongestNameTheFileSystemAllowsIsReplaced)
{
    const QString name = QString(251, QLatin1Char('a')) + ".gif";  // 255 bytes
    writeFile(path(name), "old");
    ASSERT_FALSE(replace(path(name), "new"));
    EXPECT_EQ(readFile(path(name)), "new");
    EXPECT_EQ(entries(), QStringList{name});
}

TEST_F(AtomicFileTest, AReplacedFileKeepsItsModeAndItsOwner)
{
    writeFile(path("face.gif"), "old");
    ASSERT_EQ(::chmod(QFile::encodeName(path("face.gif")).constData(), 0640), 0);
    const bool root = ::geteuid() == 0;
    if (root) {
        ASSERT_EQ(::chown(QFile::encodeName(path("face.gif")).constData(), 1234, 5678), 0);
    }
    ASSERT_FALSE(replace(path("face.gif"), "new"));
    const struct stat info = statOf(path("face.gif"));
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    if (root) {
        EXPECT_EQ(info.st_uid, 1234u);
        EXPECT_EQ(info.st_gid, 5678u);
    }
}

// What another user's save of target gives: a child process drops root and
// replaces the file; its exit status is the failure's kind.
Kind kindOfSaveAs(uid_t user, const QString &target)
{
    const pid_t child = ::fork();
    if (child == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setresgid(user, user, user) != 0 || ::setresuid(user, user, user) != 0)
            ::_exit(255);
        AtomicFile file(target);
        Failure failure = file.open();
        if (!failure) {
            file.device().write("new");
            failure = file.commit();
        }
        ::_exit(int(failure.kind));
    }
    int status = 0;
    EXPECT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 255) << "could not become user " << user;
    return Kind(WEXITSTATUS(status));
}

// Root may replace anything; another user only what they may write, even in
// a folder where they may make and remove names.
TEST_F(AtomicFileTest, AnotherUserReplacesOnlyAFileTheyMayWrite)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can act as another user";
    constexpr uid_t Nobody = 65534;
    ASSERT_EQ(::chmod(QFile::encodeName(m_dir.path()).constData(), 0777), 0);
    struct Case {
        const char *name;
        uid_t owner;
        mode_t mode;
        Kind kind;
    };
    const Case cases[] = {
        {"own.gif", Nobody, 0644, Kind::None},
        {"shared.gif", 0, 0666, Kind::None},
        {"roots.gif", 0, 0644, Kind::NoPermission},
        {"read-only.gif", Nobody, 0444, Kind::NoPermission},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray file = QFile::encodeName(path(c.name));
        writeFile(path(c.name), "old");
        ASSERT_EQ(::chown(file.constData(), c.owner, c.owner), 0);
        ASSERT_EQ(::chmod(file.constData(), c.mode), 0);
        EXPECT_EQ(kindOfSaveAs(Nobody, path(c.name)), c.kind);
        EXPECT_EQ(readFile(path(c.name)), QByteArray(c.kind == Kind::None ? "new" : "old"));
        if (c.kind != Kind::None) {
            EXPECT_EQ(statOf(path(c.name)).st_uid, c.owner);
        }
    }
    EXPECT_EQ(entries(), QStringList({"own.gif", "read-only.gif", "roots.gif", "shared.gif"}));
}

TEST_F(AtomicFileTest, NothingIsNamedUntilTheCommitAndNothingStaysWithoutIt)
{
    writeFile(path("face.gif"), "old");
    {
        AtomicFile file(path("face.gif"));
        ASSERT_FALSE(file.open());
        file.device().write("half a face");
        EXPECT_EQ(entries(), QStringList{"face.gif"});
    }
    EXPECT_EQ(entries(), QStringList{"face.gif"});
    EXPECT_EQ(readFile(path("face.gif")), "old");

    // The same while the encoder runs: nothing beside the old face.
    GIF gif;
    QStringList seen;
    QObject::connect(&gif, &GIF::Progress, [&](qint16) { seen += entries(); });
    QImage picture(8, 20, QImage::Format_RGB32);
    picture.fill(Qt::red);
    ASSERT_TRUE(gif.SaveGIF(picture, path("face.gif")).isWritten());
    EXPECT_EQ(seen, QStringList({"face.gif", "face.gif"}));
}

TEST_F(AtomicFileTest, ANewFileInAMissingFolderOrUnderAFileIsRefused)
{
    writeFile(path("plain"), "a file");
    const std::pair<QString, Kind> cases[] = {
        {path("missing/face.gif"), Kind::FolderMissing},
        {path("plain/face.gif"), Kind::NotAFolder},
        {path("plain/deeper/face.gif"), Kind::NotAFolder},
        {path(QString(256, QLatin1Char('n'))), Kind::NameTooLong},
    };
    for (const auto &[target, kind] : cases) {
        EXPECT_EQ(replace(target, "new").kind, kind) << qPrintable(target);
    }
    EXPECT_EQ(entries(), QStringList{"plain"});
    EXPECT_EQ(readFile(path("plain")), "a file");
}

}  // namespace
