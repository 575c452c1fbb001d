#pragma once
// The edit history's face lives with the GUI library, whose widgets open
// transactions on it; the wrapper implements it.

#include "DeclarativeUI/IUndoSystem.h"
