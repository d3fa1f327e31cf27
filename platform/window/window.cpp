/*
 * Creates an SDL window with an OpenGL context and answers questions about both. Opening tries two
 * kinds of context in order of preference, with a fresh window for each, and gathers the reasons
 * for failures into one message. The object owns the window and context, and its destructor tears
 * them down.
 */
#include "platform/window/window.h"

#include <SDL.h>
#include <epoxy/gl.h>

#if defined(__SANITIZE_ADDRESS__)
#include <dlfcn.h>
#include <link.h>

#include <string_view>
#include <vector>
#endif

namespace cf {

#if defined(__SANITIZE_ADDRESS__)
namespace {

// The leak check runs after the GL driver is unloaded, which turns the driver's live memory
// into leaks from unknown code that no suppression can name. Sanitised builds keep the
// driver's libraries loaded, so the check sees that memory as still in use.
void keepGlDriverLoaded() {
  // The names are copied during the walk and opened after it, so the loader is not entered again
  // from inside its own callback.
  std::vector<std::string> names;
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* out) {
        std::string_view name = info->dlpi_name ? info->dlpi_name : "";
        for (std::string_view part :
             {"_dri.so", "libLLVM", "mesa", "gallium", "libGLX", "libEGL"}) {
          if (name.find(part) != std::string_view::npos) {
            static_cast<std::vector<std::string>*>(out)->emplace_back(name);
            break;
          }
        }
        // Zero tells dl_iterate_phdr to go on to the next library.
        return 0;
      },
      &names);
  // RTLD_NOLOAD touches only libraries already in memory and RTLD_NODELETE pins them there, so the
  // returned handles need not be kept.
  for (const std::string& n : names)
    dlopen(n.c_str(), RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
}

}  // namespace
#endif

std::unique_ptr<Window> Window::open(const WindowSettings& s, std::string* error) {
  auto fail = [&](std::string why) -> std::unique_ptr<Window> {
    if (error) *error = std::move(why);
    return nullptr;
  };
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    return fail(std::string("cannot start SDL video (is there a display? try xvfb-run -a): ") +
                SDL_GetError());
  }
  std::unique_ptr<Window> w(new Window);
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
  if (s.resizable) flags |= SDL_WINDOW_RESIZABLE;
  flags |= s.hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN;

  struct Attempt {
    GlApi api;
    int profile, major, minor;
  };
  const Attempt es{GlApi::Es30, SDL_GL_CONTEXT_PROFILE_ES, 3, 0};
  const Attempt core{GlApi::Core33, SDL_GL_CONTEXT_PROFILE_CORE, 3, 3};
  // Both kinds are tried whichever is preferred; the setting only swaps their order.
  const Attempt order[2] = {s.preferEs ? es : core, s.preferEs ? core : es};
  std::string reasons;
  for (const Attempt& a : order) {
    // SDL reads these attributes when it creates the window, so they are set before it, and the
    // reset drops what the previous attempt left.
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, a.profile);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, a.major);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, a.minor);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    w->window_ = SDL_CreateWindow(s.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                  s.width, s.height, flags);
    // A window that fails for one kind of context may still work for the other, so the loop goes
    // on.
    if (!w->window_) {
      reasons += std::string(" window: ") + SDL_GetError() + ";";
      continue;
    }
    w->context_ = SDL_GL_CreateContext(w->window_);
    if (w->context_) {
      w->api_ = a.api;
      break;
    }
    reasons += std::string(a.api == GlApi::Es30 ? " ES 3.0: " : " GL 3.3: ") + SDL_GetError() + ";";
    // The window was made for this attempt's attributes, so the next attempt needs a new one.
    SDL_DestroyWindow(w->window_);
    w->window_ = nullptr;
  }
  if (!w->context_) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return fail("cannot create an OpenGL ES 3.0 or GL 3.3 context:" + reasons);
  }
  SDL_GL_MakeCurrent(w->window_, w->context_);
  // The swap interval applies to the current context, hence after making it current.
  SDL_GL_SetSwapInterval(s.vsync ? 1 : 0);
#if defined(__SANITIZE_ADDRESS__)
  // Creating the context has loaded the driver's libraries by now, so the walk can find them.
  keepGlDriverLoaded();
#endif
  return w;
}

// Goes in reverse order of creation: the context, then its window, then the video subsystem.
Window::~Window() {
  if (context_) SDL_GL_DeleteContext(context_);
  if (window_) SDL_DestroyWindow(window_);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

// glGetString can return null, for instance without a current context; "?" then takes its place.
std::string Window::glVersion() const {
  const auto* v = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  const auto* r = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  return std::string(v ? v : "?") + " (" + (r ? r : "?") + ")";
}

std::string Window::videoDriver() const {
  const char* d = SDL_GetCurrentVideoDriver();
  return d ? d : "";
}

// Asked from SDL at each call, so a resize shows up at once. At a scale of 2, a 540 x 960 window
// gives 1080 x 1920 here.
Vec2 Window::drawableSize() const {
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(window_, &w, &h);
  return {static_cast<float>(w), static_cast<float>(h)};
}

Vec2 Window::windowSize() const {
  int w = 0, h = 0;
  SDL_GetWindowSize(window_, &w, &h);
  return {static_cast<float>(w), static_cast<float>(h)};
}

// With vsync on, this may block until the display is ready.
void Window::swap() {
  SDL_GL_SwapWindow(window_);
}

}  // namespace cf
