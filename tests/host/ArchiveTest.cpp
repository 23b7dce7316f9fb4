// The settings archive: exact round trips, and hostile text that must fail
// cleanly without touching the target or consuming anything.
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "analyzer/SimpleArchive.h"

namespace {

// Round-trips channels and bools through text, with one archive as writer and another as reader,
// then gives extraction text it has to refuse. An item is taken only when its type stands next in
// the text, so reads follow the order of the writes. Setting new text on a used archive starts
// reading afresh.
TEST(Archive, ChannelsAndBoolsRoundTripExactly) {
    const Channel channels[] = {
        Channel(0, 0, DigitalChannel),
        Channel(std::numeric_limits<U64>::max(), std::numeric_limits<U32>::max(), AnalogChannel),
        Channel(),  // the undefined channel
    };
    SimpleArchive writer;
    for (const Channel& channel : channels) {
        EXPECT_TRUE(writer << channel);
        EXPECT_TRUE(writer << true);
        EXPECT_TRUE(writer << false);
    }
    const std::string text = writer.GetString();

    SimpleArchive reader;
    reader.SetString(text.c_str());
    for (const Channel& expected : channels) {
        // The targets start with values that differ from the written ones: 7, 7, analog is neither
        // of the two spelled-out channels, and the bools begin reversed. A read that returned true
        // without storing would show below.
        Channel channel(7, 7, AnalogChannel);
        bool on = false;
        bool off = true;
        ASSERT_TRUE(reader >> channel);
        ASSERT_TRUE(reader >> on);
        ASSERT_TRUE(reader >> off);
        EXPECT_EQ(channel, expected);
        EXPECT_TRUE(on);
        EXPECT_FALSE(off);
    }
    // Three channels with two bools apiece make nine items, so this is the tenth read.
    bool extra = true;
    EXPECT_FALSE(reader >> extra);  // the archive is used up
    EXPECT_TRUE(extra);
}

TEST(Archive, BadTextFailsWithoutChangingTheTarget) {
    const char* garbage[] = {
        "",
        "   \t\n",
        "channel",
        "channel:",
        "channel:1",
        "channel:1:2",
        "channel:1:2:",
        "channel:1:2:1:",
        "channel:1:2:2",                     // no such data type
        "channel:18446744073709551616:0:1",  // device id one past 64 bits
        "channel:0:4294967296:1",            // index one past 32 bits
        "channel:99999999999999999999999999999999:0:1",
        "channel:-1:0:1",
        "channel:+1:0:1",
        "channel:0x1:0:1",
        "channel::0:1",
        "channelx:1:2:1",
        "bool:1",  // right form, wrong type
        "\xff\xfe garbage",
    };
    for (const char* text : garbage) {
        SimpleArchive archive;
        archive.SetString(text);
        // "channel:1:2:2" has a good id and index before its bad type. Storing fields while
        // parsing would leave 1 and 2 in the target; comparing with this copy catches that.
        const Channel before(42, 3, AnalogChannel);
        Channel channel = before;
        EXPECT_FALSE(archive >> channel) << '"' << text << '"';
        EXPECT_EQ(channel, before) << '"' << text << '"';
    }

    const char* badBools[] = {"",        "bool:", "bool:2", "bool:10",
                              "bool:01", "bool",  "true",   "channel:0:0:1"};
    for (const char* text : badBools) {
        SimpleArchive archive;
        archive.SetString(text);
        // Starting from true exposes a parser that stops at the first digit: it would take
        // "bool:01" as 0 and flip the value.
        bool value = true;
        EXPECT_FALSE(archive >> value) << '"' << text << '"';
        EXPECT_TRUE(value) << '"' << text << '"';
    }
}

TEST(Archive, FailedExtractionConsumesNothing) {
    SimpleArchive archive;
    archive.SetString("channel:5:6:1 bool:1");
    bool flag = false;
    EXPECT_FALSE(archive >> flag);  // a channel stands first
    Channel channel;
    ASSERT_TRUE(archive >> channel);
    EXPECT_EQ(channel, Channel(5, 6, DigitalChannel));
    EXPECT_FALSE(archive >> channel);  // a bool stands next
    ASSERT_TRUE(archive >> flag);
    EXPECT_TRUE(flag);
}

TEST(Archive, NullAndReplacedText) {
    SimpleArchive archive;
    archive.SetString(nullptr);
    // Null counts as empty text.
    EXPECT_STREQ(archive.GetString(), "");
    archive.SetString("bool:0");
    bool value = true;
    ASSERT_TRUE(archive >> value);
    // The first read left the position at the end of the old text. Unless it is reset here, the
    // next read finds nothing.
    archive.SetString("bool:1");  // new text reads from its start
    ASSERT_TRUE(archive >> value);
    EXPECT_TRUE(value);
}

}  // namespace
