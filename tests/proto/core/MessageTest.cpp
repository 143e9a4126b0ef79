/*
 * Checks how a command message gets its header values, encodes its body and comes back from bytes.
 * Messages are made by name, by key or by decoding, and a null result means that none could be
 * made. Header values equal to the message's own key or to zero time leave the body empty.
 */
#include <gtest/gtest.h>

#include "proto/core/Message.h"
#include "tests/proto/ProtoTestUtil.h"

namespace {

using Cmd::Message;
using Zentho::proto::DecodeError;
using Zentho::proto::test::Hex;
using Zentho::proto::test::HexBytes;
using Zentho::proto::test::ToHex;

std::unique_ptr<Message> VerifyCmd() {
    return Message::Create("stUserVerifyVerCmd");
}

TEST(Message, NewVerifyCommandHasItsKeyAndAnEmptyBody) {
    auto m = VerifyCmd();
    ASSERT_TRUE(m);
    EXPECT_EQ(m->TYPE(), 1u);
    EXPECT_EQ(m->SUBTYPE(), 1u);
    EXPECT_EQ(m->getCmdVal(), 1u);
    EXPECT_EQ(m->getParamVal(), 1u);
    EXPECT_EQ(m->record().getUInt32("version"), 0u);
    EXPECT_EQ(m->Encode(), "");

    auto d = Message::Decode(1, 1, {});
    ASSERT_TRUE(d);
    EXPECT_EQ(d->getCmdVal(), 1u);
    EXPECT_EQ(d->getParamVal(), 1u);
    EXPECT_EQ(d->getTimestampVal(), 0u);
    EXPECT_EQ(d->record().getUInt32("version"), 0u);
}

TEST(Message, ChangedHeaderIsWrittenAndRemovedWhenSetBack) {
    auto m = VerifyCmd();
    ASSERT_TRUE(m);
    // Tag 08 is field 1 as a varint, so 0802 overrides the command id. The timestamp is field 3,
    // tag 18, and 300 becomes ac 02: 44 + 2 * 128.
    m->setCmdVal(2);
    EXPECT_EQ(ToHex(m->Encode()), "0802");
    m->setCmdVal(1);
    EXPECT_EQ(m->Encode(), "");
    m->setTimestampVal(300);
    EXPECT_EQ(ToHex(m->Encode()), "18ac02");
    EXPECT_EQ(m->getTimestampVal(), 300u);
}

TEST(Message, UndeclaredTagDecodesAndIsWrittenBack) {
    auto d = Message::Decode(1, 1, HexBytes("2005f80101"));
    ASSERT_TRUE(d);
    EXPECT_EQ(d->record().getUInt32("version"), 5u);
    EXPECT_EQ(ToHex(d->Encode()), "2005f80101");
}

TEST(Message, UnknownKeysAndBadBodiesGiveNoMessage) {
    // Starts at a value that neither call should report, so None below proves that Decode writes
    // the result even when the key is unknown.
    DecodeError err = DecodeError::TooDeep;
    EXPECT_FALSE(Message::Decode(27, 1, {}, &err));
    EXPECT_EQ(err, DecodeError::None);
    EXPECT_FALSE(Message::Create(14, 6));
    EXPECT_FALSE(Message::Create("noSuchMessage"));
    ASSERT_TRUE(Message::Create(1, 1));
    EXPECT_FALSE(Message::Decode(1, 1, HexBytes("20"), &err));
    EXPECT_EQ(err, DecodeError::Truncated);
}

TEST(Message, StructuresAreNotCommands) {
    // The description exists but has no command key: Create answers with null, while the
    // constructor, which cannot return null, throws.
    const auto* d = Zentho::proto::FindMessage("awardItem");
    ASSERT_NE(d, nullptr);
    EXPECT_FALSE(Message::Create("awardItem"));
    EXPECT_THROW(Message{*d}, std::invalid_argument);
}

}  // namespace
