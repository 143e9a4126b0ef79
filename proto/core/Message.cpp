/*
 * Presents a catalogue record as a command whose ids live in its first three fields. The
 * constructors throw for a type that does not qualify, while the factories look the type up first
 * and return null when that fails. The accessors can therefore index those fields directly.
 */
#include "proto/core/Message.h"

#include <stdexcept>

#include "proto/core/CommandFactory.h"

namespace Cmd {

using Zentho::proto::DecodeError;
using Zentho::proto::MessageDesc;
using Zentho::proto::Record;

namespace {
// A registered message holds byCmd, byParam and dwTimestamp as its first three fields (tags 1 to 3).
const MessageDesc& Checked(const MessageDesc& desc) {
    // The count is tested before fields[2] is read.
    if (!desc.registered() || desc.fieldCount < 3 || desc.fields[2].tag != 3)
        throw std::invalid_argument(std::string(desc.name) + " is not a registered message");
    return desc;
}
}  // namespace

Message::Message(const MessageDesc& desc) : record_(Checked(desc)) {}

Message::Message(Record record) : record_(std::move(record)) {
    // Reads the member, since the parameter has already been moved from.
    Checked(record_.desc());
}

std::unique_ptr<Message> Message::Create(uint32_t byCmd, uint32_t byParam) {
    const MessageDesc* d = CommandFactory::getType(byCmd, byParam);
    return d ? std::make_unique<Message>(*d) : nullptr;
}

std::unique_ptr<Message> Message::Create(std::string_view name) {
    const MessageDesc* d = Zentho::proto::FindMessage(name);
    // A structure is found by name too, but gives null here instead of the constructor's
    // exception.
    return d && d->registered() ? std::make_unique<Message>(*d) : nullptr;
}

std::unique_ptr<Message> Message::Decode(uint32_t byCmd, uint32_t byParam, std::span<const uint8_t> body,
                                         DecodeError* error) {
    // Reset first, so a stale error from an earlier call cannot be mistaken for an unknown key's
    // result.
    if (error) *error = DecodeError::None;
    const MessageDesc* d = CommandFactory::getType(byCmd, byParam);
    if (!d) return nullptr;
    auto r = Zentho::proto::Decode(*d, body, error);
    return r ? std::make_unique<Message>(std::move(*r)) : nullptr;
}

uint32_t Message::getParamVal() const {
    return static_cast<uint32_t>(record_.getNumber(record_.desc().fields[1]));
}
void Message::setParamVal(uint32_t value) {
    record_.setNumber(record_.desc().fields[1], value);
}
uint32_t Message::getCmdVal() const {
    return static_cast<uint32_t>(record_.getNumber(record_.desc().fields[0]));
}
// Changes the field alone: TYPE() still reports the descriptor's value.
void Message::setCmdVal(uint32_t value) {
    record_.setNumber(record_.desc().fields[0], value);
}
uint32_t Message::getTimestampVal() const {
    return static_cast<uint32_t>(record_.getNumber(record_.desc().fields[2]));
}
void Message::setTimestampVal(uint32_t value) {
    record_.setNumber(record_.desc().fields[2], value);
}

}  // namespace Cmd
