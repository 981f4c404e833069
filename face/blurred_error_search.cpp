#include "face/blurred_error_search.h"

#include "face/cube_light.h"
#include <algorithm>

namespace {

// The blurred error is E = sum over pixels of (g * e)^2, with e the error of
// light and g the sigma 1 Gaussian. Changing one pixel's light by a changes
// E by 2 a (c * e) + a^2 c(0), where c, g's autocorrelation, is the Gaussian
// of sigma sqrt 2: exp(-r^2 / 4). Its taps up to Pad pixels out, 64 at the
// centre, across times down (so the table is exactly separable).
constexpr int Pad = BlurredErrorSearch::Reach;
constexpr std::array<int, 2 * Pad + 1> Taps{1, 7, 24, 50, 64, 50, 24, 7, 1};
constexpr int Centre = Taps[Pad] * Taps[Pad];
constexpr int Side = Taps[Pad] * Taps[Pad + 1];  // a side neighbour's weight
constexpr int TapSum = 1 + 7 + 24 + 50 + 64 + 50 + 24 + 7 + 1;
// A swap moves one pixel's light by a and its neighbour's by -a: c across
// them, less c a pixel on, from the first one's reach to the other's.
constexpr std::array<int, 2 *Pad + 2> Swapped = [] {
    std::array<int, 2 * Pad + 2> taps{};
    for (int k = 0; k <= 2 * Pad + 1; ++k)
        taps[k] = (k <= 2 * Pad ? Taps[k] : 0) - (k >= 1 ? Taps[k - 1] : 0);
    return taps;
}();

constexpr int Shift = 3;  // light in eighths of CubeLight's units
constexpr int WidestGap = (CubeLight::One - CubeLight::One / 2) >> Shift;  // more than 255's less 192's
static_assert(static_cast<long long>(WidestGap) * TapSum * TapSum * 2 < (1LL << 31));

// Whether a change of light by step (either sign) lowers E, given the slope
// of E along it: the weighed error (of the pixel, or of the pixel less its
// partner's in a swap, halved for a move of one pixel) plus the step times
// the move's weight on itself.
inline bool lowers(int step, int slope) { return (step > 0 ? slope : -slope) < 0; }

// The taps times the values from, every apart; they are symmetric.
inline int weighed(const int *from, size_t apart)
{
    int sum = Taps[Pad] * from[Pad * apart];
    for (int d = 0; d < Pad; ++d)
        sum += Taps[d] * (from[d * apart] + from[(2 * Pad - d) * apart]);
    return sum;
}

}  // namespace

const std::array<BlurredErrorSearch::Options, 256> &BlurredErrorSearch::optionTable()
{
    static const auto table = [] {
        std::array<Options, 256> table;
        for (int code = 0; code < 256; ++code) {
            const CubeLight::Around &around = CubeLight::around()[code];
            const int light = around.light >> Shift;
            const int below = around.belowLight >> Shift, above = around.aboveLight >> Shift;
            table[code] = {Option{below - light, above - below, around.below},
                           Option{above - light, below - above, around.above}};
        }
        // The screen tells the two levels of a pixel apart by their gap.
        for (int level = 1; level + 1 < ColourCube::Levels; ++level)
            Q_ASSERT(CubeLight::ofLevels()[level] - CubeLight::ofLevels()[level - 1] <
                     CubeLight::ofLevels()[level + 1] - CubeLight::ofLevels()[level]);
        return table;
    }();
    return table;
}

void BlurredErrorSearch::reset(int width, int height)
{
    const bool same = width == m_width && height == m_height && !m_chosen.empty();
    m_width = width, m_height = height, m_stride = width + 2 * Pad;
    if (same)
        return;
    const size_t size = static_cast<size_t>(m_stride) * (m_height + 2 * Pad);
    m_weighted.assign(size, 0);
    m_across.assign(size, 0);
    m_error.assign(size, 0);
    m_step.assign(size, 0);
    m_chosen.assign(size, 0);
    m_screened.assign(size, 0);
    m_edge.assign(size, 0);
}

// The screen comes first, for the whole channel at once; the pass then
// visits the pixels it found in order, each with all moves made before it
// known. A pixel a move has changed since the screen may have lost its move
// or found one: the visit decides.
// Each pass screens the whole channel at once, then visits the pixels the
// screen found in order, each with all moves made before it known: a pixel
// a move has changed since the screen may have lost its move (the visit
// decides) or found one (the next pass sees it). The second pass finds
// about half as many moves again as the first, for much less time.
void BlurredErrorSearch::refine()
{
    if (m_width == 0 || m_height == 0)
        return;
    weighError();
    for (int pass = 0; pass < Passes; ++pass) {
        screen();
        for (int y = 0; y < m_height; ++y) {
            const size_t start = index(0, y);
            for (size_t i = start; i < start + m_width; ++i)
                if (m_screened[i])
                    visit(i);
        }
    }
}

