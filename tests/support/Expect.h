// Checks of what a response holds and in which order.
//
//   EXPECT_IN_ORDER(result.out, {"<table", "Jane Roe", "John Smith", "</table>"});
//   EXPECT_TRUE(inOrder(text, {...}));   // the same, as an assertion result
//   EXPECT_EQ(1u, occurrences(text, "Number of matches:"));
#ifndef QUORLEX_TESTS_SUPPORT_EXPECT_H
#define QUORLEX_TESTS_SUPPORT_EXPECT_H

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

namespace quorlex::test {

// Succeeds when every fragment occurs in text, each one starting at or
// after the end of the one before. The failure message names the first
// fragment that is missing or out of order, says whether and where it
// occurs elsewhere, and shows the text around the point where the search
// stood.
::testing::AssertionResult inOrder(const std::string& text, const std::vector<std::string>& fragments);

// Succeeds when fragment does not occur in text; otherwise shows where it does.
::testing::AssertionResult lacks(const std::string& text, const std::string& fragment);

// Number of non-overlapping occurrences of fragment in text.
std::size_t occurrences(const std::string& text, const std::string& fragment);

// The text around offset, with line ends made visible, for messages.
std::string excerpt(const std::string& text, std::size_t offset, std::size_t radius = 120);

} // namespace quorlex::test

#define EXPECT_IN_ORDER(text, ...) EXPECT_TRUE(::quorlex::test::inOrder((text), __VA_ARGS__))
#define ASSERT_IN_ORDER(text, ...) ASSERT_TRUE(::quorlex::test::inOrder((text), __VA_ARGS__))

#endif
