// Every kind of failure in the user's words, as the window's notice and
// tessaly-export's error line put them: the reason is ours, in Chinese,
// whatever the system or Qt would have said.
#include "app/failure_notice.h"
#include "cli/export_job.h"

#include <cerrno>
#include <gtest/gtest.h>

namespace {

TEST(FailureSentences, EachKindHasItsOwnReasonInBothPrograms)
{
    using Kind = Failure::Kind;
    const std::pair<Kind, const char *> reasons[] = {
        {Kind::NotFound, "文件不存在"},
        {Kind::NoPermission, "没有权限"},
        {Kind::IsFolder, "这是一个文件夹，不是文件"},
        {Kind::IsPipe, "这是一个管道，不是普通文件"},
        {Kind::IsDevice, "这是一个设备，不是普通文件"},
        {Kind::IsSocket, "这是一个套接字，不是普通文件"},
        {Kind::LinkLoop, "符号链接循环，不是普通文件"},
        {Kind::DiskFull, "磁盘已满"},
        {Kind::ReadOnlyDisk, "磁盘是只读的"},
        {Kind::FolderMissing, "文件夹不存在"},
        {Kind::NotAFolder, "路径中有一项是文件，不是文件夹"},
        {Kind::NameTooLong, "文件名太长"},
        {Kind::NameNotUtf8, "文件名不是有效的 UTF-8 文字"},
        {Kind::NotSupported, "不支持的图片格式"},
        {Kind::EmptyFile, "文件是空的"},
        {Kind::Damaged, "图片数据已损坏或不完整"},
        {Kind::FileTooLarge, "文件太大，超过 1024 MB 的上限"},
        {Kind::PictureTooLarge, "图片太大，解码上限为 1024 MB、每边 65535 像素"},
        {Kind::NoPicture, "没有图片"},
        {Kind::TooLargeForGif, "图片太大，GIF 每边最多 32767 像素"},
        {Kind::SystemError, "系统错误（错误号 5）"},
    };
    const QString path = QStringLiteral("/照片/face.gif");
    for (const auto &[kind, reason] : reasons) {
        SCOPED_TRACE(reason);
        const Failure failure{kind, path, kind == Kind::SystemError ? EIO : 0};
        const QString because = QString::fromUtf8(reason);
        EXPECT_EQ(FailureNotice::openFailed(failure), "无法读取图片文件：" + path + "\n" + because + "。");
        EXPECT_EQ(FailureNotice::saveFailed(failure), "图片未能生成：" + path + "\n" + because + "。");
        EXPECT_EQ(ExportJob::failureLine(ExportJob::UnreadableInput, failure),
                  "无法读取图片文件：" + path + " " + because + "。");
        EXPECT_EQ(ExportJob::failureLine(ExportJob::NotWritten, failure),
                  "图片未能生成：" + path + " " + because + "。");
    }
}

}  // namespace
