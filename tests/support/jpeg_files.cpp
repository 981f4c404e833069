/*
 * Builds JPEG files in memory with libjpeg, and an ICC profile for CMYK pictures with Little CMS.
 * A picture is compressed row by row under the chosen coding, with orientation and profile markers
 * written ahead of the pixels. The CMYK profile is computed from a small ink model sampled on a
 * grid, then serialised to bytes that can be passed on as a picture's profile.
 */
#include "support/jpeg_files.h"

#include <cmath>
#include <cstdlib>

QByteArray jpegFile(const QImage &picture, const JpegCoding &coding, const QByteArray &iccProfile)
{
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char *out = nullptr;
    unsigned long size = 0;
    // libjpeg allocates the buffer and may replace it as it grows; out and size are final only
    // after jpeg_finish_compress, and the buffer is then freed here.
    jpeg_mem_dest(&info, &out, &size);
    const bool grey = picture.format() == QImage::Format_Grayscale8;
    info.image_width = JDIMENSION(picture.width());
    info.image_height = JDIMENSION(picture.height());
    info.input_components = grey ? 1 : 4;
    // The four bytes of an RGBA8888 pixel are taken as C, M, Y and K. Any other format but grey
    // must have 32-bit pixels lying in memory as B, G, R and a spare byte.
    info.in_color_space = grey ? JCS_GRAYSCALE : picture.format() == QImage::Format_RGBA8888 ? JCS_CMYK : JCS_EXT_BGRX;
    jpeg_set_defaults(&info);
    // Comes before the sampling factors and the progression: it resets the components' factors,
    // and the scan script depends on the components.
    if (coding.stored != JCS_UNKNOWN)
        jpeg_set_colorspace(&info, coding.stored);
    jpeg_set_quality(&info, 90, TRUE);
    if (coding.hSampling > 0) {
        // Only the first component changes. With the others at 1x1, 2x2 here halves the chroma
        // both ways and 1x1 keeps it whole.
        info.comp_info[0].h_samp_factor = coding.hSampling;
        info.comp_info[0].v_samp_factor = coding.vSampling;
    }
    info.arith_code = coding.arithmetic;
    info.restart_in_rows = int(coding.restartRows);
    if (coding.progressive)
        jpeg_simple_progression(&info);
    jpeg_start_compress(&info, TRUE);
    if (coding.orientation > 0) {
        // A little-endian TIFF structure of one entry: the orientation.
        const unsigned char exif[] = {'E', 'x',  'i',  'f', 0,
                                      0,   'I',  'I',  42,  0,
                                      8,   0,    0,    0,   1,
                                      0,   0x12, 0x01, 3,   0,
                                      1,   0,    0,    0,   static_cast<unsigned char>(coding.orientation),
                                      0,   0,    0,    0,   0,
                                      0,   0};
        // Markers have to go between jpeg_start_compress and the first scanline.
        jpeg_write_marker(&info, JPEG_APP0 + 1, exif, sizeof exif);
    }
    if (!iccProfile.isEmpty())
        jpeg_write_icc_profile(&info, reinterpret_cast<const JOCTET *>(iccProfile.constData()),
                               unsigned(iccProfile.size()));
    while (info.next_scanline < info.image_height) {
        // libjpeg's row type is not const, though compression only reads the row. The write
        // advances next_scanline, which ends the loop.
        auto *row = const_cast<JSAMPROW>(picture.constScanLine(int(info.next_scanline)));
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    const QByteArray bytes(reinterpret_cast<const char *>(out), qsizetype(size));
    std::free(out);
    return bytes;
}

// Takes over the profile and closes it, so the caller must not use it afterwards. The first save
// only reports the size needed, the second fills the buffer.
QByteArray iccBytes(cmsHPROFILE profile)
{
    cmsUInt32Number size = 0;
    cmsSaveProfileToMem(profile, nullptr, &size);
    QByteArray bytes(qsizetype(size), Qt::Uninitialized);
    cmsSaveProfileToMem(profile, bytes.data(), &size);
    cmsCloseProfile(profile);
    return bytes;
}

namespace {

// Ink amounts (0 none) to Lab, through an sRGB-like mix: each ink absorbs
// in a curve, cyan leans to green and the full black is a dark grey.
cmsInt32Number inkToLab(const cmsUInt16Number in[], cmsUInt16Number out[], void *rgbToLab)
{
    const auto ink = [&](int i) { return in[i] / 65535.0; };
    // Black scales all three channels: full black alone leaves 0.15 of each. Full cyan alone gives
    // about 0.015, 0.8 and 1 for red, green and blue.
    const double paper = (1 - 0.85 * ink(3)) * (1 - 0.1 * ink(0) * ink(1) * ink(2));
    cmsFloat64Number rgb[3] = {std::pow(1 - 0.95 * ink(0), 1.4) * paper,
                               (1 - 0.9 * ink(1)) * (1 - 0.2 * ink(0)) * paper, (1 - 0.9 * ink(2)) * paper};
    cmsCIELab lab;
    cmsDoTransform(rgbToLab, rgb, &lab, 1);
    cmsFloat2LabEncoded(out, &lab);
    // A zero return would stop the sampling of the grid.
    return TRUE;
}

}  // namespace

QByteArray madeCmykProfile()
{
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
    cmsHTRANSFORM rgbToLab = cmsCreateTransform(srgb, TYPE_RGB_DBL, lab, TYPE_Lab_DBL, INTENT_RELATIVE_COLORIMETRIC, 0);
    cmsHPROFILE cmyk = cmsCreateProfilePlaceholder(nullptr);
    // Set before the table is written, since the version decides how the tag is stored: from 4 on,
    // as lutAToB.
    cmsSetProfileVersion(cmyk, 4.3);
    cmsSetDeviceClass(cmyk, cmsSigInputClass);
    cmsSetColorSpace(cmyk, cmsSigCmykData);
    cmsSetPCS(cmyk, cmsSigLabData);
    cmsPipeline *table = cmsPipelineAlloc(nullptr, 4, 3);
    // Nine steps for each of four inks make 9^4 = 6561 nodes, each holding three Lab values.
    cmsStage *grid = cmsStageAllocCLut16bit(nullptr, 9, 4, 3, nullptr);
    // Calls inkToLab for every node at once, so rgbToLab must live until here and can be deleted
    // afterwards.
    cmsStageSampleCLut16bit(grid, inkToLab, rgbToLab, 0);
    // Curves around the grid, as a lutAToB holds it; none given is none applied.
    cmsPipelineInsertStage(table, cmsAT_END, cmsStageAllocToneCurves(nullptr, 4, nullptr));
    // The pipeline owns the stages inserted into it, so freeing it frees the grid too; cmsWriteTag
    // has stored its own copy by then.
    cmsPipelineInsertStage(table, cmsAT_END, grid);
    cmsPipelineInsertStage(table, cmsAT_END, cmsStageAllocToneCurves(nullptr, 3, nullptr));
    cmsWriteTag(cmyk, cmsSigAToB0Tag, table);
    cmsPipelineFree(table);
    cmsDeleteTransform(rgbToLab);
    cmsCloseProfile(lab);
    cmsCloseProfile(srgb);
    return iccBytes(cmyk);
}
