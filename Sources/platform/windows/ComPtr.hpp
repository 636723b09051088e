// One reference to a COM object, released when the holder goes; and a BSTR, freed likewise.
#pragma once

#include "ProbeCore/WideText.hpp"

#include <oleauto.h>
#include <string>
#include <utility>
#include <windows.h>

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

class Bstr {
public:
    Bstr() = default;
    Bstr(const Bstr&) = delete;
    Bstr& operator=(const Bstr&) = delete;
    ~Bstr() { SysFreeString(text_); }

    BSTR* put() {
        SysFreeString(std::exchange(text_, nullptr));
        return &text_;
    }
    // UTF-8; empty for no string.
    [[nodiscard]] std::string utf8() const {
        return text_ == nullptr ? std::string() : probe::narrow({text_, SysStringLen(text_)});
    }

private:
    BSTR text_ = nullptr;
};

} // namespace platform::windows
