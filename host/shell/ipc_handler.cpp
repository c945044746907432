/*
 * Carries messages from the page's script to the IpcRouter and the outcomes back to the page's
 * promises. Each message becomes a text, paired with the web view's current address, and goes to
 * the router with a callback holding the PageReply. The router may call it during `handle` or
 * later, since the PageReply keeps the script context and reply alive until then.
 */
#include "shell/ipc_handler.h"

#include <memory>
#include <string>

#include "bridge/bridge_script.h"
#include "bridge/ipc_message.h"

namespace quarrow {
namespace {

// The page's promise for one call. Main thread only; destroyed unsent, it lets WebKit settle the
// promise on its own (or drop it with the page).
class PageReply {
 public:
  // Both arguments are borrowed from the signal, so references are taken here to outlast it; the
  // destructor returns them.
  PageReply(JSCContext* context, WebKitScriptMessageReply* reply)
      : context_(JSC_CONTEXT(g_object_ref(context))), reply_(webkit_script_message_reply_ref(reply)) {}
  ~PageReply() {
    webkit_script_message_reply_unref(reply_);
    g_object_unref(context_);
  }
  PageReply(const PageReply&) = delete;
  PageReply& operator=(const PageReply&) = delete;

  void send(const CommandOutcome& outcome) {
    auto* encoded = new std::string(encode_ipc_reply(outcome.ok, outcome.json));
    // The bytes take over the string and its length, so the text is neither copied here nor
    // measured by a terminator.
    GBytes* bytes = g_bytes_new_with_free_func(encoded->data(), encoded->size(),
                                               [](gpointer p) { delete static_cast<std::string*>(p); }, encoded);
    JSCValue* result = jsc_value_new_string_from_bytes(context_, bytes);
    webkit_script_message_reply_return_value(reply_, result);
    g_object_unref(result);
    g_bytes_unref(bytes);
  }

 private:
  JSCContext* context_;
  WebKitScriptMessageReply* reply_;
};

struct HandlerData {
  WebKitWebView* web_view;
  IpcRouter* router;
};

gboolean on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply, gpointer user_data) {
  auto* data = static_cast<HandlerData*>(user_data);
  // A value that is not a string goes on as an empty message, so the router still sees it and can
  // answer.
  gchar* text = jsc_value_is_string(value) ? jsc_value_to_string(value) : nullptr;
  std::string message = text == nullptr ? std::string() : std::string(text);
  g_free(text);
  const gchar* page_uri = webkit_web_view_get_uri(data->web_view);

  // Copies of the callback share this one reply, which is released when the last copy is
  // destroyed.
  auto page_reply = std::make_shared<PageReply>(jsc_value_get_context(value), reply);
  data->router->handle(message, page_uri == nullptr ? "" : page_uri,
                       [page_reply](const CommandOutcome& outcome) { page_reply->send(outcome); });
  // TRUE tells WebKit the reply is taken care of, even if it is sent later.
  return TRUE;
}

}  // namespace

void connect_ipc_handler(WebKitUserContentManager* manager, WebKitWebView* web_view, IpcRouter& router) {
  std::string name(kIpcHandlerName);
  webkit_user_content_manager_register_script_message_handler_with_reply(manager, name.c_str(), nullptr);
  // The handler's name is the signal's detail, so messages posted to other handlers do not arrive
  // here.
  std::string signal = "script-message-with-reply-received::" + name;
  g_signal_connect_data(manager, signal.c_str(), G_CALLBACK(on_message), new HandlerData{web_view, &router},
                        [](gpointer data, GClosure*) { delete static_cast<HandlerData*>(data); }, GConnectFlags{});
}

}  // namespace quarrow
