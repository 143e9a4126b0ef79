// Deep copy of an object graph driven by the objects' field lists. Class objects are held by
// std::shared_ptr and list their fields in `DeepCopyFields` (a tuple of member pointers, public or made
// visible to this header); plain values and texts are copied as they are, vectors element by element.
// Graphs with cycles are not supported: an object reached along two paths is copied twice.
//
//   struct Item { std::string name; std::shared_ptr<std::vector<int>> list;
//                 static constexpr auto DeepCopyFields = std::make_tuple(&Item::name, &Item::list); };
#pragma once

#include <memory>
#include <stdexcept>
#include <string>
#include <tuple>
#include <type_traits>
#include <vector>

#include "foundation/SerializableDictionary.h"

namespace Zentho::Util::DeepCopy {

template <class T>
concept HasDeepCopyFields = requires {
    T::DeepCopyFields;
};

class ObjectExtensions {
  public:
    template <class T>
    static std::shared_ptr<T> DeepCopy(const std::shared_ptr<T>& obj) {
        if (!obj) throw ArgumentNullError("Object cannot be null");
        return Process(obj);
    }

  private:
    template <class T>
    static bool IsAbsent(const T& v) {
        if constexpr (requires { static_cast<bool>(v); } && !std::is_arithmetic_v<T>)
            return !static_cast<bool>(v);
        else
            return false;
    }

    template <class T>
    static T Process(const T& v) {
        if constexpr (std::is_pointer_v<T>) {
            throw std::invalid_argument("Unknown type");
        } else {
            return v;  // values and texts (a value's own shared references stay shared)
        }
    }
    template <class U>
    static std::vector<U> Process(const std::vector<U>& v) {
        std::vector<U> out;
        out.reserve(v.size());
        for (const auto& e : v) out.push_back(Process(e));
        return out;
    }
    template <class U>
    static std::shared_ptr<U> Process(const std::shared_ptr<U>& p) {
        if (!p) return nullptr;
        if constexpr (HasDeepCopyFields<U>) {
            static_assert(std::is_default_constructible_v<U>,
                          "deep copy needs a constructor without arguments");
            auto copy = std::make_shared<U>();
            std::apply(
                [&](auto... member) {
                    ((IsAbsent((*p).*member) ? void() : void((*copy).*member = Process((*p).*member))), ...);
                },
                U::DeepCopyFields);
            return copy;
        } else if constexpr (std::is_copy_constructible_v<U>) {
            return std::make_shared<U>(Process(*p));
        } else {
            throw std::invalid_argument("Unknown type");
        }
    }
};

}  // namespace Zentho::Util::DeepCopy
