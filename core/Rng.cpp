#include "core/Rng.h"

#include <random>

namespace nookery {

namespace {
constexpr std::uint64_t rotl(std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
}  // namespace

std::uint64_t splitmix64_next(std::uint64_t& state) {
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

Rng::Rng() { seed(0); }

void Rng::seed(std::uint64_t value) {
    std::uint64_t sm = value;
    for (auto& word : state_) word = splitmix64_next(sm);
}

std::uint64_t Rng::next_u64() {
    const std::uint64_t result = rotl(state_[1] * 5, 7) * 9;
    const std::uint64_t t = state_[1] << 17;
    state_[2] ^= state_[0];
    state_[3] ^= state_[1];
    state_[1] ^= state_[2];
    state_[0] ^= state_[3];
    state_[2] ^= t;
    state_[3] = rotl(state_[3], 45);
    return result;
}

std::uint64_t Rng::bounded(std::uint64_t span) {
    // Lemire's nearly divisionless method; rejects the few low products that would bias it.
    unsigned __int128 m = static_cast<unsigned __int128>(next_u64()) * span;
    auto low = static_cast<std::uint64_t>(m);
    if (low < span) {
        const std::uint64_t threshold = (0 - span) % span;
        while (low < threshold) {
            m = static_cast<unsigned __int128>(next_u64()) * span;
            low = static_cast<std::uint64_t>(m);
        }
    }
    return static_cast<std::uint64_t>(m >> 64);
}

std::int64_t Rng::randi_range(std::int64_t lo, std::int64_t hi) {
    // A one-value range still uses up its draw, so every later draw of the level stays where it
    // would be whatever the range held.
    if (hi <= lo) {
        next_u64();
        return lo;
    }
    const std::uint64_t span_minus_one = static_cast<std::uint64_t>(hi) - static_cast<std::uint64_t>(lo);
    if (span_minus_one == UINT64_MAX) return static_cast<std::int64_t>(next_u64());
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(lo) + bounded(span_minus_one + 1));
}

double Rng::randf_range(double lo, double hi) {
    // 53 random bits over 2^53 - 1 steps: both ends of the range can come up.
    const double unit = static_cast<double>(next_u64() >> 11) / 9007199254740991.0;
    return lo + (hi - lo) * unit;
}

Rng& process_random() {
    static Rng source([] {
        std::random_device device;
        return (static_cast<std::uint64_t>(device()) << 32) ^ device();
    }());
    return source;
}

}  // namespace nookery
