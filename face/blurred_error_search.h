#pragma once

#include <QtGlobal>
#include <array>
#include <vector>

// One channel of a dithered face, and screened passes of a local search
// that lower what the eye sees of its error: the difference of light between
// the levels chosen and the picture, blurred with a Gaussian of sigma 1 pixel
// (about how a screen looks from a normal distance). Error diffusion decides
// each pixel once, looking only behind it; a pass looks at each pixel with
// its whole neighbourhood known and takes the move that lowers the blurred
// error most, if any: the pixel to the other of its two levels, or its level
// swapped with a side neighbour's. Every pixel stays on one of the two
// levels around its own value. Integer arithmetic in a fixed order: the same
// result everywhere.
//
// An object keeps its buffers from one face to the next.
class BlurredErrorSearch {
    // A code value's place on each of the two levels around it (the lower
    // first): the level number, the error of light and the change of light
    // to the other one (0 on a level), in eighths of CubeLight's units, so
    // that the weighed error stays within int. Placing a pixel takes one
    // look-up and no branch, which the grain of a dither would make
    // unpredictable.
    struct Option {
        int error, step;
        quint8 level;
    };
    using Options = std::array<Option, 2>;
    static const std::array<Options, 256> &optionTable();

public:
    // How far a pixel's light weighs in the search, pixels each way.
    static constexpr int Reach = 4;
    // The screened passes over the channel.
    static constexpr int Passes = 2;

    // A channel of width x height pixels. Every pixel is then placed, or
    // left out (transparent ones: they neither move nor weigh).
    void reset(int width, int height);

    // One row of the channel, where its pixels are placed.
    struct Row {
        quint8 *chosen;
        int *error, *step;
        const Options *options;

        // The pixel of that code value (0 to 255) on the upper or the lower
        // of the two levels around it.
        void place(int x, int code, bool up)
        {
            const Option &option = options[code][up];
            chosen[x] = option.level;
            error[x] = option.error;
            step[x] = option.step;
        }
        void leaveOut(int x) { error[x] = step[x] = 0; }
    };
    Row row(int y)
    {
        const size_t i = index(0, y);
        return {m_chosen.data() + i, m_error.data() + i, m_step.data() + i, optionTable().data()};
    }

    // The passes over the pixels placed.
    void refine();
    // A pixel's level number.
    int level(int x, int y) const { return m_chosen[index(x, y)]; }

private:
    // Every plane has Reach pixels of margin each side, so that nothing near
    // an edge needs a test: the margin cannot move and weighs nothing.
    size_t index(int x, int y) const { return static_cast<size_t>(y + Reach) * m_stride + x + Reach; }
    void weighError();
    void screen();
    void visit(size_t i);
    void flip(size_t i);

    int m_width = 0, m_height = 0, m_stride = 0;
    // Planes of the channel, row by row with the margin:
    std::vector<int> m_weighted;  // the error weighed with the autocorrelation of the blur
    std::vector<int> m_across;  // the error weighed across only, on the way
    std::vector<int> m_error;  // the error of light of the level chosen
    std::vector<int> m_step;  // the change of light to the pixel's other level, 0 if it cannot move
    std::vector<quint8> m_chosen;  // the level numbers
    std::vector<quint8> m_screened;  // whether a move there lowered the error before the pass began
    std::vector<quint8> m_edge;  // whether a swap across an edge did, on the way
};
