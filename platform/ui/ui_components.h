#pragma once
// The UI components scene files may name (UiCanvas, UiRect, UiImage, UiText, UiButton,
// UiAlphaGroup), with the fields a scene may set. Every registry that loads UI registers them
// here, so all scenes read the same fields the same way.

namespace cf {

class ComponentRegistry;

/// Adds the UI components to `registry`. A picture an image names must exist under the assets
/// folder holding the scene's folder, else the load fails naming the file looked for.
void registerUiComponents(ComponentRegistry& registry);

}  // namespace cf
