// Effect sources of any bytes: parsing ends with a result or a message, and an accepted source
// is consistent (every pass names stages that exist).

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "gfx/effect_source.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    namespace es = gfx::effect_source;
    es::Source source;
    std::string error;
    const bool ok =
        es::Parse(std::string_view(reinterpret_cast<const char*>(data), size), &source, &error);
    if (!ok) {
        if (error.empty())
            __builtin_trap();  // a refusal always says why
        return 0;
    }
    for (const es::Technique& technique : source.techniques) {
        for (const es::Pass& pass : technique.passes) {
            if (!source.FindStage(pass.vertex, true) || !source.FindStage(pass.fragment, false))
                __builtin_trap();
        }
    }
    return 0;
}
