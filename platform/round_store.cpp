/*
 * Keeps round records in memory, in a map by machine and then by round number. The inner map's
 * ascending order is what trimming, Newest and LastNumber rely on.
 */
#include "platform/round_store.h"

#include <utility>

namespace platform {

bool MemoryRoundStore::Save(const std::string& machine, std::int64_t number, const std::string& record) {
    auto& rounds = rounds_[machine];
    std::string& kept = rounds[number];
    // A round saved again as its prizes come reuses its text's room; room to spare keeps a
    // longer text from moving it.
    if (kept.capacity() < record.size()) kept.reserve(2 * record.size());
    kept.assign(record);
    // Drops the numbers up to number - kKeptPerMachine: if that constant were 3, saving round 10
    // would leave 8, 9 and 10. Higher numbers already stored stay.
    rounds.erase(rounds.begin(), rounds.upper_bound(number - kKeptPerMachine));
    return true;
}

// Replaces a record of the same number and, unlike Save, trims nothing.
void MemoryRoundStore::Restore(const std::string& machine, std::int64_t number, std::string record) {
    rounds_[machine][number] = std::move(record);
}

std::vector<StoredRound> MemoryRoundStore::Newest(const std::string& machine, int count) const {
    std::vector<StoredRound> out;
    auto it = rounds_.find(machine);
    if (it == rounds_.end()) return out;
    // Walks back from the highest number; a count of 0 or less gives an empty list.
    for (auto r = it->second.rbegin(); r != it->second.rend() && static_cast<int>(out.size()) < count; ++r)
        out.push_back({r->first, r->second});
    return out;
}

std::int64_t MemoryRoundStore::LastNumber(const std::string& machine) const {
    auto it = rounds_.find(machine);
    // 0 stands for a machine without rounds.
    return it == rounds_.end() || it->second.empty() ? 0 : it->second.rbegin()->first;
}

std::int64_t MemoryRoundStore::Count(const std::string& machine) const {
    auto it = rounds_.find(machine);
    return it == rounds_.end() ? 0 : static_cast<std::int64_t>(it->second.size());
}

}  // namespace platform
