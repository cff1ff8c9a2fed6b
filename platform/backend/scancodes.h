// Translation of SDL keyboard scan codes (USB HID usage numbers) into the PC
// set-1 scan codes the engine tests keys by.
//
// Keys that set 1 sends with an E0 prefix (arrows, Home, End, Page Up/Down,
// Insert, Delete, right Ctrl and Alt, keypad Enter and /, the Windows keys)
// are reported as 0x80 + their base code, the layout DirectInput uses for its
// 256-entry keyboard state: Up is 0xC8, keypad 8 stays 0x48. So the cursor
// block and the keypad are told apart and every key fits in 1-255.
#pragma once

namespace kalv {

// Set-1 code of an SDL scan code, 0 for keys without one.
int Set1FromSdlScancode(int sdl_scancode);

}  // namespace kalv
