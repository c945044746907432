/*
 * Declares the binary contract between the program and the WebView2 runtime as C++ structs of pure
 * virtual methods. Calls go both ways: the program calls the environment, controller, web view and
 * settings, while the runtime calls the handlers, options and scheme registration that the program
 * implements. An environment creates a controller, the controller gives access to the web view,
 * and events registered there arrive at a handler's Invoke. A call is made by table position
 * alone, so inserting, removing or moving a method silently redirects the calls to those after it.
 */
#pragma once

// The WebView2 COM interfaces this program uses, declared from the published WebView2.h of the
// WebView2 SDK 1.0.1587.40 (the first release with custom scheme registrations): each interface's
// IID and its whole method order, so that every vtable has the published layout. Methods this
// program never calls keep their slot as a placeholder named after the method (slot_<name>) without
// parameters; interfaces that this program implements (handlers, environment options, the scheme
// registration) declare every method with its real signature. Published interfaces never change,
// so later runtimes serve these declarations unchanged.
//
// Windows only.
#include <windows.h>

#include <eventtoken.h>
#include <objidl.h>

namespace quarrow::webview2 {

using Token = EventRegistrationToken;

// Passed by value to put_DefaultBackgroundColor, so the four single bytes and their order are part
// of the binary contract. Alpha comes first: opaque red is {255, 255, 0, 0}.
struct Color {
  BYTE a;
  BYTE r;
  BYTE g;
  BYTE b;
};

// COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL
inline constexpr int kWebResourceContextAll = 0;
// COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC
inline constexpr int kMoveFocusProgrammatic = 0;
// COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED and _RENDER_PROCESS_EXITED
inline constexpr int kBrowserProcessExited = 0;
// The runtime knows further kinds besides these two, so code that reads a kind must expect other
// values.
inline constexpr int kRenderProcessExited = 1;

// The handler interfaces mention the web view, controller and environment before their
// definitions; for pointers these declarations are enough.
struct ICoreWebView2;
struct ICoreWebView2Controller;
struct ICoreWebView2Environment;
struct ICoreWebView2WebResourceResponse;

// {e562e4f0-d7fa-43ac-8d71-c05150499f00}
struct ICoreWebView2Settings : IUnknown {
  // ComPtr::query passes kIid to QueryInterface, and ComObject compares incoming IIDs with it. A
  // single wrong byte makes the lookup miss, or find another interface whose table does not fit.
  static constexpr IID kIid{0xe562e4f0, 0xd7fa, 0x43ac, {0x8d, 0x71, 0xc0, 0x51, 0x50, 0x49, 0x9f, 0x00}};
  // IUnknown's three methods take table entries 0 to 2, so the first method of an interface
  // derived directly from it is entry 3. To put a placeholder to use, give it its real name and
  // parameters in this same place; calling it as it stands would leave the runtime reading
  // arguments that were never passed.
  virtual HRESULT STDMETHODCALLTYPE slot_get_IsScriptEnabled() = 0;
  virtual HRESULT STDMETHODCALLTYPE slot_put_IsScriptEnabled() = 0;
  virtual HRESULT STDMETHODCALLTYPE slot_get_IsWebMessageEnabled() = 0;
  virtual HRESULT STDMETHODCALLTYPE slot_put_IsWebMessageEnabled() = 0;
  virtual HRESULT STDMETHODCALLTYPE slot_get_AreDefaultScriptDialogsEnabled() = 0;
  virtual HRESULT STDMETHODCALLTYPE slot_put_AreDefaultScriptDialogsEnabled() = 0;
  virtual HRESULT STDMETHODCALLTYPE slot_get_IsStatusBarEnabled() = 0;
  // Entry 10: three of IUnknown, then seven methods before this one. Settings changed after a
  // navigation has started take effect with the next one, so they belong before the first
  // Navigate.
  virtual HRESULT STDMETHODCALLTYPE put_IsStatusBarEnabled(BOOL enabled) = 0;
  virtual HRESULT STDMETHODCALLTYPE slot_get_AreDevToolsEnabled() = 0;
  virtual HRESULT STDMETHODCALLTYPE put_AreDevToolsEnabled(BOOL enabled) = 0;
  virtual HRESULT STDMETHODCALLTYPE slot_get_AreDefaultContextMenusEnabled() = 0;
  virtual HRESULT STDMETHODCALLTYPE slot_put_AreDefaultContextMenusEnabled() = 0;
  virtual HRESULT STDMETHODCALLTYPE slot_get_AreHostObjectsAllowed() = 0;
  virtual HRESULT STDMETHODCALLTYPE put_AreHostObjectsAllowed(BOOL allowed) = 0;
  virtual HRESULT STDMETHODCALLTYPE slot_get_IsZoomControlEnabled() = 0;
  // Concerns zooming by the user, such as Ctrl with the mouse wheel; the controller's zoom factor
  // is separate.
  virtual HRESULT STDMETHODCALLTYPE put_IsZoomControlEnabled(BOOL enabled) = 0;
  virtual HRESULT STDMETHODCALLTYPE slot_get_IsBuiltInErrorPageEnabled() = 0;
  virtual HRESULT STDMETHODCALLTYPE slot_put_IsBuiltInErrorPageEnabled() = 0;
};

// {97055cd4-512c-4264-8b5f-e3f446cea6a5}
struct ICoreWebView2WebResourceRequest : IUnknown {
  static constexpr IID kIid{0x97055cd4, 0x512c, 0x4264, {0x8b, 0x5f, 0xe3, 0xf4, 0x46, 0xce, 0xa6, 0xa5}};
  // The string is allocated for the caller, who has to free it with the COM allocator. In
  // app_resources.cpp take_runtime_text receives it.
  virtual HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) = 0;
  virtual HRESULT STDMETHODCALLTYPE slot_put_Uri() = 0;
  // Allocated for the caller in the same way as the URI.
  virtual HRESULT STDMETHODCALLTYPE get_Method(LPWSTR* method) = 0;
  virtual HRESULT STDMETHODCALLTYPE slot_put_Method() = 0;
  virtual HRESULT STDMETHODCALLTYPE slot_get_Content() = 0;
  virtual HRESULT STDMETHODCALLTYPE slot_put_Content() = 0;
  virtual HRESULT STDMETHODCALLTYPE slot_get_Headers() = 0;
};

