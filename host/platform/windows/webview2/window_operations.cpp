/*
 * Answers the page's window calls by registering one handler per operation on the router, with
 * each window handler holding a copy of the same HWND. A handler reads the call's fields, talks to
 * Win32 directly and returns a CommandOutcome, so the handlers share no state besides the window
 * itself. Queries return values shaped by the bridge's geometry helpers, while changes answer with
 * null. Close and drag requests are posted to the window's message queue, so the window procedure
 * acts on them separately from the handler.
 */
#include "platform/windows/webview2/window_operations.h"

#include "base/version.h"
#include "bridge/window_geometry.h"
#include "command/bridge_contract.h"
#include "platform/windows/webview2/wide_text.h"

namespace quarrow::webview2 {
namespace {

// Turns edges into an origin and an extent: left 1920 and right 3840 give x 1920 and width 1920.
// The origin can be negative on a monitor left of or above the primary one.
PhysicalRect physical(const RECT& rect) {
  return {rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top};
}

// Keeps stacking order and activation unchanged for every caller. Callers add SWP_NOSIZE or
// SWP_NOMOVE so that the zeros they pass for the unused pair are ignored.
void move_and_size(HWND window, int x, int y, int width, int height, UINT flags) {
  SetWindowPos(window, nullptr, x, y, width, height, flags | SWP_NOZORDER | SWP_NOACTIVATE);
}

// GetAsyncKeyState reports physical buttons, so with swapped buttons the primary one is the right.
// Bit 0x8000 means the button is down now; the other bits must be masked off.
bool primary_button_down() {
  int primary = GetSystemMetrics(SM_SWAPBUTTON) ? VK_RBUTTON : VK_LBUTTON;
  return (GetAsyncKeyState(primary) & 0x8000) != 0;
}

}  // namespace

void add_window_operations(IpcRouter& router, HWND window) {
  using namespace contract;
  router.add_operation<AppVersion>([](const AppVersion&) { return CommandOutcome::success(kVersion); });

  router.add_operation<WindowOuterPosition>([window](const WindowOuterPosition&) {
    RECT rect{};
    GetWindowRect(window, &rect);
    return CommandOutcome::success(physical_position(rect.left, rect.top));
  });
  router.add_operation<WindowInnerSize>([window](const WindowInnerSize&) {
    RECT rect{};
    GetClientRect(window, &rect);
    return CommandOutcome::success(physical_size(rect.right - rect.left, rect.bottom - rect.top));
  });
  router.add_operation<WindowSetPosition>([window](const WindowSetPosition& call) {
    move_and_size(window, static_cast<int>(call.x), static_cast<int>(call.y), 0, 0, SWP_NOSIZE);
    return CommandOutcome::success(nullptr);
  });
  router.add_operation<WindowSetSize>([window](const WindowSetSize& call) {
    // Checked before anything is applied, so a call with width 0 leaves the window at its present
    // size.
    if (call.width <= 0 || call.height <= 0) return CommandOutcome::failure("window size must be positive");
    move_and_size(window, 0, 0, static_cast<int>(call.width), static_cast<int>(call.height), SWP_NOMOVE);
    return CommandOutcome::success(nullptr);
  });
  // The frame is never drawn (the client area covers the window); a resizable window keeps the
  // sizing frame's behaviour: snapping, and sizing with the keyboard.
  router.add_operation<WindowSetResizable>([window](const WindowSetResizable& call) {
    LONG_PTR style = GetWindowLongPtrW(window, GWL_STYLE);
    style = call.resizable ? (style | WS_THICKFRAME) : (style & ~static_cast<LONG_PTR>(WS_THICKFRAME));
    SetWindowLongPtrW(window, GWL_STYLE, style);
    // Windows caches frame data, so the new style needs SWP_FRAMECHANGED to take hold; the other
    // two flags keep the window where it is.
    move_and_size(window, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_FRAMECHANGED);
    return CommandOutcome::success(nullptr);
  });
  router.add_operation<WindowMaximize>([window](const WindowMaximize&) {
    ShowWindow(window, SW_MAXIMIZE);
    return CommandOutcome::success(nullptr);
  });
  router.add_operation<WindowUnmaximize>([window](const WindowUnmaximize&) {
    ShowWindow(window, SW_RESTORE);
    return CommandOutcome::success(nullptr);
  });
  router.add_operation<WindowToggleMaximize>([window](const WindowToggleMaximize&) {
    ShowWindow(window, IsZoomed(window) ? SW_RESTORE : SW_MAXIMIZE);
    return CommandOutcome::success(nullptr);
  });
  router.add_operation<WindowIsMaximized>([window](const WindowIsMaximized&) {
    return CommandOutcome::success(IsZoomed(window) != FALSE);
  });
  router.add_operation<WindowMinimize>([window](const WindowMinimize&) {
    ShowWindow(window, SW_MINIMIZE);
    return CommandOutcome::success(nullptr);
  });
  router.add_operation<WindowClose>([window](const WindowClose&) {
    // Posted rather than sent, so the handler can return its answer without waiting for the window
    // procedure to deal with the close.
    PostMessageW(window, WM_CLOSE, 0, 0);
    return CommandOutcome::success(nullptr);
  });
  router.add_operation<WindowCurrentMonitor>([window](const WindowCurrentMonitor&) {
    MONITORINFOEXW info{};
    info.cbSize = sizeof(info);
    // A window that lies outside all monitors yields no handle here, and the page gets null as a
    // success rather than an error.
    HMONITOR monitor = MonitorFromWindow(window, MONITOR_DEFAULTTONULL);
    if (monitor == nullptr || !GetMonitorInfoW(monitor, &info)) return CommandOutcome::success(nullptr);
    std::string name = to_utf8(info.szDevice);
    // The scale is a floating-point ratio: 144 DPI over the default 96 gives 1.5. An empty device
    // name is passed on as nullopt.
    return CommandOutcome::success(monitor_info({
        .name = name.empty() ? std::nullopt : std::optional<std::string>(std::move(name)),
        .scale_factor = static_cast<double>(GetDpiForWindow(window)) / USER_DEFAULT_SCREEN_DPI,
        .bounds = physical(info.rcMonitor),
        .work_area = physical(info.rcWork),
    }));
  });
  // The press went to the web view; the window moves with the pointer as if its caption were held.
  router.add_operation<WindowStartDragging>([window](const WindowStartDragging&) {
    if (!primary_button_down()) return CommandOutcome::failure("no primary button is pressed in the window");
    POINT cursor{};
    GetCursorPos(&cursor);
    ReleaseCapture();
    // A press on HTCAPTION starts the system's own move loop, which expects the pointer in screen
    // coordinates, as GetCursorPos gives them.
    PostMessageW(window, WM_NCLBUTTONDOWN, HTCAPTION, MAKELPARAM(cursor.x, cursor.y));
    return CommandOutcome::success(nullptr);
  });
}

}  // namespace quarrow::webview2
