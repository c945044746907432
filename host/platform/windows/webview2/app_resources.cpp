/*
 * Answers the web view's requests for the app's origin out of the asset store. A URI filter makes
 * the runtime raise WebResourceRequested for those addresses, and a single handler turns the
 * request's URI into a path, looks the asset up and hands back a response built by the
 * environment. The filter is added first, and a failure there returns before any handler is
 * registered.
 */
#include "platform/windows/webview2/app_resources.h"

#include <shlwapi.h>

#include <string>

#include "bridge/app_origin.h"
#include "platform/windows/webview2/wide_text.h"

namespace quarrow::webview2 {
namespace {

// Puts CRLF between headers and none after the last, the form CreateWebResourceResponse takes: a=1
// and b=2 become "a: 1\r\nb: 2".
std::wstring header_lines(const AssetResponse& response) {
  std::string lines;
  for (const ResponseHeader& header : asset_response_headers(response)) {
    if (!lines.empty()) lines.append("\r\n");
    lines.append(header.name).append(": ").append(header.value);
  }
  return to_wide(lines);
}

}  // namespace

HRESULT serve_app_resources(ICoreWebView2* web_view, ComPtr<ICoreWebView2Environment> environment,
                            const AssetStore& assets) {
  std::wstring filter = to_wide(kAppOrigin) + L"/*";
  if (HRESULT added = web_view->AddWebResourceRequestedFilter(filter.c_str(), kWebResourceContextAll); FAILED(added)) {
    return added;
  }
  auto handler = make_handler<ICoreWebView2WebResourceRequestedEventHandler>(
      [environment, &assets](ICoreWebView2*, ICoreWebView2WebResourceRequestedEventArgs* args) -> HRESULT {
        ComPtr<ICoreWebView2WebResourceRequest> request;
        if (HRESULT got = args->get_Request(request.put()); FAILED(got)) return got;
        LPWSTR raw_uri = nullptr;
        if (HRESULT got = request->get_Uri(&raw_uri); FAILED(got)) return got;
        std::string uri = take_runtime_text(raw_uri);
        if (!is_app_uri(uri)) return S_OK;  // the runtime's own answer: nothing is served

        AssetResponse asset = assets.get(app_uri_path(uri));
        // The stream gets its own copy of the body, so it stays valid after `asset` goes out of
        // scope.
        auto content = ComPtr<IStream>::adopt(
            SHCreateMemStream(reinterpret_cast<const BYTE*>(asset.body.data()), static_cast<UINT>(asset.body.size())));
        if (!content) return E_OUTOFMEMORY;
        std::wstring reason = to_wide(reason_phrase(asset.status));
        ComPtr<ICoreWebView2WebResourceResponse> response;
        HRESULT created = environment->CreateWebResourceResponse(content.get(), asset.status, reason.c_str(),
                                                                 header_lines(asset).c_str(), response.put());
        if (FAILED(created)) return created;
        return args->put_Response(response.get());
      });
  // Only removing the handler would need the token, so it is dropped and the handler stays
  // registered.
  Token token{};
  return web_view->add_WebResourceRequested(handler.get(), &token);
}

}  // namespace quarrow::webview2
