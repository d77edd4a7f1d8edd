#include "model/chunked_vector.h"

#include <gtest/gtest.h>

#include <deque>
#include <random>
#include <string>
#include <vector>

namespace yarshift {
namespace {

// Appends and removals at the back, across chunk edges and back again,
// against a deque: the same elements in the same order, each where it was
// when it was appended, and an element appended after a removal starts
// value-initialised.
TEST(ChunkedVector, KeepsElementsWhereTheyWereAppended) {
  ChunkedVector<std::string, 4> store;
  std::deque<std::string> model;
  std::vector<const std::string*> addresses;
  std::mt19937 random(7);
  for (int step = 0; step < 2000; ++step) {
    if (!model.empty() && random() % 3 == 0) {
      store.pop_back();
      model.pop_back();
      addresses.pop_back();
      continue;
    }
    std::string& added = store.emplace_back();
    ASSERT_TRUE(added.empty()) << step;
    added = std::to_string(step);
    model.push_back(added);
    addresses.push_back(&added);

    ASSERT_EQ(store.size(), model.size());
    ASSERT_EQ(&store.back(), addresses.back());
  }
  ASSERT_FALSE(model.empty());
  EXPECT_EQ(&store.front(), addresses.front());
  size_t n = 0;
  for (const std::string& element : store) {
    ASSERT_EQ(element, model[n]) << n;
    ASSERT_EQ(&element, addresses[n]) << n;
    ASSERT_EQ(&store[n], addresses[n]) << n;
    ++n;
  }
  EXPECT_EQ(n, model.size());
}

}  // namespace
}  // namespace yarshift
