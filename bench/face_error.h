#pragma once

#include <QImage>
#include <array>
#include <vector>

// How far a face is from the crop it was made of, as the eye sees it from a
// normal distance: every measure blurs both, and compares them over the
// crop's opaque pixels at least Inset pixels inside the circle's edge, where
// the clock shows the face and not its own background. A face is read by its
// colours alone; outside the crop's opaque pixels both count as black.
class FaceError {
public:
    explicit FaceError(const QImage &crop);

    // The root mean square over the three channels of the difference of
    // code values (0 to 255), blurred with a Gaussian of sigma 1 pixel.
    double codeValues(const QImage &face) const;
    // The same of the light a screen gives (0 for none to 255 for full):
    // what the screen adds up, so a face too light in the shadows shows.
    double light(const QImage &face) const;
    // Like S-CIELAB: light to opponent colours, each blurred as the eye
    // blurs it at 33 samples a degree (a 96 dpi screen at about 50 cm), then
    // CIELAB; the root mean square Delta E.
    double spatialDeltaE(const QImage &face) const;

    // The mean light of the pixels measured, 0 to 1 in each channel, as
    // CIELAB's lightness.
    double meanLightness(const QImage &face) const;

    static constexpr int Inset = 3;  // pixels

private:
    using Plane = std::vector<double>;
    using Planes = std::array<Plane, 3>;

    // The picture's channels through the function, 0 where the crop is not
    // opaque.
    template <typename Value>
    Planes planes(const QImage &picture, Value value) const;
    Planes opponentsBlurred(const QImage &picture) const;
    double rms(const Planes &face, const Planes &crop) const;

    QImage m_crop;
    std::vector<bool> m_measured;
};
