// Tests of the append-only block list.
#include "model/chunked_list.h"

#include <gtest/gtest.h>

#include <numeric>

TEST(ChunkedListTest, KeepsOrderAndAddressesAcrossManyBlocks) {
  ChunkedList<int> list;
  std::vector<const int*> addresses;
  const int n = 20000;  // well past the doubling blocks into the fixed-size ones
  // push_back returns the stored element itself, so its address can be noted here and compared
  // once all the blocks have been added.
  for (int i = 0; i < n; ++i) addresses.push_back(&list.push_back(i));
  ASSERT_EQ(list.size(), static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    ASSERT_EQ(list[static_cast<std::size_t>(i)], i);
    ASSERT_EQ(&list[static_cast<std::size_t>(i)], addresses[static_cast<std::size_t>(i)]);
  }
  int expected = 0;
  // Iteration must cross block borders in the same order as indexing, and end after exactly n
  // values.
  for (int value : list) ASSERT_EQ(value, expected++);
  EXPECT_EQ(expected, n);
  EXPECT_EQ(list.back(), n - 1);
}

TEST(ChunkedListTest, EmptyListIteratesNothing) {
  ChunkedList<int> list;
  EXPECT_TRUE(list.empty());
  EXPECT_EQ(list.begin(), list.end());
}
