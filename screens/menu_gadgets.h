#pragma once
// What the menu screens build their gadgets with: the pictures of
// "Gizmos", a gadget with one picture in some image slots, and switching a
// gadget on or off.
#include <cstdint>
#include <initializer_list>

#include "core/string.h"
#include "ui/gadget.h"

namespace menu_gadgets {

inline QV_Util::String Gizmo(const char* name) { return QV_Util::String("Gizmos\\") + QV_Util::String(name); }

inline void SetEnabled(QV_UI::Gadget* gadget, bool enabled) {
    if (!gadget) return;
    if (enabled) gadget->Enable();
    else gadget->Disable();
}

// A switch or button with one picture in the given image slots.
template <class T>
T* MakeGadget(const QV_UI::Rect& rect, const char* picture, std::initializer_list<int32_t> slots, const char* sound) {
    T* gadget = new T;
    gadget->SetRect(rect);
    for (int32_t slot : slots) gadget->SetImage(slot, Gizmo(picture), 0);
    if (sound) gadget->SetClickSound(sound);
    return gadget;
}

}  // namespace menu_gadgets
