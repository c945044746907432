// The slot of every method the window calls or implements, as the published interfaces number them
// (IUnknown's three methods first): a placeholder missed or added shifts them.
#include "platform/windows/webview2/webview2_interfaces.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

namespace quarrow::webview2 {
namespace {

// In GCC's C++ ABI a pointer to a virtual member holds 1 plus the method's offset in the vtable.
template <typename Method>
std::size_t slot_of(Method method) {
  // Compiles where a member pointer is two words, as that ABI has it. Another layout, such as
  // MSVC's one-word pointer for simple classes, stops the build here instead of giving wrong
  // slots.
  static_assert(sizeof(Method) == 2 * sizeof(std::ptrdiff_t));
  // The first word is the one described above; the second is the adjustment of the this pointer,
  // which says nothing about the slot.
  std::ptrdiff_t parts[2];
  // A member pointer cannot be cast to integers, so its bytes are copied. No object is needed, so
  // the check runs without creating a browser.
  std::memcpy(parts, &method, sizeof(parts));
  // With 8-byte pointers slot 3 lies 24 bytes into the table: the word holds 25, and (25 - 1) / 8
  // gives 3. A method that is not virtual would hold its address here and give a number that fits
  // no row.
  return static_cast<std::size_t>(parts[0] - 1) / sizeof(void*);
}

// One row of the comparison: the slot that the declarations in the header give, against the number
// written down by hand.
struct Slot {
  // Shown when the slots differ. Nothing ties it to the method passed to slot_of, so the two have
  // to be kept alike by hand.
  const char* method;
  std::size_t actual;
  std::size_t published;
};

// A COM call picks a method by its position in the table alone. A shifted declaration still
// compiles, but the call lands in a neighbouring method with arguments meant for another. The same
// holds the other way round for the interfaces that the window implements and WebView2 calls.
TEST(WebView2Interfaces, EveryUsedMethodSitsInItsPublishedSlot) {
  // An interface's own methods begin at slot 3, or behind those of the interface it extends:
  // ICoreWebView2Controller2 goes on from its base, so its method is at 27, behind
  // get_CoreWebView2 at 25. ICoreWebView2EnvironmentOptions4 does not go on from
  // ICoreWebView2EnvironmentOptions: its method sits at 4, while the other reaches 10. A method
  // that comes into use needs a row here, with its number taken from the published interface and
  // not from the header under test.
  const std::vector<Slot> slots{
      {"ICoreWebView2::get_Settings", slot_of(&ICoreWebView2::get_Settings), 3},
      {"ICoreWebView2::get_Source", slot_of(&ICoreWebView2::get_Source), 4},
      {"ICoreWebView2::Navigate", slot_of(&ICoreWebView2::Navigate), 5},
      {"ICoreWebView2::add_NavigationStarting", slot_of(&ICoreWebView2::add_NavigationStarting), 7},
      {"ICoreWebView2::add_FrameNavigationStarting", slot_of(&ICoreWebView2::add_FrameNavigationStarting), 17},
      {"ICoreWebView2::add_ProcessFailed", slot_of(&ICoreWebView2::add_ProcessFailed), 25},
      {"ICoreWebView2::AddScriptToExecuteOnDocumentCreated",
       slot_of(&ICoreWebView2::AddScriptToExecuteOnDocumentCreated), 27},
      {"ICoreWebView2::PostWebMessageAsString", slot_of(&ICoreWebView2::PostWebMessageAsString), 33},
      {"ICoreWebView2::add_WebMessageReceived", slot_of(&ICoreWebView2::add_WebMessageReceived), 34},
      {"ICoreWebView2::add_NewWindowRequested", slot_of(&ICoreWebView2::add_NewWindowRequested), 44},
      {"ICoreWebView2::add_WebResourceRequested", slot_of(&ICoreWebView2::add_WebResourceRequested), 55},
      {"ICoreWebView2::AddWebResourceRequestedFilter", slot_of(&ICoreWebView2::AddWebResourceRequestedFilter), 57},
      {"ICoreWebView2::add_WindowCloseRequested", slot_of(&ICoreWebView2::add_WindowCloseRequested), 59},
      {"ICoreWebView2Controller::put_IsVisible", slot_of(&ICoreWebView2Controller::put_IsVisible), 4},
      {"ICoreWebView2Controller::put_Bounds", slot_of(&ICoreWebView2Controller::put_Bounds), 6},
      {"ICoreWebView2Controller::MoveFocus", slot_of(&ICoreWebView2Controller::MoveFocus), 12},
      {"ICoreWebView2Controller::NotifyParentWindowPositionChanged",
       slot_of(&ICoreWebView2Controller::NotifyParentWindowPositionChanged), 23},
      {"ICoreWebView2Controller::Close", slot_of(&ICoreWebView2Controller::Close), 24},
      {"ICoreWebView2Controller::get_CoreWebView2", slot_of(&ICoreWebView2Controller::get_CoreWebView2), 25},
      {"ICoreWebView2Controller2::put_DefaultBackgroundColor",
       slot_of(&ICoreWebView2Controller2::put_DefaultBackgroundColor), 27},
      {"ICoreWebView2Environment::CreateCoreWebView2Controller",
       slot_of(&ICoreWebView2Environment::CreateCoreWebView2Controller), 3},
      {"ICoreWebView2Environment::CreateWebResourceResponse",
       slot_of(&ICoreWebView2Environment::CreateWebResourceResponse), 4},
      {"ICoreWebView2Settings::put_IsStatusBarEnabled", slot_of(&ICoreWebView2Settings::put_IsStatusBarEnabled), 10},
      {"ICoreWebView2Settings::put_AreDevToolsEnabled", slot_of(&ICoreWebView2Settings::put_AreDevToolsEnabled), 12},
      {"ICoreWebView2Settings::put_AreHostObjectsAllowed", slot_of(&ICoreWebView2Settings::put_AreHostObjectsAllowed),
       16},
      {"ICoreWebView2Settings::put_IsZoomControlEnabled", slot_of(&ICoreWebView2Settings::put_IsZoomControlEnabled),
       18},
      {"ICoreWebView2WebResourceRequestedEventArgs::get_Request",
       slot_of(&ICoreWebView2WebResourceRequestedEventArgs::get_Request), 3},
      {"ICoreWebView2WebResourceRequestedEventArgs::put_Response",
       slot_of(&ICoreWebView2WebResourceRequestedEventArgs::put_Response), 5},
      {"ICoreWebView2WebResourceRequest::get_Uri", slot_of(&ICoreWebView2WebResourceRequest::get_Uri), 3},
      {"ICoreWebView2NavigationStartingEventArgs::get_Uri", slot_of(&ICoreWebView2NavigationStartingEventArgs::get_Uri),
       3},
      {"ICoreWebView2NavigationStartingEventArgs::get_IsUserInitiated",
       slot_of(&ICoreWebView2NavigationStartingEventArgs::get_IsUserInitiated), 4},
      {"ICoreWebView2NavigationStartingEventArgs::put_Cancel",
       slot_of(&ICoreWebView2NavigationStartingEventArgs::put_Cancel), 8},
      {"ICoreWebView2NewWindowRequestedEventArgs::get_Uri", slot_of(&ICoreWebView2NewWindowRequestedEventArgs::get_Uri),
       3},
      {"ICoreWebView2NewWindowRequestedEventArgs::put_Handled",
       slot_of(&ICoreWebView2NewWindowRequestedEventArgs::put_Handled), 6},
      {"ICoreWebView2NewWindowRequestedEventArgs::get_IsUserInitiated",
       slot_of(&ICoreWebView2NewWindowRequestedEventArgs::get_IsUserInitiated), 8},
      {"ICoreWebView2WebMessageReceivedEventArgs::get_Source",
       slot_of(&ICoreWebView2WebMessageReceivedEventArgs::get_Source), 3},
      {"ICoreWebView2WebMessageReceivedEventArgs::TryGetWebMessageAsString",
       slot_of(&ICoreWebView2WebMessageReceivedEventArgs::TryGetWebMessageAsString), 5},
      {"ICoreWebView2ProcessFailedEventArgs::get_ProcessFailedKind",
       slot_of(&ICoreWebView2ProcessFailedEventArgs::get_ProcessFailedKind), 3},
      {"ICoreWebView2EnvironmentOptions::put_AllowSingleSignOnUsingOSPrimaryAccount",
       slot_of(&ICoreWebView2EnvironmentOptions::put_AllowSingleSignOnUsingOSPrimaryAccount), 10},
      {"ICoreWebView2EnvironmentOptions4::SetCustomSchemeRegistrations",
       slot_of(&ICoreWebView2EnvironmentOptions4::SetCustomSchemeRegistrations), 4},
      {"ICoreWebView2CustomSchemeRegistration::GetAllowedOrigins",
       slot_of(&ICoreWebView2CustomSchemeRegistration::GetAllowedOrigins), 6},
      {"ICoreWebView2CustomSchemeRegistration::put_HasAuthorityComponent",
       slot_of(&ICoreWebView2CustomSchemeRegistration::put_HasAuthorityComponent), 9},
      {"handlers' Invoke", slot_of(&ICoreWebView2WebMessageReceivedEventHandler::Invoke), 3},
  };
  // A difference does not stop the loop, so one run shows each shifted row. Rows of an interface
  // stand in slot order, so a slip lies between the last row that agrees and the first that does
  // not. With one placeholder missing between slots 17 and 25 of ICoreWebView2,
  // add_FrameNavigationStarting still agrees, while add_ProcessFailed reads 24 and the rows behind
  // it are one short as well.
  for (const Slot& slot : slots) EXPECT_EQ(slot.actual, slot.published) << slot.method;
}

}  // namespace
}  // namespace quarrow::webview2
