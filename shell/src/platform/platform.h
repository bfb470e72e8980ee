#pragma once
// Every OS facility the shell uses, one port per concern. gtk/ and linux/ are the real backends,
// fake/ records.
#include "platform/app_loop.h"
#include "platform/autostart.h"
#include "platform/http_client.h"
#include "platform/message_dialog.h"
#include "platform/network.h"
#include "platform/notifier.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/tray.h"
#include "platform/url_opener.h"
#include "platform/web_views.h"
#include "platform/windows.h"

namespace vornel {

// The windows, tray, web views, notifier, URL opener, login item and loop are main-thread only
// (their backends assert it), and so are the dialogs; the process runner, paths, network
// interfaces and HTTP client are safe on any thread.
struct Platform {
  WindowPort& windows;
  TrayPort& tray;
  UrlOpener& urls;
  ProcessRunner& processes;
  Autostart& autostart;
  Paths& paths;
  AppLoop& loop;
  WebViewPort& web_views;
  NetworkInterfaces& interfaces;
  Notifier& notifier;
  MessageDialogPort& dialogs;
  HttpClient& http;
};

}  // namespace vornel
