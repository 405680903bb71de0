#pragma once

// The error screen: the error picture of the user's language centred on black with the logo
// in the lower-left corner, or only a reduced logo in a window smaller than 640 x 480,
// redrawn on `renderWindow` until `stopRendering` is set. Runs on the render thread with an
// X connection of its own. Returns at once, having drawn nothing, when the error picture or
// the logo cannot be loaded from the resource archive.
void ShowErrorScreen();
