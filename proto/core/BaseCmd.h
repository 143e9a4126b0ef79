// The contract every server command shares: the raw `ByteCmd` and every registered message. The
// connection code reads and writes the ids through it; setters store the value unchanged.
#pragma once

#include <cstdint>

namespace Cmd {

class BaseCmd {
  public:
    virtual ~BaseCmd() = default;
    virtual uint32_t getParamVal() const = 0;
    virtual void setParamVal(uint32_t value) = 0;
    virtual uint32_t getCmdVal() const = 0;
    virtual void setCmdVal(uint32_t value) = 0;
    virtual uint32_t getTimestampVal() const = 0;
    virtual void setTimestampVal(uint32_t value) = 0;
};

}  // namespace Cmd
