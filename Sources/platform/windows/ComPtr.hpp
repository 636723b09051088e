// One reference to a COM object, released when the holder goes; and a BSTR, freed likewise.
#pragma once

#include "ComLibraries.hpp"
#include "ProbeCore/WideText.hpp"

#include <string>
#include <utility>

namespace platform::windows {

template <typename T> class ComPtr {
public:
    ComPtr() = default;
    ComPtr(const ComPtr& other) : object_(other.object_) {
        if (object_ != nullptr) {
            object_->AddRef();
        }
    }
    ComPtr(ComPtr&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
    ComPtr& operator=(ComPtr other) noexcept {
        std::swap(object_, other.object_);
        return *this;
    }
    ~ComPtr() {
        if (object_ != nullptr) {
            object_->Release();
        }
    }

    T* operator->() const { return object_; }
    [[nodiscard]] T* get() const { return object_; }
    explicit operator bool() const { return object_ != nullptr; }
    // For a call that hands out a new reference: the slot, emptied first.
    T** put() {
        *this = ComPtr();
        return &object_;
    }

private:
    T* object_ = nullptr;
};

// Made only once the COM libraries are loaded (comLibraries()).
class Bstr {
public:
    Bstr() = default;
    Bstr(const Bstr&) = delete;
    Bstr& operator=(const Bstr&) = delete;
    ~Bstr() { release(); }

    BSTR* put() {
        release();
        return &text_;
    }
    // UTF-8; empty for no string.
    [[nodiscard]] std::string utf8() const {
        return text_ == nullptr ? std::string()
                                : probe::narrow({text_, comLibraries()->sysStringLen(text_)});
    }

private:
    void release() {
        if (text_ != nullptr) {
            comLibraries()->sysFreeString(std::exchange(text_, nullptr));
        }
    }

    BSTR text_ = nullptr;
};

} // namespace platform::windows
