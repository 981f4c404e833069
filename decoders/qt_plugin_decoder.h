#pragma once

#include "decoders/picture_decoder.h"

// Reads a format through one of Qt's image plugins, named by its reader
// ("tiff"), for the formats no library of ours reads yet.
// The plugin applies the orientation itself. Only an embedded ICC profile
// becomes the picture's colour space.
//
// The sides the header claims are checked before the decode, and the byte
// limit becomes Qt's own allocation limit; a decode is not cancelled.
class QtPluginDecoder : public PictureDecoder {
public:
    using Recognise = bool (*)(QByteArrayView head);

    // reader: Qt's name for the plugin's format; recognise: whether a file
    // that begins with head is that format.
    QtPluginDecoder(const char *reader, Recognise recognise) : m_reader(reader), m_recognise(recognise) {}

    bool recognises(QByteArrayView head) const override { return m_recognise(head); }
    DecodedPicture decode(const QByteArray &bytes, const DecodeRequest &request) const override;

private:
    const char *m_reader;
    Recognise m_recognise;
};
