/*
 * Loads a shared library at run time and gets a decoder from its entry function. installed() keeps
 * one instance for the process, built from installedPath(); an empty path, failed open or missing
 * entry leaves the decoder null.
 */
#include "decoders/heif_module.h"

#include <QFile>
#include <QtDebug>
#include <dlfcn.h>
#include <filesystem>
#include <system_error>

HeifModule::HeifModule(const QString &path)
{
    if (path.isEmpty()) {
        m_error = QStringLiteral("the running program's own file has no name");
        return;
    }
    // Bound at once, so that a module missing a symbol fails here rather
    // than at its first call.
    void *handle = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        m_error = QString::fromLocal8Bit(dlerror());
        return;
    }
    using Entry = const PictureDecoder *(*)();
    const auto entry = reinterpret_cast<Entry>(dlsym(handle, TESSALY_HEIF_MODULE_ENTRY_NAME));
    if (!entry) {
        m_error = path + QStringLiteral(": no entry ") + QLatin1String(TESSALY_HEIF_MODULE_ENTRY_NAME);
        return;
    }
    m_decoder = entry();
}

const HeifModule &HeifModule::installed()
{
    // The warning sits in the initialiser, which runs once even when threads race here; a failed
    // open is not retried.
    static const HeifModule &module = []() -> const HeifModule & {
        static const HeifModule opened(installedPath());
        if (!opened.decoder())
            qWarning("HEIF module: %s", qUtf8Printable(opened.error()));
        return opened;
    }();
    return module;
}

QString HeifModule::installedPath()
{
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error || !program.is_absolute())
        return {};
    // With ../lib/m.so as the relative path, /opt/a/bin/p gives /opt/a/lib/m.so; the dots are
    // folded as text, without reading the disk.
    const std::filesystem::path module = (program.parent_path() / TESSALY_HEIF_MODULE).lexically_normal();
    return QFile::decodeName(module.c_str());
}