// m_weighted = c * e, across then down. The taps are constants to the
// compiler, which makes their products shifts and adds over many pixels at
// once; the sizes are copied so that no store could change them.
void BlurredErrorSearch::weighError()
{
    const int *error = m_error.data();
    int *across = m_across.data();
    const size_t size = m_across.size();
    for (size_t i = Pad; i + Pad < size; ++i)
        across[i] = weighed(error + i - Pad, 1);
    const int stride = m_stride;
    const size_t first = index(-Pad, 0), last = index(-Pad, m_height);
    int *weighted = m_weighted.data();
    for (size_t i = first; i < last; ++i)
        weighted[i] = weighed(across + i - Pad * stride, stride);
}

// Whether some move at each pixel lowers E, without branches, which the
// grain of a dither would make unpredictable; one simple loop a kind of
// move, which the compiler does for many pixels at once. Two pixels can
// swap when they lie between the same two levels (no other swap keeps both
// to their own) on different ones: when their steps are opposite, since the
// gaps between neighbouring levels all differ. A swap lowers E from either
// end alike. A pixel that cannot move has no step.
void BlurredErrorSearch::screen()
{
    const int *weighted = m_weighted.data();
    const int *step = m_step.data();
    quint8 *screened = m_screened.data();
    quint8 *edge = m_edge.data();
    const size_t first = index(0, 0), last = index(0, m_height);
    for (size_t i = first; i < last; ++i)
        screened[i] = lowers(step[i], weighted[i] + step[i] * (Centre / 2));
    for (const size_t apart : {size_t{1}, static_cast<size_t>(m_stride)}) {
        for (size_t i = first - apart; i < last; ++i)
            edge[i] = (step[i + apart] == -step[i]) &
                      lowers(step[i], weighted[i] - weighted[i + apart] + step[i] * (Centre - Side));
        for (size_t i = first; i < last; ++i)
            screened[i] |= edge[i] | edge[i - apart];
    }
    for (size_t i = first; i < last; ++i)
        screened[i] &= step[i] != 0;
}

namespace {

// Adds change times the kernel Down x Across to m_weighted from topLeft on.
// Both kernels are constants to the compiler: their products are shifts
// and adds, for many pixels at once.
template <const auto &Down, const auto &Across>
void spread(int *topLeft, size_t stride, int change)
{
    std::array<int, Across.size()> row;
    for (size_t k = 0; k < Across.size(); ++k)
        row[k] = change * Across[k];
    for (size_t dy = 0; dy < Down.size(); ++dy, topLeft += stride)
        for (size_t k = 0; k < Across.size(); ++k)
            topLeft[k] += Down[dy] * row[k];
}

}  // namespace

// Takes the move at pixel i that lowers E most, if any lowers it.
void BlurredErrorSearch::visit(size_t i)
{
    const qint64 a = m_step[i];
    const qint64 weighted = m_weighted[i];
    qint64 best = a * (2 * weighted + a * Centre);
    size_t partner = 0;
    for (const size_t n : {i - 1, i + 1, i - m_stride, i + m_stride}) {
        const qint64 change = m_step[n] == -a ? 2 * a * (weighted - m_weighted[n] + a * (Centre - Side)) : 0;
        if (change < best)
            best = change, partner = n;
    }
    if (best >= 0)
        return;
    const int change = m_step[i];
    flip(i);
    const size_t stride = m_stride;
    if (!partner) {
        spread<Taps, Taps>(m_weighted.data() + i - Pad * stride - Pad, stride, change);
        return;
    }
    flip(partner);
    // The first of the two in memory, and its change.
    const size_t first = std::min(i, partner);
    const int firstChange = first == i ? change : -change;
    int *topLeft = m_weighted.data() + first - Pad * stride - Pad;
    if (partner + 1 == i || i + 1 == partner)
        spread<Taps, Swapped>(topLeft, stride, firstChange);
    else
        spread<Swapped, Taps>(topLeft, stride, firstChange);
}

// Moves pixel i to its other level.
void BlurredErrorSearch::flip(size_t i)
{
    const int change = m_step[i];
    m_chosen[i] = static_cast<quint8>(m_chosen[i] + (change > 0 ? 1 : -1));
    m_step[i] = -change;
}
