#include "base/atomic_file.h"
#include "gif/gif_encoder.h"
#include "support/bound_socket.h"
#include "support/files.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <array>
#include <cerrno>
#include <cstring>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

using Kind = Failure::Kind;

constexpr uid_t Nobody = 65534;  // a user other than root, for the cases only root can make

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
    Failure replace(const QString &target, const QByteArray &bytes,
                    AtomicFile::UnnamedFiles unnamed = AtomicFile::UnnamedFiles::AsTheFileSystemHas)
    {
        AtomicFile file(target, unnamed);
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
    // 255 bytes, in one-byte and in three-byte characters: the temporary's
    // name, which holds the target's, must fit too.
    for (const QString &name : {QString(251, QLatin1Char('a')) + ".gif", QString(83, QChar(0x949F)) + "ab.gif"}) {
        for (const auto unnamed : {AtomicFile::UnnamedFiles::AsTheFileSystemHas, AtomicFile::UnnamedFiles::Refused}) {
            writeFile(path(name), "old");
            ASSERT_FALSE(replace(path(name), "new", unnamed));
            EXPECT_EQ(readFile(path(name)), "new");
            EXPECT_EQ(entries(), QStringList{name});
        }
        QFile::remove(path(name));
    }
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

void chownLink(const QString &path, uid_t owner)
{
    ASSERT_EQ(::lchown(QFile::encodeName(path).constData(), owner, owner), 0) << qPrintable(path);
}

// In a world-writable folder with the sticky bit, as the system's temporary
// folder, another user may leave a link or a file where root will save.
TEST_F(AtomicFileTest, WhatAnotherUserLeftInAStickySharedFolderIsNotUsed)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can make files another user owns";
    const QString shared = path("shared");
    ASSERT_TRUE(QDir().mkdir(shared));
    ASSERT_EQ(::chmod(QFile::encodeName(shared).constData(), 01777), 0);
    ASSERT_TRUE(QDir().mkdir(path("elsewhere")));
    const QString victim = path("victim.gif");
    writeFile(victim, "root's own");
    ASSERT_EQ(::chmod(QFile::encodeName(victim).constData(), 0600), 0);

    ASSERT_TRUE(QFile::link(victim, shared + "/planted.gif"));
    ASSERT_TRUE(QFile::link(path("elsewhere/made.gif"), shared + "/dangling.gif"));
    ASSERT_TRUE(QFile::link(path("elsewhere"), shared + "/through"));
    ASSERT_TRUE(QFile::link(shared + "/planted.gif", shared + "/chain.gif"));  // root's, to the planted one
    writeFile(shared + "/file.gif", "nobody's");
    ASSERT_EQ(::chmod(QFile::encodeName(shared + "/file.gif").constData(), 0666), 0);
    ASSERT_EQ(::mkfifo(QFile::encodeName(shared + "/fifo.gif").constData(), 0666), 0);
    for (const char *name : {"planted.gif", "dangling.gif", "through", "file.gif", "fifo.gif"})
        chownLink(shared + "/" + name, Nobody);

    const std::pair<const char *, Kind> cases[] = {
        {"planted.gif", Kind::ForeignLink},      {"dangling.gif", Kind::ForeignLink},
        {"through/face.gif", Kind::ForeignLink}, {"chain.gif", Kind::ForeignLink},
        {"file.gif", Kind::ForeignFile},         {"fifo.gif", Kind::ForeignFile},
    };
    const QStringList before = QDir(shared).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
    for (const auto &[name, kind] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(replace(shared + "/" + name, "new").kind, kind);
    }
    EXPECT_EQ(readFile(victim), "root's own");
    EXPECT_EQ(statOf(victim).st_mode & 07777, 0600u);
    EXPECT_EQ(readFile(shared + "/file.gif"), "nobody's");
    EXPECT_TRUE(QDir(path("elsewhere")).isEmpty());
    EXPECT_EQ(QDir(shared).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot), before);
}

// The same link is followed where the kernel's rule lets it be: the
// caller's own, the folder owner's, or in a folder that is not both shared
// and sticky.
TEST_F(AtomicFileTest, ALinkTheRuleTrustsIsFollowedInASharedFolder)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can make files another user owns";
    struct Case {
        const char *folder;
        mode_t mode;
        uid_t folderOwner;
        uid_t linkOwner;
    };
    const Case cases[] = {
        {"sticky-own-link", 01777, 0, 0},
        {"sticky-folder-owners-link", 01777, Nobody, Nobody},
        {"shared-not-sticky", 0777, 0, Nobody},
        {"sticky-not-shared", 01755, 0, Nobody},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.folder);
        const QString folder = path(c.folder);
        ASSERT_TRUE(QDir().mkdir(folder));
        ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), c.mode), 0);
        chownLink(folder, c.folderOwner);
        const QString real = folder + "-real.gif";
        writeFile(real, "old");
        ASSERT_TRUE(QFile::link(real, folder + "/face.gif"));
        chownLink(folder + "/face.gif", c.linkOwner);
        EXPECT_FALSE(replace(folder + "/face.gif", "new"));
        EXPECT_EQ(readFile(real), "new");
        EXPECT_TRUE(S_ISLNK(statOf(folder + "/face.gif").st_mode));
    }
}

