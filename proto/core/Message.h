// A registered message of the catalogue as a `BaseCmd`: a generic record whose header fields byCmd,
// byParam and dwTimestamp (tags 1 to 3) are the command's ids. Created from its key or its name.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "proto/codec/Codec.h"
#include "proto/core/BaseCmd.h"

namespace Cmd {

class Message : public BaseCmd {
  public:
    // `desc` must be a registered message.
    explicit Message(const Zentho::proto::MessageDesc& desc);
    explicit Message(Zentho::proto::Record record);

    // Null when the key or name is not registered.
    static std::unique_ptr<Message> Create(uint32_t byCmd, uint32_t byParam);
    static std::unique_ptr<Message> Create(std::string_view name);
    // Decodes a body as the message registered under the key; null (and `error` set) when the key is
    // unknown (error None) or the body is bad.
    static std::unique_ptr<Message> Decode(uint32_t byCmd, uint32_t byParam, std::span<const uint8_t> body,
                                           Zentho::proto::DecodeError* error = nullptr);

    uint32_t TYPE() const { return record_.desc().type(); }
    uint32_t SUBTYPE() const { return record_.desc().subtype(); }
    std::string_view name() const { return record_.name(); }

    uint32_t getParamVal() const override;
    void setParamVal(uint32_t value) override;
    uint32_t getCmdVal() const override;
    void setCmdVal(uint32_t value) override;
    uint32_t getTimestampVal() const override;
    void setTimestampVal(uint32_t value) override;

    Zentho::proto::Record& record() { return record_; }
    const Zentho::proto::Record& record() const { return record_; }
    std::string Encode() const { return Zentho::proto::Encode(record_); }

  private:
    Zentho::proto::Record record_;
};

}  // namespace Cmd