// {aafcc94f-fa27-48fd-97df-830ef75aaec9}
struct ICoreWebView2WebResourceResponse : IUnknown {
  // The program only creates such a response and passes it on, so no method here has its real
  // signature. The table is still written out in full.
  static constexpr IID kIid{0xaafcc94f, 0xfa27, 0x48fd, {0x97, 0xdf, 0x83, 0x0e, 0xf7, 0x5a, 0xae, 0xc9}};
  virtual HRESULT STDMETHODCALLTYPE slot_get_Content() = 0;
  virtual HRESULT STDMETHODCALLTYPE slot_put_Content() = 0;
  virtual HRESULT STDMETHODCALLTYPE slot_get_Headers() = 0;
  virtual HRESULT STDMETHODCALLTYPE slot_get_StatusCode() = 0;
  virtual HRESULT STDMETHODCALLTYPE slot_put_StatusCode() = 0;
  virtual HRESULT STDMETHODCALLTYPE slot_get_ReasonPhrase() = 0;
  virtual HRESULT STDMETHODCALLTYPE slot_put_ReasonPhrase() = 0;
};

// {453e667f-12c7-49d4-be6d-ddbe7956f57a}
struct ICoreWebView2WebResourceRequestedEventArgs : IUnknown {
  static constexpr IID kIid{0x453e667f, 0x12c7, 0x49d4, {0xbe, 0x6d, 0xdd, 0xbe, 0x79, 0x56, 0xf5, 0x7a}};
  // Returns a counted reference, which the caller releases; ComPtr::put receives it without adding
  // another.
  virtual HRESULT STDMETHODCALLTYPE get_Request(ICoreWebView2WebResourceRequest** request) = 0;
  virtual HRESULT STDMETHODCALLTYPE slot_get_Response() = 0;
  // To be called before Invoke returns, since the deferral that would allow a later answer is only
  // a placeholder here. If no response is set, the runtime handles the request itself.
  virtual HRESULT STDMETHODCALLTYPE put_Response(ICoreWebView2WebResourceResponse* response) = 0;
  virtual HRESULT STDMETHODCALLTYPE slot_GetDeferral() = 0;
  virtual HRESULT STDMETHODCALLTYPE slot_get_ResourceContext() = 0;
};

