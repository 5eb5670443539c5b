#pragma once
// A goal measured as a ratio: each iteration times the step under test and a
// baseline side by side, so both see the same machine at the same moment; the
// medians and their ratio are reported as counters.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace blokaro::bench {

// A copy baseline's destination: bytes of area (4096 more than the copy
// needs) that start at the same offset within a page as source. glibc's
// memcpy on some AMD processors (rep movsb) is over ten times slower when the
// destination lies a few bytes past the source modulo 4096, and that would
// flatter a ratio by chance of the heap's layout.
inline std::uintptr_t pageOffset(const void* p) { return reinterpret_cast<std::uintptr_t>(p) % 4096; }
inline std::uint8_t* samePageOffset(std::vector<std::uint8_t>& area, const void* source) {
    return area.data() + (pageOffset(source) + 4096 - pageOffset(area.data())) % 4096;
}
// The first page boundary in area.
inline std::uint8_t* pageStart(std::vector<std::uint8_t>& area) {
    return area.data() + (4096 - pageOffset(area.data())) % 4096;
}

class RatioTimer {
public:
    template <typename Step>
    void timeCandidate(Step step) {
        candidate_.push_back(timed(step));
    }
    template <typename Step>
    void timeBaseline(Step step) {
        baseline_.push_back(timed(step));
    }

    // Sets "<name>_us", "<baselineName>_us" and "ratio" (candidate over baseline).
    void report(benchmark::State& state, const std::string& name, const std::string& baselineName) {
        const double candidate = median(candidate_);
        const double baseline = median(baseline_);
        state.counters[name + "_us"] = candidate;
        state.counters[baselineName + "_us"] = baseline;
        state.counters["ratio"] = baseline > 0 ? candidate / baseline : 0;
    }

private:
    template <typename Step>
    static double timed(Step step) {
        const auto start = std::chrono::steady_clock::now();
        step();
        return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
    }
    static double median(std::vector<double> samples) {
        if (samples.empty()) return 0;
        const auto middle = samples.begin() + static_cast<std::ptrdiff_t>(samples.size() / 2);
        std::nth_element(samples.begin(), middle, samples.end());
        return *middle;
    }

    std::vector<double> candidate_;
    std::vector<double> baseline_;
};

}  // namespace blokaro::bench
