#pragma once
// The binding layer's exception: an error raised inside Lua code (a script, a listener, a timer), carried
// to the C++ caller with the Lua message and its traceback.

#include <stdexcept>
#include <string>

namespace ZenthoBind {

class LuaException : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

}  // namespace ZenthoBind
