#pragma once

// Windows only.
#include <windows.h>

#include <atomic>
#include <utility>

namespace quarrow::webview2 {

// Holds one reference to a COM object.
template <typename Interface>
class ComPtr {
 public:
  ComPtr() = default;
  ComPtr(const ComPtr& other) : pointer_(other.pointer_) {
    if (pointer_ != nullptr) pointer_->AddRef();
  }
  ComPtr(ComPtr&& other) noexcept : pointer_(std::exchange(other.pointer_, nullptr)) {}
  ComPtr& operator=(ComPtr other) noexcept {
    std::swap(pointer_, other.pointer_);
    return *this;
  }
  ~ComPtr() {
    if (pointer_ != nullptr) pointer_->Release();
  }

  // Takes a reference the caller already holds.
  static ComPtr adopt(Interface* pointer) {
    ComPtr owned;
    owned.pointer_ = pointer;
    return owned;
  }
  // Adds a reference of its own.
  static ComPtr share(Interface* pointer) {
    if (pointer != nullptr) pointer->AddRef();
    return adopt(pointer);
  }

  // For out parameters: releases what it holds and lends its slot.
  Interface** put() {
    *this = ComPtr();
    return &pointer_;
  }
  Interface* get() const { return pointer_; }
  Interface* operator->() const { return pointer_; }
  explicit operator bool() const { return pointer_ != nullptr; }

  template <typename Other>
  ComPtr<Other> query() const {
    ComPtr<Other> other;
    if (pointer_ != nullptr) pointer_->QueryInterface(Other::kIid, reinterpret_cast<void**>(other.put()));
    return other;
  }

 private:
  Interface* pointer_ = nullptr;
};

// The reference counting and QueryInterface of an object implementing `Interfaces`, each of which
// derives directly from IUnknown and names its IID kIid. Created with one reference.
template <typename... Interfaces>
class ComObject : public Interfaces... {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    if (object == nullptr) return E_POINTER;
    *object = nullptr;
    if (IsEqualIID(iid, IID_IUnknown)) {
      *object = static_cast<IUnknown*>(static_cast<FirstInterface*>(this));
    } else {
      ((IsEqualIID(iid, Interfaces::kIid) ? (*object = static_cast<Interfaces*>(this), true) : false) || ...);
    }
    if (*object == nullptr) return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
  ULONG STDMETHODCALLTYPE Release() override {
    ULONG left = --references_;
    if (left == 0) delete this;
    return left;
  }

 protected:
  virtual ~ComObject() = default;

 private:
  template <typename First, typename...>
  struct FirstOf {
    using type = First;
  };
  using FirstInterface = typename FirstOf<Interfaces...>::type;

  std::atomic<ULONG> references_{1};
};

template <typename Interface, typename Function, typename Invoke = decltype(&Interface::Invoke)>
class Handler;

// A handler interface with the one method Invoke, answered by `function`.
template <typename Interface, typename Function, typename... Arguments>
class Handler<Interface, Function, HRESULT (Interface::*)(Arguments...)> final : public ComObject<Interface> {
 public:
  explicit Handler(Function function) : function_(std::move(function)) {}

  HRESULT STDMETHODCALLTYPE Invoke(Arguments... arguments) override { return function_(arguments...); }

 private:
  Function function_;
};

// A new handler object, owned by the returned pointer: pass .get() to the runtime, which takes its
// own reference.
template <typename Interface, typename Function>
ComPtr<Interface> make_handler(Function function) {
  return ComPtr<Interface>::adopt(new Handler<Interface, Function>(std::move(function)));
}

}  // namespace quarrow::webview2
