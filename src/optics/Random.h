#pragma once

#include <cmath>
#include <cstdint>

namespace orvanta::optics::detail {

inline std::uint64_t mix64(std::uint64_t z)
{
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

// A counter-based stream: draw i of block b is mix64(key + (b * 2^32 + i) * gamma), gamma
// odd, so no two draws of one seed share an input and any block can be drawn on its own.
class BlockStream {
public:
    BlockStream(std::uint64_t seed, std::uint64_t block)
        : key_(mix64(seed ^ 0x6A09E667F3BCC909ULL))
        , counter_(block << 32)
    {
    }

    std::uint64_t next() { return mix64(key_ + (counter_++) * kGamma); }
    // [0, 1)
    double uniform() { return static_cast<double>(next() >> 11) * 0x1p-53; }
    // (-1, 1)
    double symmetric() { return static_cast<double>(next() >> 11) * 0x1p-52 - 1.0; }

    // Two values in (-1, 1) from one draw, 32 bits each: enough for a point of the aperture
    // (R 2^-31) or of the sun's disc, at half the draws.
    void symmetricPair(double& a, double& b)
    {
        const std::uint64_t v = next();
        a = static_cast<double>(v >> 32) * 0x1p-31 - 1.0;
        b = static_cast<double>(v & 0xFFFFFFFFu) * 0x1p-31 - 1.0;
    }

    // Two values in [0, 1) from one draw, 32 bits each.
    void uniformPair(double& a, double& b)
    {
        const std::uint64_t v = next();
        a = static_cast<double>(v >> 32) * 0x1p-32;
        b = static_cast<double>(v & 0xFFFFFFFFu) * 0x1p-32;
    }

    // A pair of standard normal deviates (Marsaglia's polar method).
    void normals(double& g1, double& g2)
    {
        double a, b, s;
        do {
            a = symmetric();
            b = symmetric();
            s = a * a + b * b;
        } while (s >= 1 || s == 0);
        const double m = std::sqrt(-2 * std::log(s) / s);
        g1 = a * m;
        g2 = b * m;
    }

private:
    static constexpr std::uint64_t kGamma = 0x9E3779B97F4A7C15ULL;
    std::uint64_t key_;
    std::uint64_t counter_;
};

}  // namespace orvanta::optics::detail
