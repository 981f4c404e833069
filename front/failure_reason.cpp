/*
 * Maps the kind of a Failure to a short Chinese phrase for use inside a longer message. The
 * phrases carry neither the file's name nor a closing full stop; the caller adds them, as
 * CommandLine::flushStandardOutput does. Limits quoted in a phrase are read from the constants of
 * the classes and namespace that define them, so the text follows when a limit changes.
 */
#include "front/failure_reason.h"

#include "base/header_limit.h"
#include "base/picture_file.h"
#include "decoders/picture_loader.h"
#include "gif/gif_encoder.h"

QString FailureReason::text(const Failure &failure)
{
    using Kind = Failure::Kind;
    // There is no default case, so a compiler that checks switches over enums can warn when a new
    // Kind has no phrase.
    switch (failure.kind) {
    // No failure gives an empty string, not a phrase.
    case Kind::None: return {};
    case Kind::NotFound: return QStringLiteral("文件不存在");
    case Kind::NoPermission: return QStringLiteral("没有权限");
    case Kind::IsFolder: return QStringLiteral("这是一个文件夹，不是文件");
    case Kind::IsPipe: return QStringLiteral("这是一个管道，不是普通文件");
    case Kind::IsDevice: return QStringLiteral("这是一个设备，不是普通文件");
    case Kind::IsSocket: return QStringLiteral("这是一个套接字，不是普通文件");
    case Kind::LinkLoop: return QStringLiteral("符号链接循环，不是普通文件");
    case Kind::ForeignLink: return QStringLiteral("这是别人放在公共文件夹里的链接，为安全起见不跟随");
    case Kind::ForeignFile: return QStringLiteral("这是别人放在公共文件夹里的文件，为安全起见不覆盖");
    case Kind::AccessNotKept: return QStringLiteral("无法保留原文件的访问权限，为安全起见不覆盖");
    case Kind::DiskFull: return QStringLiteral("磁盘已满");
    case Kind::QuotaExceeded: return QStringLiteral("磁盘配额已用完");
    case Kind::ReadOnlyDisk: return QStringLiteral("磁盘是只读的");
    case Kind::IoError: return QStringLiteral("磁盘读写出错");
    case Kind::Disconnected: return QStringLiteral("文件所在的磁盘或网络已断开");
    case Kind::InUse: return QStringLiteral("文件正被占用");
    case Kind::TooManyLinks: return QStringLiteral("链接数已达上限");
    case Kind::CrossDevice: return QStringLiteral("文件与文件夹不在同一个文件系统上");
    case Kind::NameRejected: return QStringLiteral("这个文件系统不接受此文件名");
    case Kind::OperationNotSupported: return QStringLiteral("这个文件系统不支持所需的操作");
    case Kind::TooLargeForDisk: return QStringLiteral("文件超出了这个文件系统允许的大小");
    case Kind::OutOfMemory: return QStringLiteral("内存不足");
    case Kind::FolderMissing: return QStringLiteral("文件夹不存在");
    case Kind::FolderRemoved: return QStringLiteral("保存时文件夹被删除了");
    case Kind::NotAFolder: return QStringLiteral("路径中有一项是文件，不是文件夹");
    case Kind::NameTooLong: return QStringLiteral("文件名太长");
    case Kind::NameNotUtf8: return QStringLiteral("文件名不是有效的 UTF-8 文字");
    case Kind::NotSupported: return QStringLiteral("不支持的图片格式");
    case Kind::DecoderMissing: return QStringLiteral("读取这种图片的模块缺失或已损坏，请重新安装本程序");
    case Kind::EmptyFile: return QStringLiteral("文件是空的");
    case Kind::Damaged: return QStringLiteral("图片数据已损坏或不完整");
    // The shift divides by 1048576 and drops the remainder: a limit of 3145728 bytes would read as
    // 3 MB. A limit that is not a whole number of these would be shown too low.
    case Kind::FileTooLarge: return QStringLiteral("文件太大，超过 %1 MB 的上限").arg(PictureFile::LimitBytes >> 20);
    case Kind::PictureTooLarge:
        return QStringLiteral("图片太大，解码上限为 %1 MB、每边 %2 像素")
            .arg(PictureLoader::AllocationLimitMb)
            .arg(headerLimit::MaxSide);
    case Kind::NoPicture: return QStringLiteral("没有图片");
    case Kind::TooLargeForGif: return QStringLiteral("图片太大，GIF 每边最多 %1 像素").arg(GIF::MaxSide);
    // The one phrase that uses systemError: with no wording for the cause, the number is what is
    // left to look up.
    case Kind::SystemError: return QStringLiteral("系统错误（错误号 %1）").arg(failure.systemError);
    }
    // Reached only by a value outside the cases above; it gives an empty string, like None.
    return {};
}
