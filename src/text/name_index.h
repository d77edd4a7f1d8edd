// A flat index from names, compared without regard to ASCII case, to the
// numbers of the entries of a table: open addressing with linear probing in
// one array, the hash of each name kept beside its number, so a look-up
// makes no lowered copy of the name and mostly touches one cache line.
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "text/scanner.h"

namespace yarshift {

// The hash of `name` with every ASCII capital taken as its small letter,
// taken eight characters at a time.
inline uint32_t HashNoCase(std::string_view name) {
  constexpr uint64_t kMultiplier = 0x9e3779b97f4a7c15ull;
  uint64_t hash = name.size() * kMultiplier;
  size_t at = 0;
  for (; at + 8 <= name.size(); at += 8) {
    uint64_t word;
    std::memcpy(&word, name.data() + at, 8);
    hash = (hash ^ FoldCase8(word)) * kMultiplier;
    hash ^= hash >> 29;
  }
  if (at < name.size()) {
    hash = (hash ^ FoldCase8(LoadShort(name.data() + at, name.size() - at))) * kMultiplier;
  }
  // The low bits choose the slot: fold the high ones in, so names that
  // differ in a digit do not crowd into a few runs.
  hash ^= hash >> 32;
  hash *= 0xc2b2ae3d27d4eb4full;
  hash ^= hash >> 29;
  return static_cast<uint32_t>(hash);
}

struct NameIndex {
  struct Slot {
    uint32_t hash = 0;
    uint32_t number = 0;  // entry number + 1; 0 marks a free slot
  };
  std::vector<Slot> slots;  // a power of two in size, or empty
  size_t count = 0;
};

// FindName for a caller that has taken `hash`, HashNoCase(name), already.
template <class NameOf>
int64_t FindHashedName(const NameIndex& index, std::string_view name, uint32_t hash,
                       const NameOf& nameOf) {
  if (index.slots.empty()) return -1;
  const size_t mask = index.slots.size() - 1;
  for (size_t at = hash & mask;; at = (at + 1) & mask) {
    const NameIndex::Slot& slot = index.slots[at];
    if (slot.number == 0) return -1;
    if (slot.hash == hash && EqualsNoCase(nameOf(slot.number - 1), name)) return slot.number - 1;
  }
}

// The number of the entry named `name` (any case), or -1. `nameOf(n)` gives
// the name of entry n.
template <class NameOf>
int64_t FindName(const NameIndex& index, std::string_view name, const NameOf& nameOf) {
  if (index.slots.empty()) return -1;
  return FindHashedName(index, name, HashNoCase(name), nameOf);
}

// Files entry `number` under `name`; returns whether it did. A name
// already filed keeps its entry: the first entry of a name is the one found.
template <class NameOf>
bool InsertName(NameIndex& index, std::string_view name, uint32_t number, const NameOf& nameOf) {
  if ((index.count + 1) * 4 > index.slots.size() * 3) {
    // Grown at three quarters full; the stored hashes place every entry
    // again without reading its name.
    std::vector<NameIndex::Slot> old(index.slots.empty() ? 64 : index.slots.size() * 2);
    old.swap(index.slots);
    const size_t mask = index.slots.size() - 1;
    for (const NameIndex::Slot& slot : old) {
      if (slot.number == 0) continue;
      size_t at = slot.hash & mask;
      while (index.slots[at].number != 0) at = (at + 1) & mask;
      index.slots[at] = slot;
    }
  }
  const uint32_t hash = HashNoCase(name);
  const size_t mask = index.slots.size() - 1;
  size_t at = hash & mask;
  for (; index.slots[at].number != 0; at = (at + 1) & mask) {
    const NameIndex::Slot& slot = index.slots[at];
    if (slot.hash == hash && EqualsNoCase(nameOf(slot.number - 1), name)) return false;
  }
  index.slots[at] = {hash, number + 1};
  ++index.count;
  return true;
}

// Takes `name` out of the index; nothing happens when it is not there. The
// slots after it move up, so that no search stops early at the gap.
template <class NameOf>
void EraseName(NameIndex& index, std::string_view name, const NameOf& nameOf) {
  int64_t found = FindName(index, name, nameOf);
  if (found < 0) return;
  const size_t mask = index.slots.size() - 1;
  size_t gap = HashNoCase(name) & mask;
  while (index.slots[gap].number != static_cast<uint32_t>(found) + 1) gap = (gap + 1) & mask;
  for (size_t at = (gap + 1) & mask; index.slots[at].number != 0; at = (at + 1) & mask) {
    // A slot may fill the gap when its home lies cyclically outside (gap, at].
    size_t home = index.slots[at].hash & mask;
    bool movable = gap <= at ? (home <= gap || home > at) : (home <= gap && home > at);
    if (!movable) continue;
    index.slots[gap] = index.slots[at];
    gap = at;
  }
  index.slots[gap] = {};
  --index.count;
}

}  // namespace yarshift