// {5b495469-e119-438a-9b18-7604f25f2e49}
struct ICoreWebView2NavigationStartingEventArgs : IUnknown {
  // Main-frame and frame navigations share this argument type and its handler interface, so one
  // handler can be registered for both events.
  static constexpr IID kIid{0x5b495469, 0xe119, 0x438a, {0x9b, 0x18, 0x76, 0x04, 0xf2, 0x5f, 0x2e, 0x49}};
  virtual HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_IsUserInitiated(BOOL* user_initiated) = 0;
  virtual HRESULT STDMETHODCALLTYPE slot_get_IsRedirected() = 0;
  virtual HRESULT STDMETHODCALLTYPE slot_get_RequestHeaders() = 0;
  virtual HRESULT STDMETHODCALLTYPE slot_get_Cancel() = 0;
  // Takes effect only while the handler runs: TRUE stops the navigation, and leaving it alone lets
  // the navigation go on.
  virtual HRESULT STDMETHODCALLTYPE put_Cancel(BOOL cancel) = 0;
  virtual HRESULT STDMETHODCALLTYPE slot_get_NavigationId() = 0;
};

// {34acb11c-fc37-4418-9132-f9c21d1eafb9}
struct ICoreWebView2NewWindowRequestedEventArgs : IUnknown {
  static constexpr IID kIid{0x34acb11c, 0xfc37, 0x4418, {0x91, 0x32, 0xf9, 0xc2, 0x1d, 0x1e, 0xaf, 0xb9}};
  virtual HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) = 0;
  // In this interface the setter precedes the getter, both for NewWindow and for Handled, unlike
  // the settings above. Swapping them into the usual order would break the table.
  virtual HRESULT STDMETHODCALLTYPE slot_put_NewWindow() = 0;
  virtual HRESULT STDMETHODCALLTYPE slot_get_NewWindow() = 0;
  // Entry 6. TRUE without a window supplied suppresses the popup; otherwise the runtime opens a
  // window of its own.
  virtual HRESULT STDMETHODCALLTYPE put_Handled(BOOL handled) = 0;
  virtual HRESULT STDMETHODCALLTYPE slot_get_Handled() = 0;
  // Entry 8 here, while the method of the same name in the navigation arguments is entry 4. The
  // two interfaces are unrelated, and neither can stand in for the other.
  virtual HRESULT STDMETHODCALLTYPE get_IsUserInitiated(BOOL* user_initiated) = 0;
  virtual HRESULT STDMETHODCALLTYPE slot_GetDeferral() = 0;
  virtual HRESULT STDMETHODCALLTYPE slot_get_WindowFeatures() = 0;
};

// {0f99a40c-e962-4207-9e92-e3d542eff849}
struct ICoreWebView2WebMessageReceivedEventArgs : IUnknown {
  static constexpr IID kIid{0x0f99a40c, 0xe962, 0x4207, {0x9e, 0x92, 0xe3, 0xd5, 0x42, 0xef, 0xf8, 0x49}};
  // The URI of the document that posted the message, allocated for the caller. It lets a handler
  // tell the app's page from others.
  virtual HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* source) = 0;
  virtual HRESULT STDMETHODCALLTYPE slot_get_WebMessageAsJson() = 0;
  // Fails when the page posted something other than a string, so the result has to be checked
  // before the text is used.
  virtual HRESULT STDMETHODCALLTYPE TryGetWebMessageAsString(LPWSTR* message) = 0;
};

// {8155a9a4-1474-4a86-8cae-151b0fa6b8ca}
struct ICoreWebView2ProcessFailedEventArgs : IUnknown {
  static constexpr IID kIid{0x8155a9a4, 0x1474, 0x4a86, {0x8c, 0xae, 0x15, 0x1b, 0x0f, 0xa6, 0xb8, 0xca}};
  // The published parameter is an enumeration of int size, so an int pointer fits. Compare the
  // value with kBrowserProcessExited and kRenderProcessExited.
  virtual HRESULT STDMETHODCALLTYPE get_ProcessFailedKind(int* kind) = 0;
};

// The event handlers and completion handlers this program implements: each has the one method Invoke.

// {9adbe429-f36d-432b-9ddc-f8881fbd76e3}
struct ICoreWebView2NavigationStartingEventHandler : IUnknown {
  static constexpr IID kIid{0x9adbe429, 0xf36d, 0x432b, {0x9d, 0xdc, 0xf8, 0x88, 0x1f, 0xbd, 0x76, 0xe3}};
  // Handler derives its own Invoke from the type of this member, so an interface used with
  // make_handler needs exactly one Invoke, not overloaded. Arguments are borrowed for the duration
  // of the call; a handler that keeps one must add a reference, for instance with ComPtr::share.
  virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender, ICoreWebView2NavigationStartingEventArgs* args) = 0;
};

