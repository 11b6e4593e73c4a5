// BIOS KeyCodes (scan code high, character low) of the keys the program names.
#pragma once
#include <cstdint>

namespace key {
constexpr uint16_t Esc = 0x011B, Enter = 0x1C0D, Backspace = 0x0E08, Tab = 0x0F09, ShiftTab = 0x0F00;
constexpr uint16_t Space = 0x3920;
constexpr uint16_t Up = 0x4800, Down = 0x5000, Left = 0x4B00, Right = 0x4D00;
constexpr uint16_t Home = 0x4700, End = 0x4F00, PgUp = 0x4900, PgDn = 0x5100, Ins = 0x5200, Del = 0x5300;
constexpr uint16_t CtrlLeft = 0x7300, CtrlRight = 0x7400, CtrlEnd = 0x7500, CtrlPgUp = 0x8400, CtrlPgDn = 0x7600;
constexpr uint16_t F1 = 0x3B00, F2 = 0x3C00, F3 = 0x3D00, F4 = 0x3E00, F5 = 0x3F00, F6 = 0x4000, F7 = 0x4100,
                   F8 = 0x4200, F9 = 0x4300, F10 = 0x4400, AltF3 = 0x6A00;
constexpr uint16_t GreyPlus = 0x4E2B, GreyMinus = 0x4A2D;
constexpr uint16_t AltA = 0x1E00, AltB = 0x3000, AltC = 0x2E00, AltD = 0x2000, AltE = 0x1200, AltF = 0x2100,
                   AltG = 0x2200, AltJ = 0x2400, AltM = 0x3200, AltO = 0x1800, AltP = 0x1900, AltS = 0x1F00,
                   AltU = 0x1600, AltX = 0x2D00, AltZ = 0x2C00, AltR = 0x1300;
constexpr uint16_t AltBackspace = 0x0E00;
constexpr uint16_t CtrlA = 0x1E01, CtrlB = 0x3002, CtrlC = 0x2E03, CtrlD = 0x2004, CtrlF = 0x2106, CtrlG = 0x2207,
                   CtrlJ = 0x240A, CtrlL = 0x260C, CtrlP = 0x1910, CtrlQ = 0x1011, CtrlS = 0x1F13, CtrlT = 0x1414,
                   CtrlU = 0x1615, CtrlW = 0x1117, CtrlY = 0x1519;
}  // namespace key
