#pragma once
// The descriptor of the window system's connection under an SDL window, so that one wait can
// watch it beside other descriptors; -1 when SDL does not run on X11.
struct SDL_Window;

namespace plat {

int windowSystemDescriptor(SDL_Window* window);

}  // namespace plat