// {d4c185fe-c81c-4989-97af-2d3fa7ab5651}
struct ICoreWebView2NewWindowRequestedEventHandler : IUnknown {
  static constexpr IID kIid{0xd4c185fe, 0xc81c, 0x4989, {0x97, 0xaf, 0x2d, 0x3f, 0xa7, 0xab, 0x56, 0x51}};
  virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender, ICoreWebView2NewWindowRequestedEventArgs* args) = 0;
};

// {57213f19-00e6-49fa-8e07-898ea01ecbd2}
struct ICoreWebView2WebMessageReceivedEventHandler : IUnknown {
  static constexpr IID kIid{0x57213f19, 0x00e6, 0x49fa, {0x8e, 0x07, 0x89, 0x8e, 0xa0, 0x1e, 0xcb, 0xd2}};
  virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender, ICoreWebView2WebMessageReceivedEventArgs* args) = 0;
};

// {ab00b74c-15f1-4646-80e8-e76341d25d71}
struct ICoreWebView2WebResourceRequestedEventHandler : IUnknown {
  static constexpr IID kIid{0xab00b74c, 0x15f1, 0x4646, {0x80, 0xe8, 0xe7, 0x63, 0x41, 0xd2, 0x5d, 0x71}};
  // The lambda in serve_app_resources is called through this method, and the HRESULT it returns
  // goes back to the runtime.
  virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender, ICoreWebView2WebResourceRequestedEventArgs* args) = 0;
};

// {5c19e9e0-092f-486b-affa-ca8231913039}
struct ICoreWebView2WindowCloseRequestedEventHandler : IUnknown {
  static constexpr IID kIid{0x5c19e9e0, 0x092f, 0x486b, {0xaf, 0xfa, 0xca, 0x82, 0x31, 0x91, 0x30, 0x39}};
  // The event carries no data, so its argument is a bare IUnknown. It is raised when a page's
  // script asks to close the window; closing it is left to the program.
  virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender, IUnknown* args) = 0;
};

// {79e0aea4-990b-42d9-aa1d-0fcc2e5bc7f1}
struct ICoreWebView2ProcessFailedEventHandler : IUnknown {
  static constexpr IID kIid{0x79e0aea4, 0x990b, 0x42d9, {0xaa, 0x1d, 0x0f, 0xcc, 0x2e, 0x5b, 0xc7, 0xf1}};
  // Told about several kinds of failure, so the handler has to read the kind before deciding what
  // to do.
  virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender, ICoreWebView2ProcessFailedEventArgs* args) = 0;
};

// {b99369f3-9b11-47b5-bc6f-8e7895fcea17}
struct ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler : IUnknown {
  static constexpr IID kIid{0xb99369f3, 0x9b11, 0x47b5, {0xbc, 0x6f, 0x8e, 0x78, 0x95, 0xfc, 0xea, 0x17}};
  // The id would be needed to remove the script again, which is only a placeholder below. It is
  // borrowed, so copy it if it must outlive the call.
  virtual HRESULT STDMETHODCALLTYPE Invoke(HRESULT error, LPCWSTR id) = 0;
};

// {6c4819f3-c9b7-4260-8127-c9f5bde7f68c}
struct ICoreWebView2CreateCoreWebView2ControllerCompletedHandler : IUnknown {
  static constexpr IID kIid{0x6c4819f3, 0xc9b7, 0x4260, {0x81, 0x27, 0xc9, 0xf5, 0xbd, 0xe7, 0xf6, 0x8c}};
  // Check the error first: after a failure there is no controller to use. After a success, add a
  // reference before Invoke returns, or the controller may be gone afterwards.
  virtual HRESULT STDMETHODCALLTYPE Invoke(HRESULT error, ICoreWebView2Controller* controller) = 0;
};

// {4e8a3389-c9d8-4bd2-b6b5-124fee6cc14d}
struct ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler : IUnknown {
  static constexpr IID kIid{0x4e8a3389, 0xc9d8, 0x4bd2, {0xb6, 0xb5, 0x12, 0x4f, 0xee, 0x6c, 0xc1, 0x4d}};
  // create_environment implements this with a lambda that forwards both arguments unchanged, so
  // the rules of borrowed pointers and checked errors pass to its callback.
  virtual HRESULT STDMETHODCALLTYPE Invoke(HRESULT error, ICoreWebView2Environment* environment) = 0;
};

