/*
 * Runs the program's main window from COM start-up to shutdown: a frameless native window filled
 * by a WebView2 control that shows the embedded page. run_webview2_window builds the mailbox,
 * router and window, then starts a chain of asynchronous steps (environment, controller, bridge
 * script, navigation) whose callbacks arrive while its message loop runs. Page messages go through
 * connect_bridge to the router, and work posted to the mailbox returns to this thread as a window
 * message. The callbacks share one Window by reference, so it has to outlive the web view.
 * Window::fail records a reason and destroys the window, which ends the loop and becomes the
 * returned error.
 */
#include "platform/windows/webview2/webview2_window.h"

#include <windows.h>

#include <shellapi.h>
#include <shlobj.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "bridge/app_origin.h"
#include "bridge/asset_store.h"
#include "bridge/bridge_script.h"
#include "bridge/bridge_token.h"
#include "bridge/embedded_assets.h"
#include "bridge/ipc_message.h"
#include "bridge/ipc_router.h"
#include "bridge/main_thread_mailbox.h"
#include "bridge/navigation_policy.h"
#include "bridge/page_reload_budget.h"
#include "bridge/permissions.h"
#include "bridge/restart_operation.h"
#include "command/bridge_contract.h"
#include "platform/windows/program_resources.h"
#include "platform/windows/webview2/app_resources.h"
#include "platform/windows/webview2/com_objects.h"
#include "platform/windows/webview2/environment_options.h"
#include "platform/windows/webview2/missing_runtime.h"
#include "platform/windows/webview2/runtime_loader.h"
#include "platform/windows/webview2/webview2_interfaces.h"
#include "platform/windows/webview2/wide_text.h"
#include "platform/windows/webview2/window_operations.h"

