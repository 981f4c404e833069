#include "decoders/tiff_file.h"

#include <algorithm>
#include <cstring>
#include <mutex>

struct TiffFile::State {
    const QByteArray &bytes;
    toff_t at = 0;
    int errors = 0;
    bool overLimit = false;
};

namespace {

using State = TiffFile::State;

tmsize_t readFrom(thandle_t handle, void *into, tmsize_t wanted)
{
    auto *state = static_cast<State *>(handle);
    const toff_t size = toff_t(state->bytes.size());
    const tmsize_t count = state->at >= size ? 0 : tmsize_t(std::min<toff_t>(toff_t(wanted), size - state->at));
    std::memcpy(into, state->bytes.constData() + state->at, size_t(count));
    state->at += toff_t(count);
    return count;
}

tmsize_t writeNothing(thandle_t, void *, tmsize_t) { return -1; }

toff_t seekTo(thandle_t handle, toff_t offset, int whence)
{
    auto *state = static_cast<State *>(handle);
    const toff_t base = whence == SEEK_CUR ? state->at : whence == SEEK_END ? toff_t(state->bytes.size()) : 0;
    state->at = base + offset;
    return state->at;
}

int closeNothing(thandle_t) { return 0; }

toff_t sizeOf(thandle_t handle) { return toff_t(static_cast<State *>(handle)->bytes.size()); }

// libtiff only reads what it maps, opened read-only.
int mapBytes(thandle_t handle, void **base, toff_t *size)
{
    const QByteArray &bytes = static_cast<State *>(handle)->bytes;
    *base = const_cast<char *>(bytes.constData());
    *size = toff_t(bytes.size());
    return 1;
}

void unmapNothing(thandle_t, void *, toff_t) {}

// Only libtiff's own words for an allocation refused by the open options'
// limit tell it from the other errors.
int noteError(TIFF *, void *data, const char *, const char *format, va_list)
{
    auto *state = static_cast<State *>(data);
    ++state->errors;
    state->overLimit = state->overLimit || std::strstr(format, "limit defined in open options");
    return 1;  // handled: not passed on to the global handler
}

int ignoreWarning(TIFF *, void *, const char *, const char *, va_list) { return 1; }

// What libtiff still sends to its global handlers (from before a handle
// exists) would go to standard error.
void silenceGlobalHandlers()
{
    static std::once_flag once;
    std::call_once(once, [] {
        TIFFSetErrorHandler(nullptr);
        TIFFSetWarningHandler(nullptr);
    });
}

struct OptionsFree {
    void operator()(TIFFOpenOptions *options) const { TIFFOpenOptionsFree(options); }
};

}  // namespace

TiffFile::TiffFile(const QByteArray &bytes, qint64 maxAllocation) : m_state(new State{bytes})
{
    silenceGlobalHandlers();
    const std::unique_ptr<TIFFOpenOptions, OptionsFree> options(TIFFOpenOptionsAlloc());
    TIFFOpenOptionsSetMaxSingleMemAlloc(options.get(), tmsize_t(std::max<qint64>(maxAllocation, 1)));
    TIFFOpenOptionsSetErrorHandlerExtR(options.get(), noteError, m_state.get());
    TIFFOpenOptionsSetWarningHandlerExtR(options.get(), ignoreWarning, m_state.get());
    m_tiff = TIFFClientOpenExt("", "r", m_state.get(), readFrom, writeNothing, seekTo, closeNothing, sizeOf, mapBytes,
                               unmapNothing, options.get());
    // What libtiff could not read of a directory it opened all the same (a
    // tag it skipped) does not make the pixels fail.
    if (m_tiff)
        m_state->errors = 0, m_state->overLimit = false;
    // libtiff turns JPEG-compressed YCbCr to RGB itself, subsampling and all.
    uint16_t compression = 0, photometric = 0;
    if (m_tiff && TIFFGetField(m_tiff, TIFFTAG_COMPRESSION, &compression) && compression == COMPRESSION_JPEG &&
        TIFFGetField(m_tiff, TIFFTAG_PHOTOMETRIC, &photometric) && photometric == PHOTOMETRIC_YCBCR)
        TIFFSetField(m_tiff, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
}

TiffFile::~TiffFile()
{
    if (m_tiff)
        TIFFClose(m_tiff);
}

bool TiffFile::failed() const { return m_state->errors > 0; }

bool TiffFile::overLimit() const { return m_state->overLimit; }