// {76eceacb-0462-4d94-ac83-423a6793775e}
struct ICoreWebView2 : IUnknown {
  static constexpr IID kIid{0x76eceacb, 0x0462, 0x4d94, {0xac, 0x83, 0x42, 0x3a, 0x67, 0x93, 0x77, 0x5e}};
  // Returns a counted reference to the settings of this web view, not a copy, so changes made
  // through it apply directly.
  virtual HRESULT STDMETHODCALLTYPE get_Settings(ICoreWebView2Settings** settings) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* uri) = 0;
  // Only starts the navigation. S_OK does not mean that the page has loaded, and
  // NavigationStarting handlers can still cancel it.
  virtual HRESULT STDMETHODCALLTYPE Navigate(LPCWSTR uri) = 0;
  virtual HRESULT STDMETHODCALLTYPE slot_NavigateToString() = 0;
  // Entry 7. An add method writes a token that identifies the registration for the matching remove
  // method. The runtime takes its own reference to the handler, so the caller may drop its pointer
  // afterwards.
  virtual HRESULT STDMETHODCALLTYPE add_NavigationStarting(ICoreWebView2NavigationStartingEventHandler* handler,
                                                           Token* token) = 0;
  virtual HRESULT STDMETHODCALLTYPE slot_remove_NavigationStarting() = 0;
  virtual HRESULT STDMETHODCALLTYPE slot_add_ContentLoading() = 0;
  virtual HRESULT STDMETHODCALLTYPE slot_remove_ContentLoading() = 0;
  virtual HRESULT STDMETHODCALLTYPE slot_add_SourceChanged() = 0;
  virtual HRESULT STDMETHODCALLTYPE slot_remove_SourceChanged() = 0;
  virtual HRESULT STDMETHODCALLTYPE slot_add_HistoryChanged() = 0;
  virtual HRESULT STDMETHODCALLTYPE slot_remove_HistoryChanged() = 0;
  virtual HRESULT STDMETHODCALLTYPE slot_add_NavigationCompleted() = 0;
  virtual HRESULT STDMETHODCALLTYPE slot_remove_NavigationCompleted() = 0;
  // Covers navigations inside frames, which add_NavigationStarting does not report. A navigation
  // rule meant for the whole page has to be registered with both.
  virtual HRESULT STDMETHODCALLTYPE add_FrameNavigationStarting(ICoreWebView2NavigationStartingEventHandler* handler,
                                                                Token* token) = 0;
  virtual HRESULT STDMETHODCALLTYPE slot_remove_FrameNavigationStarting() = 0;
  virtual HRESULT STDMETHODCALLTYPE slot_add_FrameNavigationCompleted() = 0;
  virtual HRESULT STDMETHODCALLTYPE slot_remove_FrameNavigationCompleted() = 0;
  virtual HRESULT STDMETHODCALLTYPE slot_add_ScriptDialogOpening() = 0;
  virtual HRESULT STDMETHODCALLTYPE slot_remove_ScriptDialogOpening() = 0;
  virtual HRESULT STDMETHODCALLTYPE slot_add_PermissionRequested() = 0;
  virtual HRESULT STDMETHODCALLTYPE slot_remove_PermissionRequested() = 0;
  // Entry 25. Register it early, as a process failure before that goes unnoticed.
  virtual HRESULT STDMETHODCALLTYPE add_ProcessFailed(ICoreWebView2ProcessFailedEventHandler* handler,
                                                      Token* token) = 0;
  virtual HRESULT STDMETHODCALLTYPE slot_remove_ProcessFailed() = 0;
  // Completes asynchronously, and the script runs only in documents created after it was added. A
  // page that depends on it should be navigated to once the handler has reported success.
  virtual HRESULT STDMETHODCALLTYPE AddScriptToExecuteOnDocumentCreated(
      LPCWSTR script, ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler* handler) = 0;
  virtual HRESULT STDMETHODCALLTYPE slot_RemoveScriptToExecuteOnDocumentCreated() = 0;
  virtual HRESULT STDMETHODCALLTYPE slot_ExecuteScript() = 0;
  virtual HRESULT STDMETHODCALLTYPE slot_CapturePreview() = 0;
  virtual HRESULT STDMETHODCALLTYPE slot_Reload() = 0;
  virtual HRESULT STDMETHODCALLTYPE slot_PostWebMessageAsJson() = 0;
  // Entry 33, right after the JSON variant. The page receives the text as a string and is not
  // waited for, so success says nothing about whether the page has handled it.
  virtual HRESULT STDMETHODCALLTYPE PostWebMessageAsString(LPCWSTR message) = 0;
  // Raised for messages the page posts to the host, the opposite direction of
  // PostWebMessageAsString.
  virtual HRESULT STDMETHODCALLTYPE add_WebMessageReceived(ICoreWebView2WebMessageReceivedEventHandler* handler,
                                                           Token* token) = 0;
  virtual HRESULT STDMETHODCALLTYPE slot_remove_WebMessageReceived() = 0;
  virtual HRESULT STDMETHODCALLTYPE slot_CallDevToolsProtocolMethod() = 0;
  virtual HRESULT STDMETHODCALLTYPE slot_get_BrowserProcessId() = 0;
  virtual HRESULT STDMETHODCALLTYPE slot_get_CanGoBack() = 0;
  virtual HRESULT STDMETHODCALLTYPE slot_get_CanGoForward() = 0;
  virtual HRESULT STDMETHODCALLTYPE slot_GoBack() = 0;
  virtual HRESULT STDMETHODCALLTYPE slot_GoForward() = 0;
  virtual HRESULT STDMETHODCALLTYPE slot_GetDevToolsProtocolEventReceiver() = 0;
  virtual HRESULT STDMETHODCALLTYPE slot_Stop() = 0;
  // Entry 44. Without a handler, pages that ask for a new window get one from the runtime.
  virtual HRESULT STDMETHODCALLTYPE add_NewWindowRequested(ICoreWebView2NewWindowRequestedEventHandler* handler,
                                                           Token* token) = 0;
  virtual HRESULT STDMETHODCALLTYPE slot_remove_NewWindowRequested() = 0;
  virtual HRESULT STDMETHODCALLTYPE slot_add_DocumentTitleChanged() = 0;
  virtual HRESULT STDMETHODCALLTYPE slot_remove_DocumentTitleChanged() = 0;
  virtual HRESULT STDMETHODCALLTYPE slot_get_DocumentTitle() = 0;
  virtual HRESULT STDMETHODCALLTYPE slot_AddHostObjectToScript() = 0;
  virtual HRESULT STDMETHODCALLTYPE slot_RemoveHostObjectFromScript() = 0;
  virtual HRESULT STDMETHODCALLTYPE slot_OpenDevToolsWindow() = 0;
  virtual HRESULT STDMETHODCALLTYPE slot_add_ContainsFullScreenElementChanged() = 0;
  virtual HRESULT STDMETHODCALLTYPE slot_remove_ContainsFullScreenElementChanged() = 0;
  virtual HRESULT STDMETHODCALLTYPE slot_get_ContainsFullScreenElement() = 0;
  // Entry 55. The event is raised only for URIs that match a filter, so a handler alone receives
  // nothing; serve_app_resources sets up both.
  virtual HRESULT STDMETHODCALLTYPE add_WebResourceRequested(ICoreWebView2WebResourceRequestedEventHandler* handler,
                                                             Token* token) = 0;
  virtual HRESULT STDMETHODCALLTYPE slot_remove_WebResourceRequested() = 0;
  virtual HRESULT STDMETHODCALLTYPE AddWebResourceRequestedFilter(LPCWSTR uri, int resource_context) = 0;
  virtual HRESULT STDMETHODCALLTYPE slot_RemoveWebResourceRequestedFilter() = 0;
  // Entry 59. With its remove method at entry 60, the table has 61 entries, a quick check that no
  // line was lost.
  virtual HRESULT STDMETHODCALLTYPE add_WindowCloseRequested(ICoreWebView2WindowCloseRequestedEventHandler* handler,
                                                             Token* token) = 0;
  virtual HRESULT STDMETHODCALLTYPE slot_remove_WindowCloseRequested() = 0;
};

