#pragma once
// The counted holders screens, windows and gadgets keep their gadgets,
// bitmaps and fonts in.
#include "core/counted_ref.h"

namespace QV_Util { class Bitmap; class Font2; }

namespace QV_UI {

using QV_Util::Ref;

class Gadget;
class Button;
class Switch;
class Radio;
class TextEdit;
using GadgetRef = Ref<Gadget>;
using ButtonRef = Ref<Button>;
using SwitchRef = Ref<Switch>;
using RadioRef = Ref<Radio>;
using TextEditRef = Ref<TextEdit>;
using BitmapRef = Ref<QV_Util::Bitmap>;
using Font2Ref = Ref<QV_Util::Font2>;

}  // namespace QV_UI
