#pragma once

// Counted references: every object of the graphics layer starts with one reference held by
// whoever made it; AddRef adds one, Release drops one and destroys the object (freeing its GL
// objects at once) when none is left. Get-style calls hand out a new reference.

#include <atomic>
#include <cstdint>

namespace gfx {

class Unknown {
  public:
    Unknown(const Unknown&) = delete;
    Unknown& operator=(const Unknown&) = delete;

    uint32_t AddRef();
    // Returns the references left; 0 means the object is gone.
    uint32_t Release();

  protected:
    Unknown();
    virtual ~Unknown();
    // From now on this object's references are `owner`'s: AddRef and Release count on the
    // owner, which deletes this object when it goes (a texture's surfaces, for example).
    void ShareReferencesWith(Unknown* owner) { owner_ = owner; }

  private:
    std::atomic<uint32_t> refs_{1};
    Unknown* owner_ = nullptr;
};

// Number of graphics-layer objects alive in the process (tests use it to find leaks).
int LiveObjectCount();

// Releases `*object` if present and sets it to null.
template <typename T>
void SafeRelease(T*& object) {
    if (object) {
        object->Release();
        object = nullptr;
    }
}

}  // namespace gfx
