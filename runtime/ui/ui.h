// Everything a window, menu or user object of the module needs from the window runtime.
#pragma once

#include "runtime/ui/app_context.h"
#include "runtime/ui/controls.h"
#include "runtime/ui/dialogs.h"
#include "runtime/ui/menu.h"
#include "runtime/ui/message.h"
#include "runtime/ui/open.h"
#include "runtime/ui/stock.h"
#include "runtime/ui/window.h"
