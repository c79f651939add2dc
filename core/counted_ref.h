#pragma once
// Counted references: how code that keeps a shared object across steps
// holds it (windows their gadgets, bitmaps and fonts; the network code the
// events it is passing on).
//
// Storing an object adds a reference; storing the object already held
// changes nothing; storing another, or dropping it, releases the old one,
// and the last release deletes the object. The new object's reference is
// taken before the old one is released, so an object kept alive only by
// the one being replaced survives the swap.
#include <cstdint>
#include <utility>

namespace QV_Util {

template <class T>
class Ref {
public:
    Ref() = default;
    Ref(T* object) : object_(object) {  // NOLINT: holders are built from pointers
        if (object_) object_->AddRef();
    }
    Ref(const Ref& other) : Ref(other.object_) {}
    Ref(Ref&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
    ~Ref() { Release(); }

    Ref& operator=(T* object) {
        if (object == object_) return *this;
        if (object) object->AddRef();
        T* old = std::exchange(object_, object);
        if (old) old->Release();
        return *this;
    }
    Ref& operator=(const Ref& other) { return *this = other.object_; }
    Ref& operator=(Ref&& other) noexcept {
        if (this != &other) {
            T* old = std::exchange(object_, std::exchange(other.object_, nullptr));
            if (old) old->Release();
        }
        return *this;
    }

    // Drops the object; returns the references it still has (0 when it was
    // deleted or none was held).
    int32_t Release() {
        T* old = std::exchange(object_, nullptr);
        if (!old) return 0;
        int32_t left = old->GetRefCount() - 1;
        old->Release();
        return left;
    }

    T* Get() const { return object_; }
    T* operator->() const { return object_; }
    T& operator*() const { return *object_; }
    explicit operator bool() const { return object_ != nullptr; }

private:
    T* object_ = nullptr;
};

}  // namespace QV_Util
