#pragma once

#include "decoders/picture_decoder.h"

#include <QString>

// The HEIF module: the shared library that holds the decode of HEIF and
// AVIF files (LibheifDecoder) with libheif and its codecs, which cost a
// program's start about 8 ms when linked in. It is opened on the first such
// file decoded.
//
// It is opened from one place alone, fixed by the build: TESSALY_HEIF_MODULE,
// a path relative to the folder of the running program's own file as the
// kernel names it (links resolved). The install puts the module there, and
// the build tree's programs and tests find theirs there too. Never a place
// the environment, the current folder or a link to the program names. It is
// never closed: the pictures it decoded free their pixels through it.
class HeifModule {
public:
    // Opens the module at path, an absolute one.
    explicit HeifModule(const QString &path);
    HeifModule(const HeifModule &) = delete;
    HeifModule &operator=(const HeifModule &) = delete;

    // The module of the running program, opened on first use from any
    // thread; what stopped it is written once as a warning.
    static const HeifModule &installed();
    // Where that module is; empty where the program's own file has no name.
    static QString installedPath();

    // Its decoder; null when it could not be opened, with the reason in
    // error().
    const PictureDecoder *decoder() const { return m_decoder; }
    const QString &error() const { return m_error; }

private:
    const PictureDecoder *m_decoder = nullptr;
    QString m_error;
};
