// tessaly-huffman-floor FILE.jpg: the least work that finds damage anywhere
// in a JPEG's scan data. libjpeg-turbo's skip of whole rows decodes their
// entropy-coded data without the inverse DCT, colour conversion or
// upsampling; the last row is read, so the decoder reaches the end of the
// stream. bench/compare.sh times it as the floor of an export at zoom 0.
#include <cstdio>
#include <jpeglib.h>
#include <vector>

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fputs("usage: tessaly-huffman-floor FILE.jpg\n", stderr);
        return 2;
    }
    std::FILE *file = std::fopen(argv[1], "rb");
    if (!file) {
        std::perror(argv[1]);
        return 1;
    }
    jpeg_decompress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);  // a damaged file ends the program with libjpeg's message
    jpeg_create_decompress(&info);
    jpeg_stdio_src(&info, file);
    jpeg_read_header(&info, TRUE);
    jpeg_start_decompress(&info);
    std::vector<JSAMPLE> row(std::size_t(info.output_width) * std::size_t(info.output_components));
    JSAMPROW rows[] = {row.data()};
    jpeg_skip_scanlines(&info, info.output_height - 1);
    jpeg_read_scanlines(&info, rows, 1);
    jpeg_finish_decompress(&info);
    const bool warned = errors.num_warnings > 0;
    jpeg_destroy_decompress(&info);
    std::fclose(file);
    return warned ? 1 : 0;
}
