// Run under Xvfb (its only GL is Mesa's software renderer): the web view's settings need a display.
#include "shell/render_policy.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <cstring>
#include <optional>
#include <string>

namespace quarrow {
namespace {

// Checks how the render policy reacts to software GL and to a painting variable already in the
// environment. Each case sets the variable, lets choose_render_policy read and perhaps change it,
// then applies the result to fresh WebKit settings and reads the canvas feature back. The variable
// is process-wide state, so it must be set before the policy is chosen.
constexpr char kCpuPainting[] = "WEBKIT_SKIA_ENABLE_CPU_RENDERING";

class RenderPolicyOnXvfb : public testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure here keeps the test body from running.
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "no display";
    ASSERT_TRUE(software_gl_renderer()) << "Xvfb's GL is expected to be Mesa's software renderer";
  }
};

// The accelerated-canvas feature of `settings`.
bool accelerated_canvas(WebKitSettings* settings) {
  WebKitFeatureList* features = webkit_settings_get_all_features();
  // Stays empty when no identifier matches, which tells a missing feature from a disabled one.
  std::optional<bool> enabled;
  for (gsize i = 0; i < webkit_feature_list_get_length(features); ++i) {
    WebKitFeature* feature = webkit_feature_list_get(features, i);
    if (std::strcmp(webkit_feature_get_identifier(feature), "CanvasUsesAcceleratedDrawing") == 0) {
      enabled = webkit_settings_get_feature_enabled(settings, feature);
    }
  }
  webkit_feature_list_unref(features);
  EXPECT_TRUE(enabled.has_value()) << "this WebKit has no accelerated-canvas feature";
  return enabled.value_or(false);
}

TEST_F(RenderPolicyOnXvfb, SoftwareGlPaintsAndDrawsCanvasesOnTheCpuUnlessTheEnvironmentChosePainting) {
  struct Case {
    const char* painting_before;  // nullptr: unset
    const char* painting_after;
    bool canvases_on_cpu;
  };
  // Unset becomes "1" with CPU canvases; a preset "0" or "1" stays, and canvases remain
  // accelerated.
  for (const Case& c : {Case{nullptr, "1", true}, Case{"0", "0", false}, Case{"1", "1", false}}) {
    const std::string name = c.painting_before ? c.painting_before : "unset";
    if (c.painting_before) g_setenv(kCpuPainting, c.painting_before, TRUE);
    else g_unsetenv(kCpuPainting);

    const RenderPolicy policy = choose_render_policy();
    EXPECT_EQ(policy.canvases_on_cpu, c.canvases_on_cpu) << name;
    EXPECT_STREQ(g_getenv(kCpuPainting), c.painting_after) << name;

    WebKitSettings* settings = webkit_settings_new();
    // Without this check, canvases already off would make the first case pass even if applying the
    // policy did nothing.
    ASSERT_TRUE(accelerated_canvas(settings)) << "accelerated canvases are WebKit's default";
    apply_render_policy(policy, settings);
    EXPECT_EQ(accelerated_canvas(settings), !c.canvases_on_cpu) << name;
    g_object_unref(settings);
  }
  g_unsetenv(kCpuPainting);
}

}  // namespace
}  // namespace quarrow
