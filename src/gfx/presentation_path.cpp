#include "gfx/presentation_path.h"

#include <array>
#include <cctype>
#include <string>

namespace gfx {

namespace {

// Parts of the renderer names of software rasterizers, lower case: Mesa's llvmpipe, softpipe
// and swrast, lavapipe under zink, and "Software Rasterizer" and the like of other stacks.
// OpenSWR's names begin with "SWR".
constexpr std::array<std::string_view, 5> kSoftwareNames = {"llvmpipe", "softpipe", "swrast",
                                                            "lavapipe", "software"};

}  // namespace

bool IsSoftwareRenderer(std::string_view renderer) {
    std::string lower(renderer);
    for (char& c : lower) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    if (lower.find_first_not_of(' ') == std::string::npos) {
        return true;
    }
    for (std::string_view name : kSoftwareNames) {
        if (lower.find(name) != std::string::npos) {
            return true;
        }
    }
    return lower.rfind("swr", 0) == 0;
}

PresentationPath ChoosePresentationPath(std::string_view renderer) {
    return IsSoftwareRenderer(renderer) ? PresentationPath::OffScreenCopy
                                        : PresentationPath::WindowSurface;
}

}  // namespace gfx
