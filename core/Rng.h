#pragma once
// A seedable generator of our own, so that a seed gives the same numbers with every compiler and
// standard library (the standard distributions differ between them): xoshiro256** seeded
// through SplitMix64, unbiased integer draws by Lemire's method, real draws over closed ranges.
#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include <QList>

namespace nookery {

class Rng {
public:
    Rng();  // seeded with 0 until the first seed() call
    explicit Rng(std::uint64_t seed) { this->seed(seed); }

    void seed(std::uint64_t value);
    std::uint64_t next_u64();
    std::uint32_t next_u32() { return static_cast<std::uint32_t>(next_u64() >> 32); }

    // Uniform integer in [lo, hi], both ends included; lo > hi gives lo. Every call, a one-value
    // range included, takes at least one draw.
    std::int64_t randi_range(std::int64_t lo, std::int64_t hi);
    // Uniform real in [lo, hi], both ends reachable.
    double randf_range(double lo, double hi);

    // Fisher–Yates: the same permutation for the same generator state everywhere.
    template <typename List>
    void shuffle(List& list) {
        for (std::int64_t i = static_cast<std::int64_t>(list.size()) - 1; i > 0; --i) {
            const auto j = randi_range(0, i);
            using std::swap;
            swap(list[i], list[j]);
        }
    }

private:
    std::uint64_t bounded(std::uint64_t span);  // uniform in [0, span)
    std::array<std::uint64_t, 4> state_{};
};

// One SplitMix64 step: the seeding expander, exposed for its reference test.
std::uint64_t splitmix64_next(std::uint64_t& state);

// The process-wide source, seeded from the operating system once per run: every list shuffle
// and the device id use it, never the per-level generator.
Rng& process_random();

}  // namespace nookery