// Where there are no files without names, the temporary is named for the
// target and the process, and goes with the save, done or abandoned.
TEST_F(AtomicFileTest, ANamedTemporarySaysWhoseItIsAndGoesWithTheSave)
{
    writeFile(path("face.gif"), "old");
    ASSERT_EQ(::chmod(QFile::encodeName(path("face.gif")).constData(), 0640), 0);
    const QRegularExpression named(QStringLiteral("^\\.face\\.gif\\.tessaly-%1-[a-z0-9]{6}\\.tmp$").arg(::getpid()));
    {
        AtomicFile abandoned(path("face.gif"), AtomicFile::UnnamedFiles::Refused);
        ASSERT_FALSE(abandoned.open());
        abandoned.device().write("half a face");
    }
    EXPECT_EQ(entries(), QStringList{"face.gif"});

    AtomicFile file(path("face.gif"), AtomicFile::UnnamedFiles::Refused);
    ASSERT_FALSE(file.open());
    file.device().write("new");
    const QStringList during = entries();
    ASSERT_EQ(during.size(), 2);
    EXPECT_EQ(during[1], "face.gif");
    EXPECT_TRUE(named.match(during[0]).hasMatch()) << qPrintable(during[0]);
    ASSERT_FALSE(file.commit());
    EXPECT_EQ(entries(), QStringList{"face.gif"});
    EXPECT_EQ(readFile(path("face.gif")), "new");
    EXPECT_EQ(statOf(path("face.gif")).st_mode & 07777, 0640u);
}

// A save killed midway leaves its named temporary; the next save to that
// target removes it, and nothing that is another user's, another target's,
// another program's or a running process's.
TEST_F(AtomicFileTest, TheNextSaveRemovesOnlyWhatAKilledSaveOfItsOwnLeft)
{
    writeFile(path("face.gif"), "old");
    const pid_t killed = ::fork();
    if (killed == 0) {
        AtomicFile file(path("face.gif"), AtomicFile::UnnamedFiles::Refused);
        if (file.open())
            ::_exit(1);
        file.device().write("half a face");
        ::_exit(0);  // as if killed: nothing cleans up
    }
    int status = 0;
    ASSERT_EQ(::waitpid(killed, &status, 0), killed);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    const QString stray = QStringLiteral(".face.gif.tessaly-%1-").arg(killed);
    ASSERT_EQ(entries().filter(stray).size(), 1) << qPrintable(entries().join(' '));

    QStringList kept = {
        QStringLiteral(".face.gif.tessaly-1-abc123.tmp"),  // a running process's
        QStringLiteral(".face.gif.tessaly-%1-abc123.tmp").arg(::getpid()),  // this process's
        QStringLiteral(".other.gif.tessaly-%1-abc123.tmp").arg(killed),
        QStringLiteral("%1abc123.tmp~").arg(stray),
        QStringLiteral("%1abc.tmp").arg(stray),
        QStringLiteral(".face.gif.tmp"),
        QStringLiteral("face.gif"),
    };
    if (::geteuid() == 0) {
        kept += stray + "nobody.tmp";
        writeFile(path(kept.last()), "another user's");
        ASSERT_EQ(::chown(QFile::encodeName(path(kept.last())).constData(), Nobody, Nobody), 0);
    }
    for (const QString &name : kept)
        if (!QFileInfo::exists(path(name)))
            writeFile(path(name), "someone's");
    ASSERT_FALSE(replace(path("face.gif"), "new"));
    kept.sort();
    EXPECT_EQ(entries(), kept);
    EXPECT_EQ(readFile(path("face.gif")), "new");
}

TEST_F(AtomicFileTest, AFolderRemovedDuringTheSaveIsNamedAsSuch)
{
    for (const auto unnamed : {AtomicFile::UnnamedFiles::AsTheFileSystemHas, AtomicFile::UnnamedFiles::Refused}) {
        ASSERT_TRUE(QDir().mkdir(path("gone")));
        AtomicFile file(path("gone/face.gif"), unnamed);
        ASSERT_FALSE(file.open());
        ASSERT_TRUE(QDir(path("gone")).removeRecursively());
        file.device().write("new");
        EXPECT_EQ(file.commit().kind, Kind::FolderRemoved);
    }
    EXPECT_TRUE(entries().isEmpty());
}