// {4d00c0d1-9434-4eb6-8078-8697a560334f}
struct ICoreWebView2Controller : IUnknown {
  static constexpr IID kIid{0x4d00c0d1, 0x9434, 0x4eb6, {0x80, 0x78, 0x86, 0x97, 0xa5, 0x60, 0x33, 0x4f}};
  virtual HRESULT STDMETHODCALLTYPE slot_get_IsVisible() = 0;
  // Hiding the parent window does not by itself tell the web view that it is hidden, so the
  // window's code has to pass visibility on.
  virtual HRESULT STDMETHODCALLTYPE put_IsVisible(BOOL visible) = 0;
  virtual HRESULT STDMETHODCALLTYPE slot_get_Bounds() = 0;
  // The rectangle lies in the parent's client area and does not follow the parent's size, so it
  // has to be set again on every resize.
  virtual HRESULT STDMETHODCALLTYPE put_Bounds(RECT bounds) = 0;
  virtual HRESULT STDMETHODCALLTYPE slot_get_ZoomFactor() = 0;
  virtual HRESULT STDMETHODCALLTYPE slot_put_ZoomFactor() = 0;
  virtual HRESULT STDMETHODCALLTYPE slot_add_ZoomFactorChanged() = 0;
  virtual HRESULT STDMETHODCALLTYPE slot_remove_ZoomFactorChanged() = 0;
  virtual HRESULT STDMETHODCALLTYPE slot_SetBoundsAndZoomFactor() = 0;
  // The reason is an enumeration passed as int; kMoveFocusProgrammatic is the one declared here.
  virtual HRESULT STDMETHODCALLTYPE MoveFocus(int reason) = 0;
  virtual HRESULT STDMETHODCALLTYPE slot_add_MoveFocusRequested() = 0;
  virtual HRESULT STDMETHODCALLTYPE slot_remove_MoveFocusRequested() = 0;
  virtual HRESULT STDMETHODCALLTYPE slot_add_GotFocus() = 0;
  virtual HRESULT STDMETHODCALLTYPE slot_remove_GotFocus() = 0;
  virtual HRESULT STDMETHODCALLTYPE slot_add_LostFocus() = 0;
  virtual HRESULT STDMETHODCALLTYPE slot_remove_LostFocus() = 0;
  virtual HRESULT STDMETHODCALLTYPE slot_add_AcceleratorKeyPressed() = 0;
  virtual HRESULT STDMETHODCALLTYPE slot_remove_AcceleratorKeyPressed() = 0;
  virtual HRESULT STDMETHODCALLTYPE slot_get_ParentWindow() = 0;
  virtual HRESULT STDMETHODCALLTYPE slot_put_ParentWindow() = 0;
  // To be called when the parent window moves, since the runtime places popups such as dropdown
  // lists by screen position.
  virtual HRESULT STDMETHODCALLTYPE NotifyParentWindowPositionChanged() = 0;
  // Shuts the web view down explicitly. Call it before releasing the last reference; web view
  // calls made afterwards fail.
  virtual HRESULT STDMETHODCALLTYPE Close() = 0;
  // Entry 25, the last of this interface. It returns a counted reference, separate from the one on
  // the controller.
  virtual HRESULT STDMETHODCALLTYPE get_CoreWebView2(ICoreWebView2** web_view) = 0;
};

