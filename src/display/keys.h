// The KeyCodes the program names, taken by name from the platform's one
// table of keys (platform/keys.h).
#pragma once
#include <cstdint>

#include "platform/keys.h"

namespace key {
// These are compile-time constants, so code() has to yield its result in a constant expression.
constexpr uint16_t Esc = code("Esc"), Enter = code("Enter"), Backspace = code("BS"), Tab = code("Tab"),
                   ShiftTab = code("S-Tab");
// key_in_list stops at a zero word, so a constant of 0 placed in such a list would hide the keys
// after it.
constexpr uint16_t Space = code("Space");
constexpr uint16_t Up = code("Up"), Down = code("Down"), Left = code("Left"), Right = code("Right");
// read_key flips insert_mode between 'I' and 'O' before it returns Ins, so a caller that sees Ins
// must not flip it again.
constexpr uint16_t Home = code("Home"), End = code("End"), PgUp = code("PgUp"), PgDn = code("PgDn"),
                   Ins = code("Ins"), Del = code("Del");
constexpr uint16_t CtrlLeft = code("Ctrl-Left"), CtrlRight = code("Ctrl-Right"), CtrlEnd = code("Ctrl-End"),
                   CtrlPgUp = code("Ctrl-PgUp"), CtrlPgDn = code("Ctrl-PgDn");
// read_key returns F1 only while f1_to_caller is set. Otherwise it runs the help callback, if
// there is one, and waits on, so a case for F1 after read_key or next_key is reached only with
// that flag.
constexpr uint16_t F1 = code("F1"), F2 = code("F2"), F3 = code("F3"), F4 = code("F4"), F5 = code("F5"),
                   F6 = code("F6"), F7 = code("F7"), F8 = code("F8"), F9 = code("F9"), F10 = code("F10"),
                   AltF3 = code("Alt-F3");
constexpr uint16_t GreyPlus = code("Grey+"), GreyMinus = code("Grey-");
constexpr uint16_t AltA = code("Alt-A"), AltB = code("Alt-B"), AltC = code("Alt-C"), AltD = code("Alt-D"),
                   AltE = code("Alt-E"), AltF = code("Alt-F"), AltG = code("Alt-G"), AltJ = code("Alt-J"),
                   AltM = code("Alt-M"), AltO = code("Alt-O"), AltP = code("Alt-P"), AltS = code("Alt-S"), AltT = code("Alt-T"),
                   AltU = code("Alt-U"), AltX = code("Alt-X"), AltZ = code("Alt-Z"), AltR = code("Alt-R");
constexpr uint16_t AltBackspace = code("Alt-BS");
constexpr uint16_t CtrlA = code("Ctrl-A"), CtrlB = code("Ctrl-B"), CtrlC = code("Ctrl-C"), CtrlD = code("Ctrl-D"),
                   CtrlF = code("Ctrl-F"), CtrlG = code("Ctrl-G"), CtrlJ = code("Ctrl-J"), CtrlL = code("Ctrl-L"),
                   CtrlP = code("Ctrl-P"), CtrlQ = code("Ctrl-Q"), CtrlS = code("Ctrl-S"), CtrlT = code("Ctrl-T"),
                   CtrlU = code("Ctrl-U"), CtrlW = code("Ctrl-W"), CtrlY = code("Ctrl-Y");
}  // namespace key
