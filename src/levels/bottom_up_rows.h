#pragma once
// The source rows of a picture that arrives bottom row first (a BMP, say),
// each kept from its arrival until every target row it has a share in is
// complete. A target row is complete once its top source row has come; its
// rows are then added top to bottom, as a top-down picture adds them, so
// both orders give the same sums to the last bit.
#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

#include "levels/area_scaling.h"

namespace blokaro {

template <typename Value>
class BottomUpRows {
public:
    // Forgets the rows kept (their storage is used again), for a picture of targetRows rows.
    void clear(int targetRows) {
        for (Kept& kept : kept_) spare_.push_back(std::move(kept.values));
        kept_.clear();
        lowestComplete_ = targetRows;
    }

    // The row to fill with source row y's values, width of them; then arrived(y).
    std::vector<Value>& take(int y, std::size_t width) {
        kept_.push_back({y, {}});
        std::vector<Value>& values = kept_.back().values;
        if (!spare_.empty()) {
            values = std::move(spare_.back());
            spare_.pop_back();
        }
        values.resize(width);
        return values;
    }

    // Source row y is filled: for each target row that it completes, every
    // share of that target's sources, top to bottom, goes to
    // add(target, row, share); then the rows no target needs any more go.
    template <typename Add>
    void arrived(int y, const AreaAxis& down, Add add) {
        const std::size_t firstShare = down.first[static_cast<std::size_t>(y)];
        for (std::size_t s = down.first[static_cast<std::size_t>(y) + 1]; s-- > firstShare;) {
            const int target = down.shares[s].target;
            const auto t = static_cast<std::size_t>(target);
            if (down.sourceBegin[t] != y) continue;
            const int highest = kept_.front().y;
            for (int source = down.sourceBegin[t]; source < down.sourceEnd[t]; ++source) {
                const std::vector<Value>& row = kept_[static_cast<std::size_t>(highest - source)].values;
                const std::size_t end = down.first[static_cast<std::size_t>(source) + 1];
                for (std::size_t share = down.first[static_cast<std::size_t>(source)]; share < end; ++share)
                    if (down.shares[share].target == target) add(target, row, share);
            }
            lowestComplete_ = std::min(lowestComplete_, target);
        }
        while (!kept_.empty()) {
            const int highest = kept_.front().y;
            if (down.shares[down.first[static_cast<std::size_t>(highest)]].target < lowestComplete_) break;
            spare_.push_back(std::move(kept_.front().values));
            kept_.erase(kept_.begin());
        }
    }

private:
    struct Kept {
        int y;
        std::vector<Value> values;
    };
    std::vector<Kept> kept_;  // the highest row (the first to come) first
    std::vector<std::vector<Value>> spare_;
    int lowestComplete_ = 0;
};

}  // namespace blokaro
