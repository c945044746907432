/*
 * Answers WebKit's requests for the app's own scheme out of an AssetStore. Registration gives
 * WebKit the store's address, which comes back as user data with each request; the handler looks
 * up the path, wraps the body in a stream without a second copy, and finishes the request with the
 * store's status and headers.
 */
#include "shell/app_scheme.h"

#include <memory>
#include <string>

#include "bridge/app_origin.h"

namespace quarrow {
namespace {

void serve(WebKitURISchemeRequest* request, gpointer user_data) {
  const auto& assets = *static_cast<const AssetStore*>(user_data);
  AssetResponse asset = assets.get(webkit_uri_scheme_request_get_path(request));

  // The string lives on the heap because the stream may be read after this function returns; the
  // free function deletes it when the last reference to the bytes goes.
  auto* body = new std::string(std::move(asset.body));
  GBytes* bytes = g_bytes_new_with_free_func(body->data(), body->size(),
                                             [](gpointer data) { delete static_cast<std::string*>(data); }, body);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes)));
  webkit_uri_scheme_response_set_status(response, static_cast<guint>(asset.status),
                                        std::string(reason_phrase(asset.status)).c_str());
  // Once headers are set WebKit reads the type from them alone; without it there, nosniff makes
  // WebKit refuse the style sheet.
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  for (const ResponseHeader& header : asset_response_headers(asset)) {
    std::string name(header.name);
    if (header.name == "Content-Type") webkit_uri_scheme_response_set_content_type(response, header.value.c_str());
    soup_message_headers_append(headers, name.c_str(), header.value.c_str());
  }
  // Takes ownership of `headers`, so there is no unref for them below.
  webkit_uri_scheme_response_set_http_headers(response, headers);

  webkit_uri_scheme_request_finish_with_response(request, response);
  // Only the local references go here; the request and the stream hold their own for as long as
  // they need them.
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

}  // namespace

void register_app_scheme(WebKitWebContext* context, const AssetStore& assets) {
  std::string scheme(kAppScheme);
  webkit_web_context_register_uri_scheme(context, scheme.c_str(), serve, const_cast<AssetStore*>(&assets), nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
}

}  // namespace quarrow