// A POSIX ACL as the kernel keeps it: version 2, then (tag, permissions, id)
// for each entry, little-endian.
QByteArray aclOf(std::initializer_list<std::array<quint32, 3>> entries)
{
    QByteArray acl;
    const auto put = [&acl](quint32 value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            acl += char(value >> (8 * i));
    };
    put(2, 4);
    for (const auto &[tag, permissions, id] : entries) {
        put(tag, 2);
        put(permissions, 2);
        put(id, 4);
    }
    return acl;
}

QByteArray attributeOf(const QString &path, const char *name)
{
    QByteArray value(4096, Qt::Uninitialized);
    const ssize_t size = ::getxattr(QFile::encodeName(path).constData(), name, value.data(), size_t(value.size()));
    return size < 0 ? QByteArray() : value.left(size);
}

// The face's ACL lets one more user write it; its mode's group bits are the
// ACL's mask, so a face without the ACL would let its group write. Its own
// attributes go with it too.
TEST_F(AtomicFileTest, AReplacedFileKeepsItsAclAndItsAttributes)
{
    constexpr quint32 Anyone = ~0u;
    // user::rw- user:65534:rw- group::r-- mask::rw- other::---
    const QByteArray acl =
        aclOf({{0x01, 6, Anyone}, {0x02, 6, Nobody}, {0x04, 4, Anyone}, {0x10, 6, Anyone}, {0x20, 0, Anyone}});
    std::vector<std::pair<const char *, QByteArray>> attributes = {
        {"system.posix_acl_access", acl},
        {"user.origin", QByteArrayLiteral("相机")},
    };
    if (::geteuid() == 0)
        attributes.push_back({"security.tessaly", "label"});
    for (const auto unnamed : {AtomicFile::UnnamedFiles::AsTheFileSystemHas, AtomicFile::UnnamedFiles::Refused}) {
        const QByteArray face = QFile::encodeName(path("face.gif"));
        writeFile(path("face.gif"), "old");
        for (const auto &[name, value] : attributes) {
            if (::setxattr(face.constData(), name, value.constData(), size_t(value.size()), 0) != 0)
                GTEST_SKIP() << "this file system does not hold " << name << ": " << std::strerror(errno);
        }
        ASSERT_EQ(statOf(path("face.gif")).st_mode & 0777, 0660u);
        ASSERT_FALSE(replace(path("face.gif"), "new", unnamed));
        EXPECT_EQ(readFile(path("face.gif")), "new");
        EXPECT_EQ(statOf(path("face.gif")).st_mode & 0777, 0660u);
        for (const auto &[name, value] : attributes) {
            EXPECT_EQ(attributeOf(path("face.gif"), name), value) << name;
        }
        QFile::remove(path("face.gif"));
    }
}

// A FUSE view of a folder, for as long as the object lives: bindfs with
// its options, where it can be mounted.
class Bindfs {
public:
    Bindfs(const QString &from, const QString &at, const QStringList &options) : m_at(at)
    {
        QDir().mkpath(at);
        m_mounted = QProcess::execute(QStringLiteral("bindfs"), options + QStringList{from, at}) == 0;
    }
    ~Bindfs()
    {
        if (m_mounted)
            ::umount2(QFile::encodeName(m_at).constData(), MNT_DETACH);
    }
    bool mounted() const { return m_mounted; }

private:
    QString m_at;
    bool m_mounted = false;
};

// Where the file system refuses chmod, the new face has the mode a new file
// gets: a face only its owner could read is not replaced by one that all
// may read, and one that all could read is.
TEST_F(AtomicFileTest, AModeThatCannotBeKeptIsNeverWidened)
{
    ASSERT_TRUE(QDir().mkdir(path("real")));
    const Bindfs view(path("real"), path("view"), {QStringLiteral("--chmod-deny")});
    if (!view.mounted())
        GTEST_SKIP() << "bindfs could not mount (it needs FUSE, and root here)";
    const mode_t mask = ::umask(022);
    const struct {
        mode_t mode;
        Kind kind;
    } cases[] = {{0600, Kind::AccessNotKept}, {0644, Kind::None}};
    for (const auto &c : cases) {
        // A name of its own: FUSE keeps what it was told of a file for a while.
        const QString name = QStringLiteral("face-%1.gif").arg(c.mode, 0, 8);
        writeFile(path("real/" + name), "old");
        ASSERT_EQ(::chmod(QFile::encodeName(path("real/" + name)).constData(), c.mode), 0);
        EXPECT_EQ(replace(path("view/" + name), "new").kind, c.kind);
        EXPECT_EQ(readFile(path("real/" + name)), c.kind == Kind::None ? "new" : "old");
        EXPECT_EQ(statOf(path("real/" + name)).st_mode & 07777, c.mode);
    }
    EXPECT_EQ(QDir(path("real")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList({"face-600.gif", "face-644.gif"}));
    ::umask(mask);
}

}  // namespace
