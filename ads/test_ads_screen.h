// The test-mode ad networks in the window, drawn the way ad SDKs' test modes
// draw them: the banner and the native ad as labelled test creatives at
// their anchors while the network has them on screen, and the full-screen
// interstitial or video over everything, with its countdown and a close
// button. While a full-screen ad is up it takes every click, and Back closes
// it (a video closed before its end counts as skipped); the loop holds the
// game meanwhile (RunAppFrame).
#pragma once

#include "ads/networks/ad_sdks.h"
#include "platform/core/world.h"
#include "platform/ui/ui.h"

namespace siren {

// Where a shown banner or native view sits on a canvas of this size (the
// game's panels must keep clear of it).
[[nodiscard]] RectTransform::Rect AdViewRect(Vec2 canvas, const AdSdks::ShownView& view);

// Each registers its drawing (and input) once per world; later calls do
// nothing. The views go under other overlays, the full-screen ad over them.
void AddTestAdViews(World& world);
void AddTestFullScreenAds(World& world);

}  // namespace siren
