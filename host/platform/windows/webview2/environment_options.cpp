/*
 * Builds the COM object from which the runtime learns, while an environment is being created,
 * about the app's custom scheme. EnvironmentOptions implements two separate interfaces; through
 * the second the runtime fetches the one AppSchemeRegistration that the options hold. Getters
 * answer with fixed values and setters with E_NOTIMPL, so nothing changes after construction.
 */
#include "platform/windows/webview2/environment_options.h"

#include <string>

#include "bridge/app_origin.h"
#include "platform/windows/webview2/wide_text.h"

namespace quarrow::webview2 {
namespace {

// Holds no state beyond its reference count, so the same object can be handed out on every request
// for the registrations.
class AppSchemeRegistration final : public ComObject<ICoreWebView2CustomSchemeRegistration> {
 public:
  HRESULT STDMETHODCALLTYPE get_SchemeName(LPWSTR* name) override {
    if (name == nullptr) return E_POINTER;
    *name = copy_for_runtime(to_wide(kAppScheme));
    // A null copy means that the allocation failed.
    return *name == nullptr ? E_OUTOFMEMORY : S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_TreatAsSecure(BOOL* secure) override {
    if (secure == nullptr) return E_POINTER;
    *secure = TRUE;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_TreatAsSecure(BOOL) override { return E_NOTIMPL; }
  // No other origin may fetch the app's files.
  HRESULT STDMETHODCALLTYPE GetAllowedOrigins(UINT32* count, LPWSTR** origins) override {
    if (count == nullptr || origins == nullptr) return E_POINTER;
    *count = 0;
    *origins = nullptr;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetAllowedOrigins(UINT32, LPCWSTR*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_HasAuthorityComponent(BOOL* has_authority) override {
    if (has_authority == nullptr) return E_POINTER;
    *has_authority = TRUE;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_HasAuthorityComponent(BOOL) override { return E_NOTIMPL; }
};

class EnvironmentOptions final : public ComObject<ICoreWebView2EnvironmentOptions, ICoreWebView2EnvironmentOptions4> {
 public:
  EnvironmentOptions() : scheme_(ComPtr<ICoreWebView2CustomSchemeRegistration>::adopt(new AppSchemeRegistration)) {}

  // The runtime's defaults: empty texts, no single sign-on.
  HRESULT STDMETHODCALLTYPE get_AdditionalBrowserArguments(LPWSTR* value) override { return empty(value); }
  HRESULT STDMETHODCALLTYPE put_AdditionalBrowserArguments(LPCWSTR) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_Language(LPWSTR* value) override { return empty(value); }
  HRESULT STDMETHODCALLTYPE put_Language(LPCWSTR) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_TargetCompatibleBrowserVersion(LPWSTR* value) override { return empty(value); }
  HRESULT STDMETHODCALLTYPE put_TargetCompatibleBrowserVersion(LPCWSTR) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_AllowSingleSignOnUsingOSPrimaryAccount(BOOL* allow) override {
    if (allow == nullptr) return E_POINTER;
    *allow = FALSE;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_AllowSingleSignOnUsingOSPrimaryAccount(BOOL) override { return E_NOTIMPL; }

  HRESULT STDMETHODCALLTYPE GetCustomSchemeRegistrations(
      UINT32* count, ICoreWebView2CustomSchemeRegistration*** registrations) override {
    if (count == nullptr || registrations == nullptr) return E_POINTER;
    // The array passes to the caller, who frees it with CoTaskMemFree, so it has to come from the
    // COM allocator and not from new.
    auto** list = static_cast<ICoreWebView2CustomSchemeRegistration**>(CoTaskMemAlloc(sizeof(ICoreWebView2CustomSchemeRegistration*)));
    if (list == nullptr) return E_OUTOFMEMORY;
    list[0] = scheme_.get();
    // The caller releases the element as well as the array. Without this extra reference that
    // release would use up the one scheme_ holds.
    list[0]->AddRef();
    *count = 1;
    *registrations = list;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetCustomSchemeRegistrations(UINT32, ICoreWebView2CustomSchemeRegistration**) override {
    return E_NOTIMPL;
  }

 private:
  // Hands out an allocated empty string, because a null here is reported as E_OUTOFMEMORY.
  static HRESULT empty(LPWSTR* value) {
    if (value == nullptr) return E_POINTER;
    *value = copy_for_runtime(L"");
    return *value == nullptr ? E_OUTOFMEMORY : S_OK;
  }

  // Owns the reference the registration was created with, so it lives at least as long as the
  // options.
  ComPtr<ICoreWebView2CustomSchemeRegistration> scheme_;
};

}  // namespace

// A new object already counts one reference; adopt takes that one over, where share would add a
// second that nobody releases.
ComPtr<ICoreWebView2EnvironmentOptions> make_environment_options() {
  return ComPtr<ICoreWebView2EnvironmentOptions>::adopt(new EnvironmentOptions);
}

}  // namespace quarrow::webview2
