#pragma once
// <windows.h> for our Windows layer. Its GetProfileInt, GetProfileString
// and WriteProfileString macros (the win.ini calls) would rename the
// methods of IProfileStore; we never use those calls, so they go.

#include <windows.h>

#undef GetProfileInt
#undef GetProfileString
#undef WriteProfileString