// {c979903e-d4ca-4228-92eb-47ee3fa96eab}
struct ICoreWebView2Controller2 : ICoreWebView2Controller {
  // Hides the kIid inherited from the base. Without this line query<ICoreWebView2Controller2>()
  // would ask for the base interface and then call through entries that it does not promise.
  static constexpr IID kIid{0xc979903e, 0xd4ca, 0x4228, {0x92, 0xeb, 0x47, 0xee, 0x3f, 0xa9, 0x6e, 0xab}};
  virtual HRESULT STDMETHODCALLTYPE slot_get_DefaultBackgroundColor() = 0;
  // Entry 27: the base ends at 25 and the getter is 26. Alpha has to be 0 or 255, as partly
  // transparent colors are refused.
  virtual HRESULT STDMETHODCALLTYPE put_DefaultBackgroundColor(Color color) = 0;
};

// {b96d755e-0319-4e92-a296-23436f46a1fc}
struct ICoreWebView2Environment : IUnknown {
  static constexpr IID kIid{0xb96d755e, 0x0319, 0x4e92, {0xa2, 0x96, 0x23, 0x43, 0x6f, 0x46, 0xa1, 0xfc}};
  // Returns before the controller exists. The handler runs later on the calling thread, which
  // therefore has to keep pumping messages.
  virtual HRESULT STDMETHODCALLTYPE CreateCoreWebView2Controller(
      HWND parent, ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) = 0;
  // Status, reason and headers are given separately, the headers as CRLF-separated lines like
  // those header_lines builds. The response is a counted reference that has no effect until
  // put_Response receives it.
  virtual HRESULT STDMETHODCALLTYPE CreateWebResourceResponse(IStream* content, int status_code, LPCWSTR reason_phrase,
                                                              LPCWSTR headers,
                                                              ICoreWebView2WebResourceResponse** response) = 0;
  virtual HRESULT STDMETHODCALLTYPE slot_get_BrowserVersionString() = 0;
  virtual HRESULT STDMETHODCALLTYPE slot_add_NewBrowserVersionAvailable() = 0;
  virtual HRESULT STDMETHODCALLTYPE slot_remove_NewBrowserVersionAvailable() = 0;
};

