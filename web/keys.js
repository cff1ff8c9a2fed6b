// The page's keys as the player's PC set-1 scan codes (extended keys +0x80),
// by KeyboardEvent.code.
const letters = {
  KeyQ: 16, KeyW: 17, KeyE: 18, KeyR: 19, KeyT: 20, KeyY: 21, KeyU: 22, KeyI: 23, KeyO: 24, KeyP: 25,
  KeyA: 30, KeyS: 31, KeyD: 32, KeyF: 33, KeyG: 34, KeyH: 35, KeyJ: 36, KeyK: 37, KeyL: 38,
  KeyZ: 44, KeyX: 45, KeyC: 46, KeyV: 47, KeyB: 48, KeyN: 49, KeyM: 50,
};
const ext = 0x80;
export const scanCodes = {
  Escape: 1, Digit1: 2, Digit2: 3, Digit3: 4, Digit4: 5, Digit5: 6, Digit6: 7, Digit7: 8, Digit8: 9, Digit9: 10,
  Digit0: 11, Minus: 12, Equal: 13, Backspace: 14, Tab: 15, BracketLeft: 26, BracketRight: 27, Enter: 28,
  ControlLeft: 29, Semicolon: 39, Quote: 40, Backquote: 41, ShiftLeft: 42, Backslash: 43, Comma: 51, Period: 52,
  Slash: 53, ShiftRight: 54, NumpadMultiply: 55, AltLeft: 56, Space: 57, CapsLock: 58,
  F1: 59, F2: 60, F3: 61, F4: 62, F5: 63, F6: 64, F7: 65, F8: 66, F9: 67, F10: 68, NumLock: 69, ScrollLock: 70,
  Numpad7: 71, Numpad8: 72, Numpad9: 73, NumpadSubtract: 74, Numpad4: 75, Numpad5: 76, Numpad6: 77, NumpadAdd: 78,
  Numpad1: 79, Numpad2: 80, Numpad3: 81, Numpad0: 82, NumpadDecimal: 83, IntlBackslash: 86, F11: 87, F12: 88,
  F13: 100, F14: 101, F15: 102,
  NumpadEnter: ext + 28, ControlRight: ext + 29, NumpadDivide: ext + 53, PrintScreen: ext + 55, AltRight: ext + 56,
  Pause: ext + 69, Home: ext + 71, ArrowUp: ext + 72, PageUp: ext + 73, ArrowLeft: ext + 75, ArrowRight: ext + 77,
  End: ext + 79, ArrowDown: ext + 80, PageDown: ext + 81, Insert: ext + 82, Delete: ext + 83, MetaLeft: ext + 91,
  MetaRight: ext + 92, ContextMenu: ext + 93,
  ...letters,
};
