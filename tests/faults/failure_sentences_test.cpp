// Every kind of failure in the user's words, as the window's notice and
// tessaly-export's error line put them: the reason is ours, in Chinese,
// whatever the system or Qt would have said.
#include "app/failure_notice.h"
#include "cli/export_job.h"
#include "front/failure_reason.h"

#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>

namespace {

// For each kind, one Failure goes through the two window texts and the two command-line texts.
// They share opening words, path and reason, and differ only in the separator: a newline before
// the reason in the window, a space in the export line, which therefore stays on one line.
TEST(FailureSentences, EachKindHasItsOwnReasonInBothPrograms)
{
    using Kind = Failure::Kind;
    // The reasons are stored without their closing full stop, because the sentence around them
    // adds it.
    const std::pair<Kind, const char *> reasons[] = {
        {Kind::NotFound, "文件不存在"},
        {Kind::NoPermission, "没有权限"},
        {Kind::IsFolder, "这是一个文件夹，不是文件"},
        {Kind::IsPipe, "这是一个管道，不是普通文件"},
        {Kind::IsDevice, "这是一个设备，不是普通文件"},
        {Kind::IsSocket, "这是一个套接字，不是普通文件"},
        {Kind::LinkLoop, "符号链接循环，不是普通文件"},
        {Kind::ForeignLink, "这是别人放在公共文件夹里的链接，为安全起见不跟随"},
        {Kind::ForeignFile, "这是别人放在公共文件夹里的文件，为安全起见不覆盖"},
        {Kind::AccessNotKept, "无法保留原文件的访问权限，为安全起见不覆盖"},
        {Kind::DiskFull, "磁盘已满"},
        {Kind::QuotaExceeded, "磁盘配额已用完"},
        {Kind::ReadOnlyDisk, "磁盘是只读的"},
        {Kind::IoError, "磁盘读写出错"},
        {Kind::Disconnected, "文件所在的磁盘或网络已断开"},
        {Kind::InUse, "文件正被占用"},
        {Kind::TooManyLinks, "链接数已达上限"},
        {Kind::CrossDevice, "文件与文件夹不在同一个文件系统上"},
        {Kind::NameRejected, "这个文件系统不接受此文件名"},
        {Kind::OperationNotSupported, "这个文件系统不支持所需的操作"},
        {Kind::TooLargeForDisk, "文件超出了这个文件系统允许的大小"},
        {Kind::OutOfMemory, "内存不足"},
        {Kind::FolderMissing, "文件夹不存在"},
        {Kind::FolderRemoved, "保存时文件夹被删除了"},
        {Kind::NotAFolder, "路径中有一项是文件，不是文件夹"},
        {Kind::NameTooLong, "文件名太长"},
        {Kind::NameNotUtf8, "文件名不是有效的 UTF-8 文字"},
        {Kind::NotSupported, "不支持的图片格式"},
        {Kind::DecoderMissing, "读取这种图片的模块缺失或已损坏，请重新安装本程序"},
        {Kind::EmptyFile, "文件是空的"},
        {Kind::Damaged, "图片数据已损坏或不完整"},
        {Kind::FileTooLarge, "文件太大，超过 1024 MB 的上限"},
        {Kind::PictureTooLarge, "图片太大，解码上限为 1024 MB、每边 65535 像素"},
        {Kind::NoPicture, "没有图片"},
        {Kind::TooLargeForGif, "图片太大，GIF 每边最多 32767 像素"},
        {Kind::SystemError, "系统错误（错误号 71）"},
    };
    const QString path = QStringLiteral("/照片/face.gif");
    for (const auto &[kind, reason] : reasons) {
        // The expectations below do not stop the loop, so the trace tells which row a mismatch
        // belongs to.
        SCOPED_TRACE(reason);
        // Only SystemError carries an error number, since its sentence quotes it: EPROTO is 71 on
        // Linux, as in the last row. The other rows pass 0, so their words must come from the kind
        // alone.
        const Failure failure{kind, path, kind == Kind::SystemError ? EPROTO : 0};
        const QString because = QString::fromUtf8(reason);
        EXPECT_EQ(FailureNotice::openFailed(failure), "无法读取图片文件：" + path + "\n" + because + "。");
        EXPECT_EQ(FailureNotice::saveFailed(failure), "图片未能生成：" + path + "\n" + because + "。");
        EXPECT_EQ(ExportJob::failureLine(ExportJob::UnreadableInput, failure),
                  "无法读取图片文件：" + path + " " + because + "。");
        EXPECT_EQ(ExportJob::failureLine(ExportJob::NotWritten, failure),
                  "图片未能生成：" + path + " " + because + "。");
    }
}

// The errors a save or a read can meet, each in words of its own rather
// than as a bare number.
TEST(FailureSentences, TheSystemsErrorsAreToldByWhatTheyMean)
{
    // Several errors may share one reason: EACCES and EPERM both mean no permission, ENOTCONN and
    // ESTALE a lost disk or network, EBUSY and ETXTBSY a file in use. EPROTO stands for an error
    // without words of its own, which falls back to the numbered sentence.
    const std::pair<int, const char *> reasons[] = {
        {ENOENT, "文件不存在"},
        {ENOTDIR, "路径中有一项是文件，不是文件夹"},
        {EACCES, "没有权限"},
        {EPERM, "没有权限"},
        {EISDIR, "这是一个文件夹，不是文件"},
        {ELOOP, "符号链接循环，不是普通文件"},
        {ENOSPC, "磁盘已满"},
        {EDQUOT, "磁盘配额已用完"},
        {EROFS, "磁盘是只读的"},
        {EIO, "磁盘读写出错"},
        {ENOTCONN, "文件所在的磁盘或网络已断开"},
        {ESTALE, "文件所在的磁盘或网络已断开"},
        {EBUSY, "文件正被占用"},
        {ETXTBSY, "文件正被占用"},
        {EMLINK, "链接数已达上限"},
        {EXDEV, "文件与文件夹不在同一个文件系统上"},
        {EINVAL, "这个文件系统不接受此文件名"},
        {EOPNOTSUPP, "这个文件系统不支持所需的操作"},
        {EFBIG, "文件超出了这个文件系统允许的大小"},
        {ENOMEM, "内存不足"},
        {ENAMETOOLONG, "文件名太长"},
        {EPROTO, "系统错误（错误号 71）"},
    };
    for (const auto &[error, reason] : reasons) {
        // This goes through both steps, errno to Failure and Failure to text, so a wrong mapping
        // and a wrong sentence both show here. The system's own wording appears only in the test's
        // failure message, to identify the row.
        EXPECT_EQ(FailureReason::text(Failure::fromErrno(error, QStringLiteral("face.gif"))), QString::fromUtf8(reason))
            << std::strerror(error);
    }
}

}  // namespace
