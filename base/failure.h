#pragma once

#include <QString>

// Why a picture could not be read or a face could not be written: the kind,
// the file it concerns, and the system's error number where the system gave
// one. The words for the user are made by the layer that shows them.
struct Failure {
    enum class Kind {
        None,
        NotFound,
        NoPermission,
        IsFolder,
        IsPipe,
        IsDevice,
        IsSocket,
        LinkLoop,
        ForeignLink,  // another user's link in a shared folder with the sticky bit
        ForeignFile,  // another user's file there
        AccessNotKept,  // the new file would let in more than the old one did
        DiskFull,
        QuotaExceeded,
        ReadOnlyDisk,
        IoError,
        Disconnected,  // the file system's device or server has gone
        InUse,
        TooManyLinks,
        CrossDevice,
        NameRejected,  // a name this file system does not take, as FAT a "?"
        OperationNotSupported,
        TooLargeForDisk,  // over the file system's or the process's file size limit
        OutOfMemory,
        FolderMissing,
        FolderRemoved,  // the folder went away during the save
        NotAFolder,  // the path goes through a file as if it were a folder
        NameTooLong,
        NameNotUtf8,
        NotSupported,
        DecoderMissing,  // a format the program reads, by a module missing or broken in this install
        EmptyFile,
        Damaged,
        FileTooLarge,
        PictureTooLarge,
        NoPicture,
        TooLargeForGif,
        SystemError,
    };

    Kind kind = Kind::None;
    QString path;
    int systemError = 0;  // errno; 0 when the kind says it all

    // The kind an errno stands for; SystemError for those without one.
    static Failure fromErrno(int error, const QString &path);
    // NameNotUtf8 for a name whose bytes were not UTF-8: Qt has put U+FFFD in
    // their place, and the name would now stand for another file. (A name
    // that holds U+FFFD itself is refused too; none is known to do so.)
    static Failure ofName(const QString &path);
    // The kind a file's type (st_mode) gives when only a regular file will do.
    static Failure notRegular(unsigned mode, const QString &path);

    explicit operator bool() const { return kind != Kind::None; }
};
