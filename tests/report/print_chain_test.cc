#include "report/print_chain.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "report/chain.h"

namespace linktrail {
namespace {

namespace fs = std::filesystem;

link hop(int32_t toNet, int32_t toNode, int32_t fromNet, int32_t fromNode) {
  return link{toNet, toNode, fromNet, fromNode, 0};
}

// The report lines of a tree by the rule for one line: a column per ancestor,
// blank when that ancestor is the last child of its parent.
void drawTree(const Chain& chain, bool last, std::vector<bool>& ancestorsLast, std::size_t shift,
              std::string& out) {
  for (const bool ancestorLast : ancestorsLast) {
    out += ancestorLast ? ' ' : '\xB3';
    out.append(shift, ' ');
  }
  out += last ? '\xC0' : '\xC3';
  out.append(shift, '\xC4');
  out += std::to_string(chain.net) + "/" + std::to_string(chain.node) + "\r\n";
  ancestorsLast.push_back(last);
  for (std::size_t i = 0; i < chain.children.size(); ++i)
    drawTree(chain.children[i], i + 1 == chain.children.size(), ancestorsLast, shift, out);
  ancestorsLast.pop_back();
}

std::string drawTree(const Chain& root, std::size_t shift) {
  std::vector<bool> ancestorsLast;
  std::string out;
  drawTree(root, true, ancestorsLast, shift, out);
  return out;
}

// A spine of `levels` systems; every spine system but the deepest also has a
// leaf child, sorted before the next spine system on odd levels and after it
// on even ones, so the columns alternate between blank and vertical lines.
Chain spine(int32_t levels) {
  Chain root(0, 1);
  Chain* at = &root;
  for (int32_t level = 2; level <= levels; ++level) {
    Chain next(level, 1);
    Chain leaf(level, level % 2 == 0 ? 2 : 0);
    at->children = {level % 2 == 0 ? next : leaf, level % 2 == 0 ? leaf : next};
    at = &at->children[level % 2 == 0 ? 0 : 1];
  }
  return root;
}

// Prints a tree from depth 1 into a file of the test's own and reads it back.
class PrintChainTest : public testing::Test {
 protected:
  PrintChainTest()
      : path_(fs::current_path() /
              (std::string("print_chain_test.") +
               testing::UnitTest::GetInstance()->current_test_info()->name())) {}
  ~PrintChainTest() override { fs::remove(path_); }

  std::string print(const Chain& root, int32_t shift, std::vector<bool>& marks,
                    std::size_t budget = kMaxReportBytes) {
    FILE* file = std::fopen(path_.string().c_str(), "wb");
    EXPECT_NE(file, nullptr);
    if (file == nullptr) return "";
    int depth = 1;
    printChain(file, root, true, depth, marks, shift, budget);
    std::fclose(file);
    EXPECT_EQ(depth, 1);
    std::ifstream in(path_, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
  }

  fs::path path_;
};

TEST_F(PrintChainTest, ABudgetLeavesOutTheDeeperLevelsWithAMark) {
  // 0/1 - 1/1 - 2/1 - 3/1 - 4/1 ... 4/5 and 0/1 - 1/2: 124 bytes drawn whole
  // with Shift 1; each mark costs 25.
  Chain root(0, 1);
  root.children = {Chain(1, 1), Chain(1, 2)};
  root.children[0].children = {Chain(2, 1)};
  root.children[0].children[0].children = {Chain(3, 1)};
  for (int32_t node = 1; node <= 5; ++node)
    root.children[0].children[0].children[0].children.emplace_back(4, node);
  const std::string top =
      "\xC0\xC4"
      "0/1";
  const std::string one =
      "\r\n  \xC3\xC4"
      "1/1";
  const std::string two =
      "\r\n  \xB3 \xC0\xC4"
      "2/1";
  const std::string three =
      "\r\n  \xB3   \xC0\xC4"
      "3/1";
  std::string four;
  for (int node = 1; node <= 5; ++node)
    four += std::string("\r\n  \xB3     ") + (node < 5 ? "\xC3" : "\xC0") + "\xC4" + "4/" +
            std::to_string(node);
  const std::string rest =
      "\r\n  \xC0\xC4"
      "1/2\r\n";
  const std::string mark = " (deeper levels left out)";
  const struct {
    std::size_t budget;
    std::string text;
  } rows[] = {
      {kMaxReportBytes, top + one + two + three + four + rest},
      {124, top + one + two + three + four + rest},
      {123, top + one + two + three + mark + rest},
      {73, top + one + two + mark + rest},
      {60, top + one + mark + rest},
      {49, top + mark + "\r\n"},
      {31, "(deeper levels left out)\r\n"},
  };
  for (const auto& row : rows) {
    std::vector<bool> marks(256, false);
    const std::string text = print(root, 1, marks, row.budget);
    EXPECT_EQ(text, row.text) << row.budget;
    EXPECT_LE(text.size(), std::max<std::size_t>(row.budget, 26)) << row.budget;
    EXPECT_EQ(marks, std::vector<bool>(256, false)) << row.budget;
  }
}

TEST_F(PrintChainTest, NoTreeAndNoShiftDrawMoreThanTheBudget) {
  // 80,000 systems in a row would draw 12.8 GB with Shift 3; Shift 2000000000
  // makes the first line alone 2 GB.
  const Chain chain = spine(80000);
  std::vector<bool> marks(256, false);
  const std::string deep = print(chain, 3, marks);
  EXPECT_LE(deep.size(), kMaxReportBytes);
  EXPECT_GT(deep.size(), kMaxReportBytes - 100000);
  EXPECT_NE(deep.find(" (deeper levels left out)\r\n"), std::string::npos);
  EXPECT_EQ(print(spine(3), 2000000000, marks), "(deeper levels left out)\r\n");
}

TEST_F(PrintChainTest, DeepTreesDrawEveryColumn) {
  for (const int32_t levels : {255, 256, 257, 600}) {
    const Chain root = spine(levels);
    std::vector<bool> marks(256, false);
    const std::string text = print(root, 3, marks);
    EXPECT_EQ(text, drawTree(root, 3)) << levels << " levels";
    EXPECT_EQ(marks, std::vector<bool>(static_cast<std::size_t>(std::max(256, levels)), false))
        << levels;
  }
}

TEST_F(PrintChainTest, DeepestLineOfATreeDeeperThanTheMarks) {
  const Chain root = spine(300);
  std::vector<bool> marks(256, false);
  const std::string text = print(root, 1, marks);
  // The deepest system 300/1 is the first of two children on an even level:
  // a tee. The column of depth k is blank for the root and for the spine
  // systems of odd levels, which are last children.
  std::string columns;
  for (int k = 1; k < 300; ++k) columns += k == 1 || k % 2 == 1 ? "  " : "\xB3 ";
  const std::string line = columns +
                           "\xC3\xC4"
                           "300/1\r\n";
  EXPECT_NE(text.find(line), std::string::npos);
}

TEST_F(PrintChainTest, RandomTreesMatchTheLineRule) {
  std::mt19937 random(4242);
  for (int round = 0; round < 50; ++round) {
    std::vector<link> work;
    std::uniform_int_distribution<int32_t> part(-3, 3);
    for (int i = 0; i < 60; ++i)
      work.push_back(hop(part(random), part(random), part(random), part(random)));
    Chain root(0, 0);
    buildChain(root, work);
    const int32_t shift = 1 + round % 4;
    std::vector<bool> marks(256, false);
    ASSERT_EQ(print(root, shift, marks), drawTree(root, static_cast<std::size_t>(shift)))
        << "round " << round;
  }
}

}  // namespace
}  // namespace linktrail
