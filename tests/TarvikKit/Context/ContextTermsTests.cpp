#include "TarvikKit/Context/ContextEngine.hpp"

#include <gtest/gtest.h>

namespace {

using namespace TarvikContextEngine;
using Words = std::vector<std::string>;

TEST(ContextBudget, SixtyPercentLessReserveWithAFloor)
{
    struct Case {
        std::int64_t window, reserving, budget;
    };
    for (auto c : {Case{200000, 8192, 111808}, Case{200000, 4096, 115904}, Case{1000, 500, 1000}, Case{0, 0, 1000},
                   Case{-50000, 0, 1000}, Case{10000, -2000, 8000}, Case{INT64_MAX, INT64_MIN, INT64_MAX},
                   Case{INT64_MIN, INT64_MAX, 1000}})
        EXPECT_EQ(budget(c.window, c.reserving), c.budget) << c.window << " " << c.reserving;
}

TEST(ContextTerms, SplitsAtNonAlphanumericsAndDropsShortAndStopWords)
{
    EXPECT_EQ(terms("The new API should use JSON"), (std::set<std::string>{"api", "json"}));
    EXPECT_EQ(terms("max_depth2, OK? Ünïcode-naïve кнопка"),
              (std::set<std::string>{"max", "depth2", "ünïcode", "naïve", "кнопка"}));
    EXPECT_TRUE(terms("a an to -- ...").empty());
}

TEST(ContextTerms, SplitsIdentifiersIntoLowerCaseWords)
{
    struct Case {
        const char* identifier;
        Words words;
    };
    for (const auto& c :
         {Case{"ContextEngine", {"context", "engine"}}, Case{"parseJSONValue", {"parse", "j", "s", "o", "n", "value"}},
          Case{"max_depth2", {"max", "depth2"}}, Case{"__init__", {"init"}}, Case{"ÉcoleNormale", {"école", "normale"}},
          Case{"e\u0301te\u0301Long", {"e\u0301te\u0301", "long"}}, Case{"ПриветМир", {"привет", "мир"}}, Case{"", {}}})
        EXPECT_EQ(split(c.identifier), c.words) << c.identifier;
}

TEST(ContextTerms, RelevanceIsTheShareOfQueryTermsFound)
{
    EXPECT_DOUBLE_EQ(relevance("the new and old", "kernel locks"), 0);
    EXPECT_DOUBLE_EQ(relevance("kernel locks", "the and a to"), 0.5);
    EXPECT_DOUBLE_EQ(relevance("Kernel: file LOCKS expire", "kernel locks deadlock waits"), 0.5);
    EXPECT_DOUBLE_EQ(relevance("kernel kernel kernel", "kernel"), 1);
}

TEST(ContextTerms, RanksFilesByPathWordsAndContents)
{
    const std::vector<File> files{
        {"docs/readme.md", "nothing to see"},
        {"Sources/Context/ContextEngine.swift", "struct Budget {}"},
        {"Sources/Kernel.swift", "context engine budget tokens"},
        {"Sources/TokenBudget.swift", "budget"},
    };
    auto ranked = rank(files, "context engine budget tokens", 10);
    ASSERT_EQ(ranked.size(), 3u);
    EXPECT_EQ(ranked[0].path, "Sources/Context/ContextEngine.swift"); // 0.8 from the path, capped at 1
    EXPECT_DOUBLE_EQ(ranked[0].score, 0.95);
    EXPECT_EQ(ranked[1].path, "Sources/Kernel.swift");
    EXPECT_DOUBLE_EQ(ranked[1].score, 0.6);
    EXPECT_EQ(ranked[2].path, "Sources/TokenBudget.swift");

    EXPECT_EQ(rank(files, "context engine budget tokens", 1).size(), 1u);
    EXPECT_TRUE(rank(files, "context engine budget tokens", 0).empty());
    EXPECT_TRUE(rank(files, "context engine budget tokens", -3).empty());
    EXPECT_TRUE(rank(files, "the and", 10).empty());
}

} // namespace
