/*
 * Maps the keys of a scene file to members and setters of the UI components. Values with a rule of
 * their own go through a setter, while plain members are bound directly. Picture names are read
 * into the component first and then looked up on disk, so a missing source is reported through the
 * load context instead of at drawing time.
 */
#include "platform/ui/ui_components.h"

#include <filesystem>

#include "platform/scene/component_registry.h"
#include "platform/ui/canvas.h"
#include "platform/ui/picture_source.h"
#include "platform/ui/rect.h"
#include "platform/ui/widgets.h"

namespace cf {

namespace {
// "picture": "ui/coin" names assets/ui/coin.svg, beside the scenes folder.
void requirePicture(const std::string& name, LoadContext& ctx) {
  // Two steps up from the scene file reach the assets folder: for assets/scenes/menu.json the
  // first parent is assets/scenes, the second assets, so "ui/coin" is looked for as
  // assets/ui/coin.svg.
  auto assets = std::filesystem::path(ctx.file).parent_path().parent_path();
  if (std::string problem = checkPictureSource(assets.string(), name); !problem.empty())
    ctx.fail(problem);
}
}  // namespace

void registerUiComponents(ComponentRegistry& r) {
  r.add<UiCanvas>("UiCanvas")
      .field("referenceResolution", &UiCanvas::referenceResolution)
      .field("matchHeight", &UiCanvas::matchHeight)
      .field("keepReferenceVisible", &UiCanvas::keepReferenceVisible)
      .field("sortOrder", &UiCanvas::sortOrder);
  // The two anchors share one setter, so each key passes the other anchor's current value along
  // and can be set alone. Going through setAnchoredPosition moves the object, because the
  // rectangle stores no separate anchored position.
  r.add<UiRect>("UiRect")
      .property<Vec2>("anchorMin", [](UiRect& u, const Vec2& v) { u.setAnchors(v, u.anchorMax()); })
      .property<Vec2>("anchorMax", [](UiRect& u, const Vec2& v) { u.setAnchors(u.anchorMin(), v); })
      .property<Vec2>("pivot", [](UiRect& u, const Vec2& v) { u.setPivot(v); })
      .property<Vec2>("sizeDelta", [](UiRect& u, const Vec2& v) { u.setSizeDelta(v); })
      .property<Vec2>("anchoredPosition",
                      [](UiRect& u, const Vec2& v) { u.setAnchoredPosition(v); });
  r.add<UiPreload>("UiPreload")
      .custom("pictures",
              [](UiPreload& preload, const DataValue& v, LoadContext& ctx) {
                readValue(v, preload.pictures, ctx);
                for (const std::string& name : preload.pictures)
                  requirePicture(name, ctx);
              })
      .field("pixels", &UiPreload::pixels);
  // The fill method, origin and direction have no key here. The fill amount uses its setter, which
  // keeps it within 0..1.
  r.add<UiImage>("UiImage")
      .custom("picture",
              [](UiImage& image, const DataValue& v, LoadContext& ctx) {
                readValue(v, image.picture, ctx);
                requirePicture(image.picture, ctx);
              })
      .field("cornerRadius", &UiImage::cornerRadius)
      .field("shadow", &UiImage::shadow)
      .field("color", &UiImage::color)
      .field("filled", &UiImage::filled)
      .field("catchesPointer", &UiImage::catchesPointer)
      .property<float>("fillAmount", [](UiImage& i, const float& v) { i.setFillAmount(v); });
  r.add<UiText>("UiText")
      .field("text", &UiText::text)
      .field("fontSize", &UiText::fontSize)
      .field("color", &UiText::color)
      .field("bold", &UiText::bold)
      .field("shrinkToFit", &UiText::shrinkToFit);
  r.add<UiButton>("UiButton").field("interactable", &UiButton::interactable);
  r.add<UiPressArea>("UiPressArea");
  // The alpha is private and clamped by its setter, so 1.5 is stored as 1.
  r.add<UiAlphaGroup>("UiAlphaGroup").property<float>("alpha", [](UiAlphaGroup& g, const float& v) {
    g.setAlpha(v);
  });
}

}  // namespace cf
