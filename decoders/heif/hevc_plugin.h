#pragma once

struct heif_decoder_plugin;

// libheif's HEVC decoding over libde265, as libheif 1.15's own plugin does
// it, but sound on damaged data: every plane libde265 decodes into starts
// zeroed (libde265 leaves the blocks a damaged slice never reaches as the
// memory held), and a picture over which libde265 warned (a slice cut
// short, a block outside the picture, a missing parameter set) is an error.
// Large pictures decode their rows on several threads where the stream
// allows it (wavefronts, tiles or slices).
namespace hevcPlugin {

// The plugin; HeifDecoder registers it once, ahead of libheif's own.
const heif_decoder_plugin *plugin();

}  // namespace hevcPlugin
