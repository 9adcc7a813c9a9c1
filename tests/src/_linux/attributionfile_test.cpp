// The attribution data of a run on this platform: the lines of a file the
// settings name in the documents folder, taken only by a plain name.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "_linux/AttributionClient.h"
#include "support/testsupport.h"

namespace {

// Checks how a text file becomes a list of attribution values, and when it yields none. The reader
// reports success separately from the values, which tells an empty file from a refused or missing
// one. A second entry point takes the file name from an environment variable, so its test sets and
// clears that variable around the calls. Each test writes its files into its own temporary folder.
TEST(AttributionFile, ReadsTheLinesOfAPlainNameInTheDocumentsFolder)
{
    zztest::TempDir documents;
    // The long lines sit on both sides of the limit: 1025 bytes is dropped, 1024 is kept. The
    // final line has no line end and still counts.
    ASSERT_TRUE(zztest::writeFile(documents.file("links.txt"),
                                  "media_source\r\n\ncampaign_buyin_x\n" + std::string(1025, 'a') + "\n" +
                                      std::string(1024, 'b') + "\nlast"));
    std::vector<std::string> texts;
    ASSERT_TRUE(Attribution::readAttributionFile(documents.path(), "links.txt", texts));
    // Line ends go; blank lines and lines over 1024 bytes are passed over.
    EXPECT_EQ(texts, (std::vector<std::string>{"media_source", "campaign_buyin_x", std::string(1024, 'b'), "last"}));

    // An empty file is data without values.
    ASSERT_TRUE(zztest::writeFile(documents.file("empty.txt"), ""));
    // The vector still holds the four values of the previous call, so an empty result shows that
    // the call clears it.
    EXPECT_TRUE(Attribution::readAttributionFile(documents.path(), "empty.txt", texts));
    EXPECT_TRUE(texts.empty());

    // At most 64 values.
    std::string many;
    for (int i = 0; i < 70; ++i)
        many += "v" + std::to_string(i) + "\n";
    ASSERT_TRUE(zztest::writeFile(documents.file("many.txt"), many));
    ASSERT_TRUE(Attribution::readAttributionFile(documents.path(), "many.txt", texts));
    ASSERT_EQ(texts.size(), Attribution::MaxAttributionLines);
    // Of v0 to v69 the first 64 are kept, so the last value is v63.
    EXPECT_EQ(texts.back(), "v63");
}

TEST(AttributionFile, RefusesNamesThatLeaveTheFolderAndMissingFiles)
{
    zztest::TempDir root;
    ASSERT_TRUE(zztest::writeFile(root.file("outside.txt"), "campaign_buyin_x\n"));
    ASSERT_TRUE(zztest::writeFile(root.file(".hidden"), "campaign_buyin_x\n"));
    ASSERT_TRUE(zztest::writeFile(root.file("inside.txt"), "x\n"));
    // The hidden file and the one given by its absolute path both exist, so their refusal comes
    // from the name and not from a failed open.
    for (const std::string& name : {std::string("../outside.txt"), root.file("outside.txt"), std::string("a\\b"),
                                    std::string(".hidden"), std::string(".."), std::string(""),
                                    std::string("missing.txt")}) {
        // Filled beforehand to show that a failed read also empties the output.
        std::vector<std::string> texts{"left over"};
        EXPECT_FALSE(Attribution::readAttributionFile(root.path(), name, texts)) << name;
        EXPECT_TRUE(texts.empty()) << name;
    }
    // No documents folder: no data.
    std::vector<std::string> texts;
    EXPECT_FALSE(Attribution::readAttributionFile("", "inside.txt", texts));
}

TEST(AttributionFile, WithoutTheSettingThereIsNoData)
{
    zztest::TempDir documents;
    ASSERT_TRUE(zztest::writeFile(documents.file("links.txt"), "campaign_buyin_x\n"));
    std::vector<std::string> texts;
    // The variable may be inherited from the shell that runs the tests, so it is removed before
    // the first call.
    unsetenv("ZORUZOZ_ATTRIBUTION_FILE");
    EXPECT_FALSE(Attribution::readAttributionData(documents.path(), texts));
    setenv("ZORUZOZ_ATTRIBUTION_FILE", "links.txt", 1);
    EXPECT_TRUE(Attribution::readAttributionData(documents.path(), texts));
    unsetenv("ZORUZOZ_ATTRIBUTION_FILE");
    EXPECT_EQ(texts, std::vector<std::string>{"campaign_buyin_x"});
}

} // namespace
