#pragma once
// Every OS facility the shell uses, one port per concern. gtk/ is the real backend, fake/ records.
#include "platform/app_loop.h"
#include "platform/autostart.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/tray.h"
#include "platform/url_opener.h"
#include "platform/web_views.h"
#include "platform/windows.h"

namespace vornel {

struct Platform {
  WindowPort& windows;
  TrayPort& tray;
  UrlOpener& urls;
  ProcessRunner& processes;
  Autostart& autostart;
  Paths& paths;
  AppLoop& loop;
  WebViewPort& web_views;
};

}  // namespace vornel
