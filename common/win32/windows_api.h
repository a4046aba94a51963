#pragma once
// <windows.h> for our Windows layer. Its GetProfileInt, GetProfileString
// and WriteProfileString macros (the win.ini calls) would rename the
// methods of IProfileStore, and CreateFile and DeleteFile those of
// ExtractFolder and IDesktopServices; we call the wide functions by their
// own names, so the macros go.

#include <windows.h>

#undef GetProfileInt
#undef GetProfileString
#undef WriteProfileString
#undef CreateFile
#undef DeleteFile