// Implemented by this program (the runtime calls every method).

// {d60ac92c-37a6-4b26-a39e-95cfe59047bb}
struct ICoreWebView2CustomSchemeRegistration : IUnknown {
  static constexpr IID kIid{0xd60ac92c, 0x37a6, 0x4b26, {0xa3, 0x9e, 0x95, 0xcf, 0xe5, 0x90, 0x47, 0xbb}};
  // Here the runtime is the caller, so the implementation allocates the name and the runtime frees
  // it.
  virtual HRESULT STDMETHODCALLTYPE get_SchemeName(LPWSTR* name) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_TreatAsSecure(BOOL* secure) = 0;
  // The setters need an implementation for the class to be instantiable and the table complete;
  // AppSchemeRegistration answers them with E_NOTIMPL.
  virtual HRESULT STDMETHODCALLTYPE put_TreatAsSecure(BOOL secure) = 0;
  // Array and strings pass to the caller. A count of 0 with a null array is the empty list, and
  // AppSchemeRegistration returns just that.
  virtual HRESULT STDMETHODCALLTYPE GetAllowedOrigins(UINT32* count, LPWSTR** origins) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetAllowedOrigins(UINT32 count, LPCWSTR* origins) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_HasAuthorityComponent(BOOL* has_authority) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_HasAuthorityComponent(BOOL has_authority) = 0;
};

// {2fde08a8-1e9a-4766-8c05-95a9ceb9d1c5}
struct ICoreWebView2EnvironmentOptions : IUnknown {
  // The environment export takes the options as IUnknown, so the runtime reaches these methods
  // through QueryInterface with this IID.
  static constexpr IID kIid{0x2fde08a8, 0x1e9a, 0x4766, {0x8c, 0x05, 0x95, 0xa9, 0xce, 0xb9, 0xd1, 0xc5}};
  // The texts are allocated by the implementation and freed by the runtime, as with the scheme
  // name.
  virtual HRESULT STDMETHODCALLTYPE get_AdditionalBrowserArguments(LPWSTR* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_AdditionalBrowserArguments(LPCWSTR value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Language(LPWSTR* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_Language(LPCWSTR value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_TargetCompatibleBrowserVersion(LPWSTR* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_TargetCompatibleBrowserVersion(LPCWSTR value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_AllowSingleSignOnUsingOSPrimaryAccount(BOOL* allow) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_AllowSingleSignOnUsingOSPrimaryAccount(BOOL allow) = 0;
};

// {ac52d13f-0d38-475a-9dca-876580d6793e}
struct ICoreWebView2EnvironmentOptions4 : IUnknown {
  // Derives from IUnknown and not from the options above, so it has a table of its own starting
  // again at entry 3. EnvironmentOptions inherits both, and QueryInterface returns the base that
  // matches the IID.
  static constexpr IID kIid{0xac52d13f, 0x0d38, 0x475a, {0x9d, 0xca, 0x87, 0x65, 0x80, 0xd6, 0x79, 0x3e}};
  // The outer pointer is the caller's variable, which receives an array of interface pointers. The
  // caller releases each element and then frees the array, so the implementation adds a reference
  // per element.
  virtual HRESULT STDMETHODCALLTYPE GetCustomSchemeRegistrations(
      UINT32* count, ICoreWebView2CustomSchemeRegistration*** registrations) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetCustomSchemeRegistrations(
      UINT32 count, ICoreWebView2CustomSchemeRegistration** registrations) = 0;
};

// The runtime client DLL's export that creates an environment (EmbeddedBrowserWebView.dll):
// (check for a running instance, runtime type, user data folder, options, completion handler).
using CreateWebViewEnvironmentWithOptionsInternal = HRESULT(STDMETHODCALLTYPE*)(
    bool, int, PCWSTR, IUnknown*, ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler*);
// A narrow string because GetProcAddress takes export names in that form. The spelling must match
// the export exactly, or create_environment fails before anything is started.
inline constexpr char kCreateEnvironmentExport[] = "CreateWebViewEnvironmentWithOptionsInternal";
// The runtime type of an installed (Evergreen) runtime.
inline constexpr int kInstalledRuntime = 0;

}  // namespace quarrow::webview2