namespace quarrow {
namespace {

using namespace webview2;

constexpr wchar_t kWindowClass[] = L"Quarrow";
constexpr wchar_t kWindowTitle[] = L"Quarrow";
// Posted to the window when the mailbox has work for the main thread.
constexpr UINT kDeliverMessage = WM_APP + 1;

// Logical sizes are for 96 DPI: at 144 DPI, 400 becomes 400 * 144 / 96 = 600. MulDiv rounds to the
// nearest pixel and keeps the product in 64 bits.
int scaled(int logical, UINT dpi) { return MulDiv(logical, static_cast<int>(dpi), USER_DEFAULT_SCREEN_DPI); }

// %LOCALAPPDATA%\Quarrow, where the web view keeps the page's storage; made when missing.
Result<std::wstring> user_data_folder() {
  PWSTR local = nullptr;
  HRESULT found = SHGetKnownFolderPath(FOLDERID_LocalAppData, KF_FLAG_CREATE, nullptr, &local);
  std::wstring folder = SUCCEEDED(found) ? std::wstring(local) + L"\\Quarrow" : std::wstring();
  // The buffer has to be freed whether or not the lookup succeeded; a null pointer is accepted.
  CoTaskMemFree(local);
  if (folder.empty()) return failed("the local application data folder is unknown");
  // From the second start on the folder is normally there already, so that error counts as
  // success.
  if (!CreateDirectoryW(folder.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
    return failed("cannot create " + to_utf8(folder));
  }
  return folder;
}

// The shell picks the program registered for the address, so callers first need kOpenExternally
// from the navigation policy.
void open_in_desktop_browser(const std::string& uri) {
  std::wstring wide = to_wide(uri);
  ShellExecuteW(nullptr, L"open", wide.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

// Everything the window's procedure and the runtime's callbacks share; lives on the main thread.
struct Window {
  // Null until create_window returns, although messages already arrive during creation;
  // window_procedure therefore uses its own handle parameter.
  HWND handle = nullptr;
  std::shared_ptr<MainThreadMailbox> mailbox;
  // Empty until show_page fills it, so the message handlers test it before use.
  ComPtr<ICoreWebView2Controller> controller;
  std::optional<std::string> failure;  // why the window closed on its own

  // WM_SIZE can arrive before the controller exists; such a size is skipped here, and show_page
  // calls this again to catch up.
  void fit_web_view() const {
    if (!controller) return;
    RECT bounds{};
    GetClientRect(handle, &bounds);
    controller->put_Bounds(bounds);
  }

  // DestroyWindow sends WM_DESTROY before it returns, which closes the mailbox and posts the quit
  // message. It works only on the thread that created the window.
  void fail(std::string message) {
    failure = std::move(message);
    DestroyWindow(handle);
  }
};

// The Window pointer travels in through CreateWindowExW's last argument, arrives with WM_NCCREATE
// and is kept in the window's user data for later messages.
LRESULT CALLBACK window_procedure(HWND handle, UINT message, WPARAM wparam, LPARAM lparam) {
  auto* window = reinterpret_cast<Window*>(GetWindowLongPtrW(handle, GWLP_USERDATA));
  if (message == WM_NCCREATE) {
    window = static_cast<Window*>(reinterpret_cast<CREATESTRUCTW*>(lparam)->lpCreateParams);
    SetWindowLongPtrW(handle, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(window));
  }
  // WM_GETMINMAXINFO is sent even before WM_NCCREATE, when no pointer is stored yet.
  if (window == nullptr) return DefWindowProcW(handle, message, wparam, lparam);
  switch (message) {
    case kDeliverMessage:
      window->mailbox->deliver();
      return 0;
    // Returning 0 with wparam set leaves the proposed rectangle unchanged, so the client area
    // equals the window's whole rectangle.
    case WM_NCCALCSIZE:
      // No frame: the page draws the whole window.
      if (wparam) return 0;
      break;
    case WM_GETMINMAXINFO: {
      auto* limits = reinterpret_cast<MINMAXINFO*>(lparam);
      UINT dpi = GetDpiForWindow(handle);
      // Keeps the user from dragging the window smaller than the sign-in size at its current DPI.
      limits->ptMinTrackSize = {scaled(contract::kSignInWindowWidth, dpi), scaled(contract::kSignInWindowHeight, dpi)};
      // Maximised, the window covers its monitor's work area, not the taskbar.
      MONITORINFO monitor{};
      monitor.cbSize = sizeof(monitor);
      if (GetMonitorInfoW(MonitorFromWindow(handle, MONITOR_DEFAULTTONEAREST), &monitor)) {
        // The position is relative to the monitor, not the desktop: with a monitor starting at x =
        // 1920 and a 40 pixel taskbar on its left, rcWork.left is 1960 and the result is 40.
        limits->ptMaxPosition = {monitor.rcWork.left - monitor.rcMonitor.left, monitor.rcWork.top - monitor.rcMonitor.top};
        limits->ptMaxSize = {monitor.rcWork.right - monitor.rcWork.left, monitor.rcWork.bottom - monitor.rcWork.top};
      }
      return 0;
    }
    case WM_DPICHANGED: {
      const RECT* suggested = reinterpret_cast<const RECT*>(lparam);
      // Windows suggests a rectangle fitted to the new DPI; taking it also brings a WM_SIZE when
      // the size changes, which resizes the web view.
      SetWindowPos(handle, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                   suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
      return 0;
    }
    case WM_SIZE:
      window->fit_web_view();
      return 0;
    case WM_MOVE:
      // The runtime places popups such as drop-down lists by screen position, so it has to hear
      // about moves of its parent.
      if (window->controller) window->controller->NotifyParentWindowPositionChanged();
      return 0;
    case WM_SETFOCUS:
      // Focus lands on the native window first; without passing it on, typing would not reach the
      // page.
      if (window->controller) window->controller->MoveFocus(kMoveFocusProgrammatic);
      return 0;
    case WM_CLOSE:
      DestroyWindow(handle);
      return 0;
    case WM_DESTROY:
      // Closed while the handle is still valid, because the mailbox's wake-up posts to this
      // window.
      window->mailbox->close();
      PostQuitMessage(0);
      return 0;
    default:
      break;
  }
  return DefWindowProcW(handle, message, wparam, lparam);
}

// A frameless window with no redirection surface, so that where the page is transparent the
// desktop shows through; centred on the primary monitor's work area at the sign-in size.
HWND create_window(Window& window) {
  WNDCLASSEXW window_class{};
  window_class.cbSize = sizeof(window_class);
  window_class.lpfnWndProc = window_procedure;
  window_class.hInstance = GetModuleHandleW(nullptr);
  window_class.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  window_class.hIcon = LoadIconW(window_class.hInstance, MAKEINTRESOURCEW(QUARROW_PROGRAM_ICON));
  window_class.lpszClassName = kWindowClass;
  RegisterClassExW(&window_class);
  // Created with no size, since the DPI is known only once the window exists, and without
  // WS_VISIBLE, so it stays hidden until show_page has a page to show. A failed class registration
  // surfaces here as a null handle.
  HWND handle = CreateWindowExW(WS_EX_NOREDIRECTIONBITMAP | WS_EX_APPWINDOW, kWindowClass, kWindowTitle,
                                WS_POPUP | WS_MINIMIZEBOX | WS_SYSMENU, 0, 0, 0, 0, nullptr, nullptr,
                                GetModuleHandleW(nullptr), &window);
  if (handle == nullptr) return nullptr;
  UINT dpi = GetDpiForWindow(handle);
  int width = scaled(contract::kSignInWindowWidth, dpi);
  int height = scaled(contract::kSignInWindowHeight, dpi);
  RECT work{};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  // Centres by halving the spare space: a work area from 0 to 1920 and a width of 600 give x =
  // (1920 - 600) / 2 = 660.
  SetWindowPos(handle, nullptr, work.left + (work.right - work.left - width) / 2,
               work.top + (work.bottom - work.top - height) / 2, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
  return handle;
}

std::string source_of(ICoreWebView2WebMessageReceivedEventArgs* args) {
  LPWSTR source = nullptr;
  return SUCCEEDED(args->get_Source(&source)) ? take_runtime_text(source) : std::string();
}

// The page's calls: each arrives tagged and its reply goes back with the same tag.
void connect_bridge(ICoreWebView2* web_view, IpcRouter& router) {
  // The handler holds the router by reference; run_webview2_window closes the controller before
  // the router goes out of scope.
  auto handler = make_handler<ICoreWebView2WebMessageReceivedEventHandler>(
      [&router](ICoreWebView2* sender, ICoreWebView2WebMessageReceivedEventArgs* args) -> HRESULT {
        LPWSTR text = nullptr;
        // Fails when the page posted something other than a string; such messages are ignored.
        if (FAILED(args->TryGetWebMessageAsString(&text))) return S_OK;
        std::string message = take_runtime_text(text);
        auto tagged = split_tagged_call(message);
        if (!tagged) return S_OK;  // a message without a tag cannot be answered
        auto page = ComPtr<ICoreWebView2>::share(sender);
        // The reply may come after this handler has returned, so the callback holds its own page
        // reference and its own copy of the tag.
        router.handle(tagged->call, source_of(args), [page, tag = std::string(tagged->tag)](const CommandOutcome& outcome) {
          std::wstring reply = to_wide(tag_reply(tag, encode_ipc_reply(outcome.ok, outcome.json)));
          page->PostWebMessageAsString(reply.c_str());
        });
        return S_OK;
      });
  Token token{};
  web_view->add_WebMessageReceived(handler.get(), &token);
}

// The address a navigation or new window asks for, and whether the user asked for it.
template <typename NavigationArgs>
std::pair<std::string, bool> requested_navigation(NavigationArgs* args) {
  // If a getter fails, the defaults stand: the policy then sees an empty address that the user did
  // not ask for.
  LPWSTR raw = nullptr;
  BOOL user = FALSE;
  args->get_Uri(&raw);
  args->get_IsUserInitiated(&user);
  return {take_runtime_text(raw), user != FALSE};
}

// Navigations of the window and its frames, and new windows, as the navigation policy decides.
void connect_navigation_policy(ICoreWebView2* web_view) {
  auto in_window = make_handler<ICoreWebView2NavigationStartingEventHandler>(
      [](ICoreWebView2*, ICoreWebView2NavigationStartingEventArgs* args) -> HRESULT {
        const auto [uri, user_initiated] = requested_navigation(args);
        switch (decide_navigation(uri, NavigationKind::kInWindow, user_initiated)) {
          case NavigationDecision::kAllow:
          case NavigationDecision::kDownload:  // the runtime saves it, asking the user where
            break;
          case NavigationDecision::kOpenExternally:
            args->put_Cancel(TRUE);
            open_in_desktop_browser(uri);
            break;
          case NavigationDecision::kRefuse:
            args->put_Cancel(TRUE);
            break;
        }
        return S_OK;
      });
  // Receives each registration's token in turn. No handler is ever removed here, so overwriting it
  // loses nothing.
  Token token{};
  web_view->add_NavigationStarting(in_window.get(), &token);
  // The same handler serves frames, so an address in a frame gets the same decision as one in the
  // window.
  web_view->add_FrameNavigationStarting(in_window.get(), &token);
  auto new_window = make_handler<ICoreWebView2NewWindowRequestedEventHandler>(
      [](ICoreWebView2*, ICoreWebView2NewWindowRequestedEventArgs* args) -> HRESULT {
        const auto [uri, user_initiated] = requested_navigation(args);
        args->put_Handled(TRUE);  // no second window, whatever the decision
        // Only kOpenExternally has an effect for a new window; with the other decisions nothing
        // opens.
        if (decide_navigation(uri, NavigationKind::kNewWindow, user_initiated) == NavigationDecision::kOpenExternally) {
          open_in_desktop_browser(uri);
        }
        return S_OK;
      });
  web_view->add_NewWindowRequested(new_window.get(), &token);
}

// Settings take effect at the next navigation, so show_page calls this before it loads the page.
void configure_settings(ICoreWebView2* web_view) {
  ComPtr<ICoreWebView2Settings> settings;
  if (FAILED(web_view->get_Settings(settings.put()))) return;
  settings->put_IsStatusBarEnabled(FALSE);
  settings->put_IsZoomControlEnabled(FALSE);
  // The page's calls travel as posted messages through connect_bridge, so it needs no native
  // objects.
  settings->put_AreHostObjectsAllowed(FALSE);
#ifdef QUARROW_DEVELOPER_TOOLS
  settings->put_AreDevToolsEnabled(TRUE);
#else
  settings->put_AreDevToolsEnabled(FALSE);
#endif
}

// What the start-up callbacks need after the function that registered them has returned. It
// borrows the assets and the router, and lives in run_webview2_window until the loop has ended.
struct PageParts {
  const AssetStore& assets;
  IpcRouter& router;
  std::string bridge_script;
  // Kept outside the page so that the record of earlier ends survives each reload.
  PageReloadBudget reloads;
};

// The page's process ended unasked: the page is loaded again in the new one the runtime starts,
// unless it keeps ending. Without its browser process the web view is closed for good.
void connect_page_recovery(ICoreWebView2* web_view, Window& window, PageReloadBudget& reloads) {
  auto failed = make_handler<ICoreWebView2ProcessFailedEventHandler>(
      [&window, &reloads](ICoreWebView2* sender, ICoreWebView2ProcessFailedEventArgs* args) -> HRESULT {
        // Kinds other than the two tested below return without action.
        int kind = -1;
        if (FAILED(args->get_ProcessFailedKind(&kind))) return S_OK;
        if (kind == kBrowserProcessExited) {
          window.fail("the web view's browser process ended");
        } else if (kind == kRenderProcessExited) {
          if (!reloads.allows_reload_after_end_at(PageReloadBudget::Clock::now())) {
            window.fail("the page's process kept crashing");
          } else {
            // Goes to the start address instead of reloading the current one. The bridge script
            // stays registered with the web view and runs in the new document too.
            std::wstring start = to_wide(kAppStartUri);
            sender->Navigate(start.c_str());
          }
        }
        return S_OK;
      });
  Token token{};
  web_view->add_ProcessFailed(failed.get(), &token);
}

// Sets up the web view once its controller exists, and opens the page once the bridge script is
// in place for it.
void show_page(Window& window, ICoreWebView2Environment* environment, ICoreWebView2Controller* created,
               PageParts& page) {
  // Keeps the controller alive after the runtime's callback returns, and lets the size, move and
  // focus messages reach it from now on.
  window.controller = ComPtr<ICoreWebView2Controller>::share(created);
  // Older runtimes lack this interface; the page then opens with the default background. An alpha
  // of 0 means fully transparent.
  if (auto transparent = window.controller.query<ICoreWebView2Controller2>()) {
    transparent->put_DefaultBackgroundColor({0, 0, 0, 0});
  }
  ComPtr<ICoreWebView2> web_view;
  if (FAILED(window.controller->get_CoreWebView2(web_view.put()))) return window.fail("the web view did not start");
  // Settings, policy, bridge and resources are all in place before the first navigation, so they
  // already cover the initial load.
  configure_settings(web_view.get());
  connect_navigation_policy(web_view.get());
  connect_bridge(web_view.get(), page.router);
  if (FAILED(serve_app_resources(web_view.get(), ComPtr<ICoreWebView2Environment>::share(environment), page.assets))) {
    return window.fail("the web view cannot serve the page");
  }
  // The page's window.close() closes the window.
  auto close = make_handler<ICoreWebView2WindowCloseRequestedEventHandler>([&window](ICoreWebView2*, IUnknown*) {
    // Posted instead of destroying the window directly, so that the runtime's callback returns
    // before the web view's parent goes away.
    PostMessageW(window.handle, WM_CLOSE, 0, 0);
    return S_OK;
  });
  Token token{};
  web_view->add_WindowCloseRequested(close.get(), &token);
  connect_page_recovery(web_view.get(), window, page.reloads);

  std::wstring script = to_wide(page.bridge_script);
  // Registration is asynchronous and affects only documents created after it, so navigating
  // earlier could load the page without its bridge.
  auto navigate = make_handler<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler>(
      [&window, web_view](HRESULT added, LPCWSTR) -> HRESULT {
        if (FAILED(added)) {
          window.fail("the web view refused the bridge script");
          return S_OK;
        }
        std::wstring start = to_wide(kAppStartUri);
        web_view->Navigate(start.c_str());
        // create_window set the size before there was a controller, so the web view receives its
        // bounds here, before it becomes visible.
        window.fit_web_view();
        window.controller->put_IsVisible(TRUE);
        ShowWindow(window.handle, SW_SHOWNORMAL);
        SetForegroundWindow(window.handle);
        return S_OK;
      });
  web_view->AddScriptToExecuteOnDocumentCreated(script.c_str(), navigate.get());
}

// Holds COM for this thread in the single-threaded apartment the runtime requires.
class ComApartment {
 public:
  ComApartment() : result_(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) {}
  ~ComApartment() {
    // S_FALSE, COM being initialised already, counts as success and still needs its own
    // CoUninitialize; a failed call must not be balanced. Copying is ruled out because a copy
    // would uninitialise twice.
    if (SUCCEEDED(result_)) CoUninitialize();
  }
  ComApartment(const ComApartment&) = delete;
  ComApartment& operator=(const ComApartment&) = delete;
  bool ready() const { return SUCCEEDED(result_); }

 private:
  HRESULT result_;
};

}  // namespace

Result<ShellExit> run_webview2_window(const CommandTable& commands, TaskRunner& runner, EventQueue& events,
                                      std::function<Result<void>()> start_again) {
  // Has to come before the process creates any window, including the message box about a missing
  // runtime.
  SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
  std::optional<RuntimeLocation> runtime = find_installed_runtime();
  if (!runtime) {
    tell_runtime_missing();
    return failed("the Microsoft Edge WebView2 Runtime is not installed");
  }
  // Declared before Window, so it is destroyed later and COM is still initialised when the
  // interface pointers are released.
  ComApartment apartment;
  if (!apartment.ready()) return failed("COM is not available");
  auto data_folder = user_data_folder();
  if (!data_folder) return failed(data_folder.error());
  // The same token goes to the router and into the bridge script, so both ends of the bridge hold
  // the value drawn for this run.
  std::optional<std::string> token = random_bridge_token();
  if (!token) return failed("no random source for the bridge");

  // Outside the block below, so that callbacks can refer to it throughout and its failure can be
  // read after the router and assets are gone.
  Window window;
  std::optional<ShellExit> exit;
  {
    AssetStore assets(embedded_assets());
    // Reads the handle when called, since the window is created only later. Posting works from any
    // thread, and the work itself runs on this one.
    window.mailbox = std::make_shared<MainThreadMailbox>([&window] { PostMessageW(window.handle, kDeliverMessage, 0, 0); });
    // Each copy shares ownership of the mailbox, so it stays alive for whoever still holds a
    // poster.
    auto post = [mailbox = window.mailbox](std::function<void()> work) { mailbox->post(std::move(work)); };
    IpcRouter router(*token, PermissionSet(main_window_grants()), commands, runner, post);
    events.attach(post);
    // The queue takes over the reply and answers through it, instead of the operation returning a
    // result at once.
    router.add_deferred_operation<contract::EventNext>(
        [&events](const contract::EventNext&, IpcRouter::Reply reply) { events.next(std::move(reply)); });

    window.handle = create_window(window);
    if (window.handle == nullptr) return failed("cannot create the window");
    // These operations need the window, and are registered before the web view starts so that the
    // page finds them from its first call.
    add_window_operations(router, window.handle);
    add_restart_operation(router, runner, post, std::move(start_again),
                          [&window] { PostMessageW(window.handle, WM_CLOSE, 0, 0); });

    PageParts page{assets, router, bridge_script(*token, BridgeChannel::kTaggedMessages), PageReloadBudget()};
    ComPtr<ICoreWebView2EnvironmentOptions> options = make_environment_options();
    auto started = create_environment(
        *runtime, *data_folder, options.get(), [&window, &page](HRESULT result, ICoreWebView2Environment* environment) {
          if (FAILED(result) || environment == nullptr) return window.fail("the WebView2 runtime did not start");
          auto environment_held = ComPtr<ICoreWebView2Environment>::share(environment);
          // The controller arrives after this callback has returned, so the handler keeps the
          // environment alive until then.
          auto created = make_handler<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler>(
              [&window, &page, environment_held](HRESULT result, ICoreWebView2Controller* controller) -> HRESULT {
                if (FAILED(result) || controller == nullptr) {
                  window.fail("the web view did not start");
                } else {
                  show_page(window, environment_held.get(), controller, page);
                }
                return S_OK;
              });
          // Reports a request refused at once; a failure that comes later reaches the handler
          // above.
          if (FAILED(environment->CreateCoreWebView2Controller(window.handle, created.get()))) {
            window.fail("the web view did not start");
          }
        });
    if (!started) {
      // This posts the quit message before the loop starts, so the loop ends soon after and the
      // common shutdown below still runs.
      DestroyWindow(window.handle);
      window.failure = started.error();
    }

    MSG message{};
    // GetMessageW gives 0 for the quit message and -1 for an error; both end the loop.
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
    // The web view is closed first, while the router and page its handlers refer to still exist.
    if (window.controller) window.controller->Close();
    window.controller = ComPtr<ICoreWebView2Controller>();
    // Commands may outlast the window, so they get up to kExitGrace to finish; the result tells
    // the caller whether any are still running.
    exit = runner.wait_until_idle(kExitGrace) ? ShellExit::kSettled : ShellExit::kCommandsStillRunning;
    window.mailbox->deliver();  // drops the replies that came too late, here on the main thread
  }
  // A recorded failure outranks the exit state. Otherwise exit is set, because the early returns
  // inside the block leave the whole function.
  if (window.failure) return failed(*window.failure);
  return *exit;
}

}  // namespace quarrow
